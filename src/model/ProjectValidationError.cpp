/*
 * Builds each refusal through a factory that picks its kind and words its clause, keeping the
 * whole value beside the possibly shortened text.
 */
#include "model/ProjectValidationError.h"

#include "platform/base/Text.h"

namespace dorvik {
namespace {

// Identifiers can be long; messages quote the first 64 user-perceived characters, control bytes escaped.
std::string quoted(const std::string& identifier) {
    std::string out = "(";
    // Cut first and escaped second, so no escape sequence is split; the result can therefore be
    // longer than 64 characters.
    out += text::escapeControlBytes(text::prefixGraphemes(identifier, 64));
    out += ')';
    return out;
}

}  // namespace

ProjectValidationError::ProjectValidationError(Kind kind, std::string value, const std::string& text)
    : KindedError(kind, text), value_(std::move(value)) {}

ProjectValidationError ProjectValidationError::unsafeIdentifier(const std::string& identifier) {
    return {Kind::unsafeIdentifier, identifier, "contains an unsafe clip/subclip id " + quoted(identifier)};
}

ProjectValidationError ProjectValidationError::duplicateIdentifier(const std::string& identifier) {
    return {Kind::duplicateIdentifier, identifier, "contains a duplicate clip/subclip id " + quoted(identifier)};
}

ProjectValidationError ProjectValidationError::resourceLimitExceeded(std::string detail) {
    // The text must be built before detail is moved into the error, or it would read a moved-from
    // string.
    const auto text = "exceeds a resource limit (" + detail + ")";
    return {Kind::resourceLimitExceeded, std::move(detail), text};
}

}  // namespace dorvik
