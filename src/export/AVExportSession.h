#pragma once
// Re-encodes or trims a media file into an MP4 at a destination, with an optional range and grade. The file is
// written beside the destination under a hidden temporary name and given the destination's name only after a
// successful export, so the destination is the old file or the whole new one; a request may also forbid
// replacing what is there.
#include "export/EncoderOutput.h"
#include "model/ColorAdjustment.h"
#include "platform/base/KindedError.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/StopFlag.h"
#include "platform/media/MediaExportSession.h"
#include "platform/media/VideoFrame.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace dorvik {

class ColorRenderService;

namespace AVExportSession {

enum class SessionErrorKind { cannotCreateSession, exportFailed, timeRangeInvalid };

class SessionError : public KindedError<SessionErrorKind> {
public:

    static SessionError cannotCreateSession(const std::filesystem::path& source);
    static SessionError exportFailed(const std::string& message);
    static SessionError timeRangeInvalid(double in, double out);

private:
    SessionError(Kind kind, const std::string& text) : KindedError(kind, text) {}
};

// Builds the per-frame filter that bakes a grade into the picture (ColorRenderService::makeGradeFilter); an
// empty filter means "ungraded".
using GradeFilterMaker = std::function<FrameFilter(const ColorAdjustment&)>;

// The colour engine's grade baked into every exported frame, as it is when the export starts. `colors` must
// outlive the request.
GradeFilterMaker engineGrade(ColorRenderService& colors);

struct Request {
    std::filesystem::path source;
    // Its folder is created and opened; an existing file is replaced unless nextIfTaken. With `folder`, its name is
    // written through that open folder instead, and the path only names it.
    std::filesystem::path destination;
    ExportPreset preset = ExportPreset::highestQuality;
    std::optional<std::pair<double, double>> timeRange;  // in and out, seconds
    std::optional<ColorAdjustment> colorAdjustment;
    GradeFilterMaker makeGrade;  // asked only for a non-neutral adjustment and a re-encoding preset
    // When set, nothing at the destination is replaced: a taken name moves the file on to the name this gives
    // for the one found taken (an empty path gives up with an exportFailed error).
    std::function<std::filesystem::path(const std::filesystem::path& taken)> nextIfTaken = {};
    // The open folder a run writes into (see OpenFolder): the file is created, renamed and removed through it
    // alone, and a failure says when the folder went away, its drive is full or the file grew larger than the
    // drive holds.
    OpenFolder folder = {};
};

// What an export wrote: the path the file took, and what the file left out or changed, each a sentence for the user
// (pictures no decoder can give, sound mixed to a layout AAC names); none when it holds its range as it is.
struct Exported {
    std::filesystem::path path;
    std::vector<std::string> notes;
};

// Adds the sentences of `more` that `notes` does not hold yet, in their order.
void addNotes(std::vector<std::string>& notes, const std::vector<std::string>& more);

// Runs the export on the background pool while the calling thread (which needs an event loop: the GUI
// thread) receives `progress` fractions every 0.2 s, starting at once, and exactly 1.0 before the file is
// moved into place; every file call is made on the pool (see EncoderOutput). Raising `cancellation` stops the
// export: the call then fails with TaskCancelled. Gives the path the file took and its notes. Throws SessionError, or FileError
// when the destination's folder cannot be made. A temporary file that cannot be removed after a failure (its folder
// gone) is named in the error.
QCoro::Task<Exported> exportMedia(Request request, std::function<void(double)> progress,
                                  StopFlagPtr cancellation = {});

// An export written whole into its hidden temporary file, not yet named: land() names it, discard() removes it.
struct Written {
    EncoderOutput output;
    std::optional<EncoderOutput::NextName> nextIfTaken;
    std::vector<std::string> notes;
};

// exportMedia() up to the rename, so that several exports can be written at once and named in their order.
QCoro::Task<Written> write(Request request, std::function<void(double)> progress, StopFlagPtr cancellation = {});
// Names the file as exportMedia() does. Throws SessionError.
QCoro::Task<Exported> land(Written written);
// Removes the file; the words naming it where it stays, else empty.
QCoro::Task<std::string> discard(Written written);

// The temporary name: temporary_name::forNewFile("mp4").
std::string temporaryName();

}  // namespace AVExportSession

}  // namespace dorvik
