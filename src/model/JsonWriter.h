#pragma once
// The shared document encoder: a streaming, pretty-printing JSON writer. Keys come out in the order the
// caller writes them (described records write their fields in declaration order), "/" is not escaped, dates are
// ISO-8601 with milliseconds, and a number that is not finite makes writing throw JsonEncodeError.
// The sorted layout is the export manifest's: every object's keys in ascending byte order, " : " between a key
// and its value, "/" escaped as "\/" and a whole double below 1e15 written without a fraction, so that two
// manifests of one batch compare equal byte for byte.
//
//   std::string text;
//   JsonWriter w(text);
//   w.beginObject();
//   w.field("name", name);
//   w.optionalField("notes", notes);   // left out when absent, never written as null
//   w.endObject();
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"
#include "model/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace dorvik {

class JsonWriter {
public:
    enum class Layout { asWritten, sorted };

    explicit JsonWriter(std::string& out, Layout layout = Layout::asWritten) : out_(out), layout_(layout) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Makes room for `bytes` more output, for callers that can estimate a large document's size.
    void reserveMore(std::size_t bytes) { out_.reserve(out_.size() + bytes); }
    std::size_t bytesWritten() const { return out_.size(); }
    // What the raw-byte pre-scans would count in the output so far: the deepest nesting, and the opening
    // brackets and commas (never inside strings, which are always escaped).
    int deepestNesting() const { return deepestNesting_; }
    std::size_t structuralTokens() const { return structuralTokens_; }

    // Writes the key of the next member; the value follows with one of the value calls.
    void key(std::string_view key);

    void nullValue();
    void value(bool v);
    void value(int v) { value(int64_t(v)); }
    void value(int64_t v);
    void value(double v);  // throws JsonEncodeError when not finite
    void value(std::string_view v);
    void value(const std::string& v) { value(std::string_view(v)); }
    void value(const char* v) { value(std::string_view(v)); }
    void value(Date v);

    void value(const JSONObject& v) { JSONValue::writeObject(*this, v); }

    // Any type with `void writeJson(JsonWriter&) const` (JSONValue, the clip list).
    template <class T>
    requires requires(const T& t, JsonWriter& w) { t.writeJson(w); }
    void value(const T& v) { v.writeJson(*this); }
    // A described record: an object of its fields in declaration order, absent optional fields left out.
    template <DescribedRecord T>
    void value(const T& record) {
        beginObject();
        forEachField<T>([&](auto f) {
            const auto& member = record.*f.pointer;
            if constexpr (IsOptional<std::remove_cvref_t<decltype(member)>>::value)
                optionalField(f.name, member);
            else
                field(f.name, member);
        });
        endObject();
    }
    // Enumerations with a stored-string table (see StringEnum.h) write their stored string.
    template <class E>
    requires std::is_enum_v<E> && requires(E e) { toString(e); }
    void value(E e) { value(toString(e)); }
    template <class T>
    void value(const std::vector<T>& list) {
        beginArray();
        for (const auto& element : list) value(element);
        endArray();
    }

    template <class T>
    void field(std::string_view name, const T& v) {
        key(name);
        value(v);
    }
    template <class T>
    void optionalField(std::string_view name, const std::optional<T>& v) {
        if (v) field(name, *v);
    }

private:
    void beforeValue();
    void appendString(std::string_view v);
    void newline();
    void sortMembers();

    // An object being written in the sorted layout: where its members begin in the output and each member's key
    // and start (at the comma that separates it from the one before, if any).
    struct OpenObject {
        std::vector<std::pair<std::string, std::size_t>> members;
    };

    std::string& out_;
    Layout layout_;
    std::vector<OpenObject> openObjects_;
    int depth_ = 0;
    int deepestNesting_ = 0;
    std::size_t structuralTokens_ = 0;
    bool first_ = true;      // no member or element written yet in the innermost container
    bool afterKey_ = false;  // a key was written and waits for its value
};

// Writes one value (usually a record) as a complete pretty-printed document.
template <class T>
std::string encodeJsonText(const T& v) {
    std::string out;
    JsonWriter w(out);
    w.value(v);
    out += '\n';
    return out;
}

}  // namespace dorvik
