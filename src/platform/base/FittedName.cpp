#include "platform/base/FittedName.h"

#include <openssl/evp.h>

#include <array>
#include <new>

namespace dorvik::fitted_name {
namespace {

constexpr std::size_t kTagLength = 12;
constexpr char kTagMark = '~';

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Twelve hex digits of the name's SHA-256: a shortened name tells its whole name by them.
std::string tagOf(std::string_view name) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(name.data(), name.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length < kTagLength / 2)
        throw std::bad_alloc();  // the digest of a few bytes fails only when memory runs out
    constexpr char kHex[] = "0123456789abcdef";
    std::string tag;
    for (std::size_t i = 0; i < kTagLength / 2; ++i) {
        tag += kHex[digest[i] >> 4];
        tag += kHex[digest[i] & 0xF];
    }
    return tag;
}

std::size_t roomFor(std::size_t bytes) { return bytes < kMaxBytes ? kMaxBytes - bytes : 0; }

}  // namespace

std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // A character takes four bytes at most: further back, the bytes are no UTF-8 and any cut is as good.
    for (int back = 0; back < 3 && end > 0 && continuesCharacter(text[end]); ++back) --end;
    return text.substr(0, end);
}

std::string keepingEnd(std::string_view head, std::string_view end) {
    return std::string(utf8Prefix(head, roomFor(end.size()))).append(end);
}

std::string withSuffix(std::string_view name, std::string_view suffix) {
    if (name.size() + suffix.size() <= kMaxBytes) return std::string(name).append(suffix);
    std::string end = kTagMark + tagOf(name);
    end.append(suffix);
    return keepingEnd(name, end);
}

std::optional<std::string_view> suffixOf(std::string_view fitted, std::string_view name) {
    // What follows the name or its tag, when withSuffix makes that very name of it.
    const auto suffixAfter = [&](std::size_t at) -> std::optional<std::string_view> {
        if (at > fitted.size() || withSuffix(name, fitted.substr(at)) != fitted) return std::nullopt;
        return fitted.substr(at);
    };
    if (fitted.starts_with(name))
        if (const std::optional<std::string_view> classic = suffixAfter(name.size())) return classic;
    const std::string tag = kTagMark + tagOf(name);
    const std::size_t tagAt = fitted.find(tag);
    return tagAt == std::string_view::npos ? std::nullopt : suffixAfter(tagAt + tag.size());
}

}  // namespace dorvik::fitted_name
