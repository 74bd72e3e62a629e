#include "store/MediaSourceGuard.h"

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
    }
    return "Refused " + name + ".";
}

}  // namespace

Rejection::Rejection(Kind kind, std::string clipName)
    : KindedError(kind, sentence(kind, clipName)), clipName_(std::move(clipName)) {}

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
        if (!isRegularFile(file)) return Rejection::Kind::notAFile;
        if (!media_type::isVideoFile(file)) return Rejection::Kind::notMediaType;
        if (!MediaAsset::hasVideoOrAudioTrack(file)) return Rejection::Kind::noPlayableTrack;
        return std::nullopt;
    };
    const std::optional<Rejection::Kind> refused = co_await background::run(std::move(test));
    if (refused) throw Rejection(*refused, std::move(clipName));
}

}  // namespace dorvik::MediaSourceGuard
