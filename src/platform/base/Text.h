#pragma once
// Unicode-correct text helpers shared by the model and the services.
#include <cstddef>
#include <string>
#include <string_view>

namespace dorvik::text {

// Canonical composition (NFC). Invalid UTF-8 is returned unchanged.
std::string nfc(std::string_view utf8);

// True when the two texts are canonically equivalent (equal after NFC).
bool canonicallyEqual(std::string_view a, std::string_view b);

// Removes Unicode white space and newlines (the White_Space property) from both ends.
std::string trimmed(std::string_view utf8);

// The first `maxClusters` extended grapheme clusters of the text.
std::string prefixGraphemes(std::string_view utf8, std::size_t maxClusters);

// The text with every control byte (below 0x20, and 0x7F) written as a backslash, "u00" and two upper-case
// hex digits (NUL as \u0000), and every byte that is not part of well-formed UTF-8 as a backslash, "x" and two
// upper-case hex digits, so that a message quoting it stays whole, readable and valid text: a NUL would end a
// C string, other controls move the cursor, and a stray byte would turn into a replacement character.
std::string escapeControlBytes(std::string_view utf8);

// Number of extended grapheme clusters (what a user sees as characters).
std::size_t graphemeCount(std::string_view utf8);

// Length in bytes of the UTF-8 encoding.
inline std::size_t utf8ByteLength(std::string_view utf8) { return utf8.size(); }

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// The bytes with each ill-formed sequence replaced by U+FFFD, for text made by a program that may cut a
// character in two; well-formed UTF-8 comes back unchanged.
std::string validUtf8(std::string_view bytes);

// Orders file names the way a file manager lists them: case-insensitive, digits compared as
// numbers, by the rules of the current locale. Negative, zero or positive like strcmp.
int localizedStandardCompare(std::string_view a, std::string_view b);

// The same order as a sort key: comparing two keys bytewise (std::string's <) gives the sign that
// localizedStandardCompare gives for their texts, so a long list is keyed once and sorted cheaply.
std::string localizedSortKey(std::string_view utf8);
// The same key appended to `out`: many keys can share one buffer.
void appendLocalizedSortKey(std::string& out, std::string_view utf8);

// Unicode full lower-case mapping, independent of the locale. Invalid UTF-8 is returned unchanged.
std::string lowered(std::string_view utf8);

// ASCII lower-casing, for extensions and fixed identifiers.
std::string asciiLower(std::string_view s);

}  // namespace dorvik::text
