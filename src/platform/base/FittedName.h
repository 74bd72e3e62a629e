#pragma once
// Names the application makes from a name the user chose (a project file's lock and turn files, its conflict copies
// and backups, the temporary names of a save), made to fit the 255 bytes that a file name may hold on Linux: the
// user's name may take nearly all of them itself (81 CJK characters of three bytes each). A name is only ever cut
// between two UTF-8 characters, never inside one, as the FAT family under its FUSE drivers refuses a name that is not
// valid UTF-8. The rules are functions of the names alone, so that every instance, on any machine, derives the same.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik::fitted_name {

// The most bytes one file name may hold.
inline constexpr std::size_t kMaxBytes = 255;

// The longest start of `text` of at most `maxBytes` bytes that does not end inside a UTF-8 character.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// `head` followed by `end`, `head` cut (utf8Prefix) so that the whole fits kMaxBytes; `end` stays whole.
std::string keepingEnd(std::string_view head, std::string_view end);

// `name` followed by `suffix` where that fits kMaxBytes (the classic form, which earlier versions make too); else the
// shortened form "<name cut>~<tag><suffix>" that fits, the tag twelve hex digits of the SHA-256 of the whole `name`,
// so that two long names that share their start never share a shortened one. `suffix` holds a few dozen bytes at most.
std::string withSuffix(std::string_view name, std::string_view suffix);

// The suffix that withSuffix(name, suffix) gives `fitted` with, in either form; none when no suffix does.
std::optional<std::string_view> suffixOf(std::string_view fitted, std::string_view name);

}  // namespace dorvik::fitted_name
