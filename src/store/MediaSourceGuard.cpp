#include "store/MediaSourceGuard.h"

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
    }
    return "Refused " + name + ".";
}

}  // namespace

Rejection::Rejection(Kind kind, std::string clipName)
    : std::runtime_error(sentence(kind, clipName)), kind_(kind), clipName_(std::move(clipName)) {}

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
    if (!isRegularFile(file)) throw Rejection(Rejection::Kind::notAFile, std::move(clipName));
    if (!media_type::isVideoFile(file)) throw Rejection(Rejection::Kind::notMediaType, std::move(clipName));
    // A file that cannot be opened has no tracks to offer.
    try {
        const MediaAsset asset = co_await MediaAsset::load(file);
        if (asset.videoTrackCount() > 0 || asset.audioTrackCount() > 0) co_return;
    } catch (const MediaError&) {
    }
    throw Rejection(Rejection::Kind::noPlayableTrack, std::move(clipName));
}

}  // namespace dorvik::MediaSourceGuard
