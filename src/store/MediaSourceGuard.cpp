/*
 * Tests whether a clip's source may be read and words the refusal when it may not. Approval is a
 * comparison of the resolved path with the approved roots; for a path that fails it,
 * refusalOfUnapproved walks the path to see whether a link is to blame. validatePlayableSource
 * looks at the file itself on a background thread and throws the first objection it meets.
 */
#include "store/MediaSourceGuard.h"

#include "model/FileNameSafety.h"
#include "platform/Background.h"
#include "platform/base/StandardPath.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaType.h"

#include <sys/stat.h>

namespace dorvik::MediaSourceGuard {
namespace {

std::string sentence(Rejection::Kind kind, const std::string& name) {
    switch (kind) {
        case Rejection::Kind::notAFile:
            return "Refused " + name +
                   ": the project points at something that isn't a regular file. Re-import the clip from its real "
                   "location.";
        case Rejection::Kind::notApproved:
            return "Refused " + name +
                   ": this source hasn't been authorized in this project. Import it (or the folder it's in) via "
                   "File > Import, then try again.";
        case Rejection::Kind::notMediaType:
            return "Refused " + name +
                   ": the project points at a file that isn't video. Quivane Dorvik only copies media it can read. "
                   "Re-import the clip.";
        case Rejection::Kind::noPlayableTrack:
            return "Refused " + name +
                   ": no video or audio track could be read from the source file. It may be damaged, or the project "
                   "may point at the wrong file.";
        case Rejection::Kind::notItsOwnFile:
            return "Refused " + name +
                   ": neither the file at its stored path nor the one in the project's media folder is the clip's "
                   "own: their size or fingerprint differs from what the project recorded.";
        // This sentence needs both ends of the link, so the constructor that takes a link writes
        // it. A Rejection made with this kind alone says just "Refused" and the name.
        case Rejection::Kind::throughLink:
            break;
    }
    return "Refused " + name + ".";
}

std::string inQuotes(const std::filesystem::path& path) { return "\u201C" + path.string() + "\u201D"; }

}  // namespace

// The base is initialised before clipName_, so the sentence is built while clipName still holds
// its text; the move comes after.
Rejection::Rejection(Kind kind, std::string clipName)
    : KindedError(kind, sentence(kind, clipName)), clipName_(std::move(clipName)) {}

Rejection::Rejection(std::string clipName, const folder_below::Link& link)
    : KindedError(Kind::throughLink, "Refused " + clipName + ": it is reached through " + inQuotes(link.at) +
                                         ", a link to " + inQuotes(link.leadsTo) +
                                         ", which hasn't been authorized in this project. Import it (or the "
                                         "folder it's in) via File > Import, then try again."),
      clipName_(std::move(clipName)) {}

// Tests each leading part of the path in turn, and a later hit replaces an earlier one. With
// /p/media linked to /ext, the file /p/media/a.mov gives the link at /p/media leading to /ext; a
// link from /p/x to /p/y stays within /p and is passed over.
std::optional<folder_below::Link> linkOnTheWay(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::optional<folder_below::Link> deepest;
    fs::path at;
    for (const fs::path& part : lexicallyStandardised(file)) {
        at /= part;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) continue;
        const fs::path leadsTo = paths::standardized(at);
        // Both sides are resolved. Otherwise a link lying in a folder that is itself reached
        // through a link would seem to lead out even when its target is next to it.
        if (!paths::isSameOrInside(leadsTo.string(), paths::standardized(at.parent_path()).string()))
            deepest = folder_below::Link{at, leadsTo};
    }
    return deepest;
}

// Does not ask about approval itself: the caller must already have found the file to be outside
// the roots.
Rejection refusalOfUnapproved(const std::filesystem::path& file, std::string clipName) {
    if (std::optional<folder_below::Link> link = linkOnTheWay(file)) return Rejection(std::move(clipName), *link);
    return Rejection(Rejection::Kind::notApproved, std::move(clipName));
}

// Just the file is resolved here; the roots are compared as they stand, so they must be stored in
// resolved form. An empty list approves nothing.
bool isUnderApprovedRoot(const std::filesystem::path& file, const std::vector<std::string>& roots) {
    const std::string path = paths::standardized(file).string();
    for (const auto& root : roots)
        if (paths::isSameOrInside(path, root)) return true;
    return false;
}

bool isRegularFile(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);  // stat follows links
}

QCoro::Task<> validatePlayableSource(std::filesystem::path file, std::string clipName) {
    // Whether a video or audio track loads is told from the container's header: no frame is decoded for it.
    // A file that cannot be opened has no tracks to offer.
    auto test = [file]() -> std::optional<Rejection::Kind> {
        // The order decides which kind is reported: a folder named a.mov is notAFile, and the
        // tracks are looked for only in a regular file that passed as video.
        if (!isRegularFile(file)) return Rejection::Kind::notAFile;
        if (!media_type::isVideoFile(file)) return Rejection::Kind::notMediaType;
        if (!MediaAsset::hasVideoOrAudioTrack(file)) return Rejection::Kind::noPlayableTrack;
        return std::nullopt;
    };
    // The background work returns the kind as a value, and the exception is made here, where
    // clipName is still at hand.
    const std::optional<Rejection::Kind> refused = co_await background::run(std::move(test));
    if (refused) throw Rejection(*refused, std::move(clipName));
}

}  // namespace dorvik::MediaSourceGuard
