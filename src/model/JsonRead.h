#pragma once
// Strict readers for the document records. A required key that is missing, holds null or holds the wrong
// JSON type throws JsonDecodeError; an optional key that is missing or null reads as absent, but a wrong type
// under it still throws. Unknown keys are ignored. Enumerations read only their exact stored strings.
// Errors carry the path of the failing value, added while they unwind. Described records (DescribedRecord.h)
// read themselves this way, field by field.
#include "model/DescribedRecord.h"
#include "model/Iso8601Date.h"
#include "model/JSONValue.h"
#include "model/JsonError.h"
#include "model/StringEnum.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace dorvik::json {

[[noreturn]] void throwTypeMismatch(std::string_view expected, const boost::json::value& found);
[[noreturn]] void throwUnknownEnumString(std::string_view typeName, std::string_view text);

const boost::json::object& asObject(const boost::json::value& v);
const boost::json::array& asArray(const boost::json::value& v);
bool readBool(const boost::json::value& v);
int64_t readInt64(const boost::json::value& v);  // an integral number; 1.0 reads as 1, 1.5 fails
double readDouble(const boost::json::value& v);  // any number
std::string_view readStringView(const boost::json::value& v);
Date readDate(const boost::json::value& v);

template <class T>
T read(const boost::json::value& v);

template <DescribedRecord T>
T readRecord(const boost::json::value& v);

template <class T>
std::vector<T> readArray(const boost::json::value& v) {
    const auto& a = asArray(v);
    std::vector<T> out;
    out.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        try {
            out.push_back(read<T>(a[i]));
        } catch (JsonDecodeError& e) {
            e.prependIndex(i);
            throw;
        }
    }
    return out;
}

// Reads a value of type T: bool, integers, double, std::string, Date, a string enumeration, a JSONObject, a
// described record, a vector of these, or any type with `static T fromJson(const boost::json::value&)`.
template <class T>
T read(const boost::json::value& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return readBool(v);
    } else if constexpr (std::is_same_v<T, double>) {
        return readDouble(v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return readInt64(v);
    } else if constexpr (std::is_same_v<T, int>) {
        const int64_t i = readInt64(v);
        if (i < INT32_MIN || i > INT32_MAX) {
            throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted,
                                  "the number " + std::to_string(i) + " does not fit in a 32-bit integer");
        }
        return int(i);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return std::string(readStringView(v));
    } else if constexpr (std::is_same_v<T, Date>) {
        return readDate(v);
    } else if constexpr (StringEnum<T>) {
        const std::string_view text = readStringView(v);
        if (auto e = enumFromString<T>(text)) return *e;
        throwUnknownEnumString(EnumStrings<T>::name, text);
    } else if constexpr (IsVector<T>::value) {
        return readArray<typename T::value_type>(v);
    } else if constexpr (std::is_same_v<T, JSONObject>) {
        return JSONValue::objectFromJson(v);
    } else if constexpr (DescribedRecord<T>) {
        return readRecord<T>(v);
    } else {
        return T::fromJson(v);
    }
}

// The value under a required key (missing or null throws).
const boost::json::value& requiredValue(const boost::json::object& o, std::string_view key);
// The value under an optional key, or nullptr when it is missing or null.
inline const boost::json::value* optionalValue(const boost::json::object& o, std::string_view key) {
    const boost::json::value* v = o.if_contains(key);
    return (v && !v->is_null()) ? v : nullptr;
}

// Reads the value found for `key` (nullptr when missing) as a required field would.
const boost::json::value& requiredValue(const boost::json::value* found, std::string_view key);

template <class T>
T readField(const boost::json::value& v, std::string_view key) {
    try {
        return read<T>(v);
    } catch (JsonDecodeError& e) {
        e.prependKey(key);
        throw;
    }
}

template <class T>
T required(const boost::json::object& o, std::string_view key) {
    return readField<T>(requiredValue(o, key), key);
}

template <class T>
std::optional<T> optional(const boost::json::object& o, std::string_view key) {
    const boost::json::value* v = optionalValue(o, key);
    if (!v) return std::nullopt;
    return readField<T>(*v, key);
}

// A record's members, found by walking its object once instead of one hash lookup per field. `names` lists the
// record's keys in the order the writer puts them in, so a stored member matches at the first name tried. Keys
// not listed are ignored.
template <std::size_t N>
class Fields {
public:
    Fields(const boost::json::object& o, const std::array<std::string_view, N>& names) {
        std::size_t next = 0;
        for (const auto& member : o) {
            const std::string_view key = member.key();
            for (std::size_t tried = 0; tried < N; ++tried) {
                const std::size_t i = next + tried < N ? next + tried : next + tried - N;
                if (names[i] == key) {
                    values_[i] = &member.value();
                    next = i + 1 < N ? i + 1 : 0;
                    break;
                }
            }
        }
    }

    // The value under the i-th name, nullptr when it is missing (null is returned as found).
    const boost::json::value* at(std::size_t i) const { return values_[i]; }

private:
    std::array<const boost::json::value*, N> values_{};
};

// Reads a described record: its optional fields as optional() reads them, every other field as required().
template <DescribedRecord T>
T readRecord(const boost::json::value& v) {
    constexpr const auto& names = recordFieldNames<T>;
    const Fields fields(asObject(v), names);
    T r;
    std::size_t i = 0;
    forEachField<T>([&](auto field) {
        auto& member = r.*field.pointer;
        using M = std::remove_cvref_t<decltype(member)>;
        const boost::json::value* found = fields.at(i++);
        if constexpr (IsOptional<M>::value) {
            if (found && !found->is_null())
                member = readField<typename M::value_type>(*found, field.name);
            else
                member.reset();
        } else {
            member = readField<M>(requiredValue(found, field.name), field.name);
        }
    });
    return r;
}

}  // namespace dorvik::json

namespace dorvik {

// The parser's own nesting limit, which readers without a deeper pre-scan limit keep.
constexpr std::size_t defaultJsonMaxDepth = 32;

// Parses JSON text (no pre-scan: callers that read outside files scan first). Malformed text, or nesting
// deeper than `maxDepth` containers, throws JsonDecodeError (data corrupted); a key that one object repeats
// throws JsonDuplicateKeyError. A reader whose pre-scan lets a
// deeper document through passes its own limit. The value lives in an arena it owns, released when the value
// goes: meant for reading, not for long-lived editing.
boost::json::value parseJsonText(std::string_view text, std::size_t maxDepth = defaultJsonMaxDepth);

// Parses the text and reads it as T.
template <class T>
T decodeJsonText(std::string_view text, std::size_t maxDepth = defaultJsonMaxDepth) {
    return json::read<T>(parseJsonText(text, maxDepth));
}

}  // namespace dorvik
