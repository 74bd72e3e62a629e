#pragma once
// Decides whether a path that a project points at may be read as a clip's media. Long runs check each
// clip's source before they read or copy it: it must lie under a folder (or be a file) approved for the
// project, be a regular file, look like video and hold a readable video or audio track. Stateless;
// callable from any thread.
#include "platform/base/FolderBelow.h"
#include "platform/base/KindedError.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvik::MediaSourceGuard {

// A refused source. what() is the full sentence naming the clip, with the remedy. `throughLink`: a source not
// approved that is reached through a symbolic link, named in the sentence. `notItsOwnFile`: a copied clip of a moved
// or copied project whose file, at its stored path and in the project's own media folder, matched neither what the
// project recorded for it (own_media_folder::repointMovedClips).
enum class RejectionKind { notAFile, notApproved, notMediaType, noPlayableTrack, throughLink, notItsOwnFile };

class Rejection : public KindedError<RejectionKind> {
public:
    Rejection(Kind kind, std::string clipName);
    // throughLink, naming `link`.
    Rejection(std::string clipName, const folder_below::Link& link);
    const std::string& clipName() const { return clipName_; }

private:
    std::string clipName_;
};

// True when the standardised path equals one of the roots (as the approved-roots store gives them) or
// lies below one; links are resolved first, so a link out of an approved folder is not admitted.
bool isUnderApprovedRoot(const std::filesystem::path& file, const std::vector<std::string>& roots);

// The deepest symbolic link on the way to `file` (the file itself included) that leads out of the folder it lies in:
// what took the path out of the folders approved for a project. None when there is no such link.
std::optional<folder_below::Link> linkOnTheWay(const std::filesystem::path& file);

// The refusal of a source that is not under an approved root: throughLink naming the link on its way when there is
// one, else notApproved.
Rejection refusalOfUnapproved(const std::filesystem::path& file, std::string clipName);

// True when the path, links resolved, is a regular file; false when that cannot be told.
bool isRegularFile(const std::filesystem::path& file);

// Returns when the source may be read; else throws Rejection (notAFile, notMediaType, noPlayableTrack)
// carrying `clipName`. Approval is not checked here: callers test isUnderApprovedRoot with the project's
// roots and throw notApproved themselves.
QCoro::Task<> validatePlayableSource(std::filesystem::path file, std::string clipName);

}  // namespace dorvik::MediaSourceGuard
