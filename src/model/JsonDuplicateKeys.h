#pragma once
// Keys that one JSON object holds more than once. The parser keeps only the last value of such a key, so a
// reader of the parsed value would miss the first without a word (a project file whose "videos" is followed
// by "videos": [] would open empty). Readers of outside files compare what the text holds with what the
// parser kept, which costs next to nothing, and search the text only when the two differ.
#include "model/JsonError.h"

#include <boost/json/fwd.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace dorvik {

// The members of all objects in `value`: fewer than jsonMembersInText counts in its text when a key repeats.
std::size_t jsonMembersInTree(const boost::json::value& value) noexcept;

// The first key in `text` that its object already holds, in the text's order, or nothing. `text` is JSON that
// the parser accepts with nesting at most `maxDepth`; anything else gives nothing.
std::optional<JsonDuplicateKeyError> findDuplicateJsonKey(std::string_view text, std::size_t maxDepth);

}  // namespace dorvik
