#pragma once
// Collects the names a camera's XML or XMP clip metadata gives its clip.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvik {

class CameraMetadataIdentityParser {
public:
    // In document order: the value of each Clip element's name attribute (as written, even when empty), the
    // trimmed, non-empty text of each Name element directly inside a Clip element, and the trimmed, non-empty
    // text of each element named like a JSON identity key (Reel, Clip, ClipName, ClipID, FileName), wherever it
    // stands. Cameras write either form. An element's text is what follows its last child. Element and attribute
    // names compare without regard to case but with any prefix ("xyz:Clip" is no Clip). None when the document
    // is not well-formed. External entities are never resolved.
    static std::optional<std::vector<std::string>> identityValues(std::string_view document);
};

}  // namespace dorvik
