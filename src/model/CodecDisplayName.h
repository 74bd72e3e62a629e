#pragma once
// What a user reads for a stored codec: the project keeps the track's four-character code ("avc1", "aac "),
// screens show the codec's common name ("H.264", "AAC").
#include <string>
#include <string_view>

namespace dorvik {

// The name of the codec a four-character code stands for, compared exactly (codes are case-sensitive).
// A code it does not know reads as stored, without the blanks that pad it to four characters.
std::string codecDisplayName(std::string_view fourCC);

}  // namespace dorvik
