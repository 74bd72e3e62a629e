#include "model/JsonWriter.h"

#include <algorithm>

#include "model/JsonError.h"

#include <unicode/utf8.h>

#include <charconv>
#include <cmath>

namespace dorvik {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes that must be escaped inside a JSON string: quote, backslash and control characters.
inline bool needsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

}  // namespace

void JsonWriter::newline() {
    out_ += '\n';
    out_.append(std::size_t(depth_) * 2, ' ');
}

void JsonWriter::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ == 0) return;
    if (!first_) {
        out_ += ',';
        ++structuralTokens_;
    }
    first_ = false;
    newline();
}

void JsonWriter::beginObject() {
    beforeValue();
    out_ += '{';
    ++structuralTokens_;
    deepestNesting_ = std::max(deepestNesting_, ++depth_);
    first_ = true;
    if (layout_ == Layout::sorted) openObjects_.emplace_back();
}

// Puts the members of the object just finished in key order. Each member's text already holds its own
// indentation and its nested objects sorted; only the commas between members move.
void JsonWriter::sortMembers() {
    auto& members = openObjects_.back().members;
    if (members.size() > 1) {
        std::vector<std::pair<std::string_view, std::string>> texts;
        texts.reserve(members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            std::size_t begin = members[i].second;
            const std::size_t end = i + 1 < members.size() ? members[i + 1].second : out_.size();
            if (out_[begin] == ',') ++begin;
            texts.emplace_back(members[i].first, out_.substr(begin, end - begin));
        }
        std::stable_sort(texts.begin(), texts.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        out_.resize(members.front().second);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i) out_ += ',';
            out_ += texts[i].second;
        }
    }
    openObjects_.pop_back();
}

void JsonWriter::endObject() {
    if (layout_ == Layout::sorted) sortMembers();
    --depth_;
    if (!first_) newline();
    out_ += '}';
    first_ = false;
}

void JsonWriter::beginArray() {
    beforeValue();
    out_ += '[';
    ++structuralTokens_;
    deepestNesting_ = std::max(deepestNesting_, ++depth_);
    first_ = true;
}

void JsonWriter::endArray() {
    --depth_;
    if (!first_) newline();
    out_ += ']';
    first_ = false;
}

void JsonWriter::key(std::string_view key) {
    if (layout_ == Layout::sorted) openObjects_.back().members.emplace_back(std::string(key), out_.size());
    beforeValue();
    appendString(key);
    out_ += layout_ == Layout::sorted ? " : " : ": ";
    afterKey_ = true;
}

void JsonWriter::nullValue() {
    beforeValue();
    out_ += "null";
}

void JsonWriter::value(bool v) {
    beforeValue();
    out_ += v ? "true" : "false";
}

void JsonWriter::value(int64_t v) {
    beforeValue();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
}

void JsonWriter::value(double v) {
    if (!std::isfinite(v)) throw JsonEncodeError("a number is not finite");
    if (layout_ == Layout::sorted && v == std::trunc(v) && std::fabs(v) < 1e15) {
        value(static_cast<int64_t>(v));
        return;
    }
    beforeValue();
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
    // Keep doubles recognisable as such when read back: 1.0 is written "1.0", not "1".
    bool integral = true;
    for (const char* p = buf; p != res.ptr; ++p) {
        if (*p == '.' || *p == 'e') {
            integral = false;
            break;
        }
    }
    if (integral) out_ += ".0";
}

void JsonWriter::value(std::string_view v) {
    beforeValue();
    appendString(v);
}

void JsonWriter::appendString(std::string_view v) {
    out_ += '"';
    std::size_t start = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (c >= 0x80) {
            // A text the reader would refuse must not reach the file: check multi-byte sequences here.
            std::size_t next = i;
            UChar32 codePoint;
            U8_NEXT(v.data(), next, v.size(), codePoint);
            if (codePoint < 0) throw JsonEncodeError("a text is not valid UTF-8");
            i = next - 1;
            continue;
        }
        if (!needsEscape(c) && !(c == '/' && layout_ == Layout::sorted)) continue;
        out_.append(v.data() + start, i - start);
        start = i + 1;
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '/':
                out_ += "\\/";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            default:
                out_ += "\\u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xF];
        }
    }
    out_.append(v.data() + start, v.size() - start);
    out_ += '"';
}

void JsonWriter::value(Date v) {
    beforeValue();
    out_ += '"';
    appendISO8601Date(out_, v);
    out_ += '"';
}

}  // namespace dorvik
