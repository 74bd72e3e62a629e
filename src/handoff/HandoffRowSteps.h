#pragma once
// The steps both kinds of hand-off row share: naming a media file in the package, the approved-source test,
// the grade a re-encode takes and the 1080p copy.
#include "export/AVExportSession.h"
#include "export/ExportNaming.h"
#include "handoff/HandoffRunState.h"
#include "model/ContentHasher.h"
#include "platform/base/FileIdentity.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace dorvik::HandoffRowSteps {

// Names the row's media file: `request` numbered by the run's sequence number, made unique against the names
// already in the media folder and taken at once (it stays taken if the row fails). With HD copies the stem is
// reserved too, since the HD name is the stem + ".mp4": A.mov and A.mp4 would otherwise share one HD file.
std::string takeFileName(HandoffRunState& state, ExportNaming::FileNameRequest request);

// The HD copy's file name for a media file name: its stem + ".mp4".
std::string hdFileName(const std::string& mediaFileName);

// The sentence refusing the clip's source, naming the row's file: a file known not to be the clip's own, or one
// outside the approved folders; none otherwise.
std::optional<std::string> refusalOfSource(const HandoffRunState& state, const HandoffClip& clip,
                                           const std::string& fileName);

// The grade an export of this clip takes: its adjustment when the plan bakes colour, else none. The export
// wrapper itself leaves a neutral grade and a pass-through preset ungraded.
std::optional<ColorAdjustment> gradeFor(const HandoffRunState& state, const VideoItem& clip);

// True when the grade ends up in the pixels, so the package's clip drops its adjustment.
bool bakesGrade(const HandoffRunState& state, const VideoItem& clip);

// Whether the row makes its HD copy: primary-and-HD mode and no cancel request yet (read once, here).
bool makesHdCopy(const HandoffRunState& state);

// The 1080p copy of `source` (over `range` when given) into the HD folder as `hdName`; its path, or none when
// it failed or was cancelled. Adds to `notes` what the copy left out that they do not hold yet. Sends no progress.
QCoro::Task<std::optional<std::string>> copyHd(const HandoffRunState& state, const VideoItem& clip,
                                               std::filesystem::path source, std::string hdName,
                                               std::optional<std::pair<double, double>> range,
                                               std::vector<std::string>& notes);

// The quick fingerprint of `file` (ContentHasher::quickFingerprint), read off the GUI thread: what the package's
// project records for a media file it holds, so that a copy or move of the package knows the file as the clip's own.
// None when it cannot be read.
QCoro::Task<std::optional<std::string>> fingerprintOf(std::filesystem::path file);
// The size and quick fingerprint of the file `name` of `folder`, opened through the folder and never through a link,
// on the calling thread, when it is still the file `landed` (PendingCopy::landedIdentity): a file someone put in its
// place since is not the clip's, and lends it nothing. None then, and when it cannot be read.
std::optional<ContentHasher::Measured> measureBelow(const OpenFolder& folder, const std::string& name,
                                                    const std::optional<FileIdentity>& landed) noexcept;

// For a media file of the package: a name found taken is never replaced, and the file is not made (the names
// were free when the rows took them, so whatever holds one now was put there by someone else).
std::function<std::filesystem::path(const std::filesystem::path&)> replaceNothing();

// Lands the run's waiting copies (see PackageCopies::land): before a row writes a file another way, so that the
// media folder's files appear in row order, and after the last row. Nothing without waiting copies.
QCoro::Task<> landWaitingCopies(HandoffRunState& state);

// A progress report of the row in flight.
HandoffProgress reportOf(const HandoffRunState& state, const std::string& fileName, HandoffProgress::Phase phase,
                         double rowProgress, uint64_t bytesDone = 0, uint64_t bytesTotal = 0);

// The `done` report, indexed past the row.
void reportDone(const HandoffRunState& state, const std::string& fileName);

inline constexpr const char* kCancelled = "Cancelled";

}  // namespace dorvik::HandoffRowSteps
