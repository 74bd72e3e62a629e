#pragma once
// Whether a file is a clip's camera sidecar: the one rule that the import applies before it attaches a sidecar
// to a new clip, and that the export and the hand-off apply before they copy one, so that a sidecar the import
// attached is never refused later. The checks run in this order and the first that fails is the answer:
//   1. the extension is a sidecar extension (xml, xmp or json, in any case);
//   2. the name belongs to the clip's file (ImportScanner::sidecarStemMatches);
//   3. it is a plain file, not a link, of at most ImportScanner::maxSidecarBytes;
//   4. its content names the clip (ImportScanner::sidecarContentMatches): by the stem of the clip's file or of the
//      file it was copied from, either also without the " (n)" a name taken in its folder gets. A copy renamed on
//      import ("C0001 (2).MP4") or delivered under another name is still the camera's C0001.
// The file is read once, through a descriptor opened without following a final link, so what was judged is
// what a copy writes. Blocking; any thread.
#include "model/SidecarType.h"
#include "platform/base/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dorvik {

class CameraSidecarRule {
public:
    enum class Refusal { notASidecar, nameNotTheClips, notAPlainFile, contentNotTheClips };

    // The clip a sidecar must belong to: its media file as named now and, when the clip is a renamed copy, the
    // file it was copied from (a path or a bare name).
    struct Clip {
        std::filesystem::path file;
        std::optional<std::filesystem::path> original;
    };

    struct Verdict {
        std::optional<Refusal> refusal;  // none: the file is the clip's sidecar
        SidecarType type = SidecarType::other;
        FileDescriptor file;                 // open when the file passed the plain-file check
        std::optional<std::string> content;  // the whole content, once it was read
        bool accepted() const { return !refusal; }
    };

    static Verdict judge(const std::filesystem::path& sidecar, const Clip& clip);

    // Why a sidecar was refused, as a phrase for a list of refused files ("its content does not name the clip").
    static std::string reason(Refusal refusal);
};

}  // namespace dorvik
