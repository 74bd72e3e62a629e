#include "model/JsonPreScan.h"

#include <cstring>

namespace dorvik {

namespace {

// The index just past the string whose opening quote is at `open`, or the end of the bytes when it never
// closes. Equivalent to following the escape flag byte by byte: a quote ends the string unless an odd run of
// backslashes stands right before it; memchr makes the long strings of a project file cheap to pass over.
std::size_t skipString(std::string_view bytes, std::size_t open) noexcept {
    const char* data = bytes.data();
    std::size_t from = open + 1;
    while (from < bytes.size()) {
        const void* found = std::memchr(data + from, '"', bytes.size() - from);
        if (!found) break;
        const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        std::size_t backslashes = 0;
        while (quote - backslashes > open + 1 && data[quote - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return quote + 1;
        from = quote + 1;
    }
    return bytes.size();
}

// Walks the bytes outside strings, calling `onByte` for each; stops early when it returns true.
template <class F>
bool scanOutsideStrings(std::string_view bytes, F onByte) noexcept {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '"') {
            i = skipString(bytes, i);
        } else {
            if (onByte(c)) return true;
            ++i;
        }
    }
    return false;
}

}  // namespace

bool jsonNestingDepthExceeds(std::string_view bytes, std::size_t limit) noexcept {
    std::size_t depth = 0;
    return scanOutsideStrings(bytes, [&](char c) {
        if (c == '[' || c == '{') return ++depth > limit;
        if ((c == ']' || c == '}') && depth > 0) --depth;
        return false;
    });
}

bool jsonTokenCountExceeds(std::string_view bytes, std::size_t limit) noexcept {
    std::size_t count = 0;
    return scanOutsideStrings(bytes, [&](char c) { return (c == ',' || c == '[' || c == '{') && ++count > limit; });
}

std::size_t jsonMembersInText(std::string_view bytes) noexcept {
    std::size_t members = 0;
    scanOutsideStrings(bytes, [&](char c) {
        members += c == ':';
        return false;
    });
    return members;
}

JsonPreScanResult jsonPreScan(std::string_view bytes, std::size_t depthLimit, std::size_t tokenLimit,
                              std::size_t* objectMembers) noexcept {
    std::size_t depth = 0;
    std::size_t tokens = 0;
    std::size_t members = 0;
    const bool tooDeep = scanOutsideStrings(bytes, [&](char c) {
        switch (c) {
            case '[':
            case '{':
                ++tokens;
                return ++depth > depthLimit;
            case ']':
            case '}':
                if (depth > 0) --depth;
                return false;
            case ',':
                ++tokens;
                return false;
            case ':':
                ++members;
                return false;
            default:
                return false;
        }
    });
    if (objectMembers) *objectMembers = members;
    if (tooDeep) return JsonPreScanResult::tooDeep;
    return tokens > tokenLimit ? JsonPreScanResult::tooManyTokens : JsonPreScanResult::withinLimits;
}

}  // namespace dorvik
