#pragma once
// Raw-byte screens for untrusted JSON, run before any parser builds a tree. Each is one pass with no
// allocation that skips quoted strings (honouring backslash escapes) and stops at the first excess.
// Neither checks well-formedness; the parser does that afterwards. A limit of N lets exactly N pass.
#include <cstddef>
#include <string_view>

namespace dorvik {

// True when `[`/`{` nesting goes deeper than `limit`. A closing bracket at depth 0 is ignored.
bool jsonNestingDepthExceeds(std::string_view bytes, std::size_t limit) noexcept;

// True when the count of `,`, `[` and `{` outside strings exceeds `limit`.
bool jsonTokenCountExceeds(std::string_view bytes, std::size_t limit) noexcept;

// The count of `:` outside strings: in well-formed JSON, the number of members of all its objects.
std::size_t jsonMembersInText(std::string_view bytes) noexcept;

enum class JsonPreScanResult { withinLimits, tooDeep, tooManyTokens };

// Both screens in one pass, answering as the depth screen followed by the token screen would: tooDeep when
// the nesting exceeds `depthLimit` anywhere, else tooManyTokens when the count exceeds `tokenLimit`. When
// `objectMembers` is given and the depth is within its limit, it receives what jsonMembersInText counts.
JsonPreScanResult jsonPreScan(std::string_view bytes, std::size_t depthLimit, std::size_t tokenLimit,
                              std::size_t* objectMembers = nullptr) noexcept;

}  // namespace dorvik
