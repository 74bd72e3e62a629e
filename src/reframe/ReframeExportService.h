#pragma once
// Renders one reframe: the trimmed range of a clip, turned by its file's rotation (or the manual rotation that
// replaces it), cropped (still, or panning from one crop to another over the range), stretched to the aspect's
// output size, graded, into an MP4 of H.264 High at a bit rate for that size and AAC 48 kHz stereo. Only the
// trimmed range is decoded, and each picture is scaled to the output size before it is graded. Every picture of the
// range is written once, at its own time, so the output runs at the source's own rate (30000/1001 stays 30000/1001),
// and one no decoder gives is left out and told as an export tells it. The file is
// written beside the destination under a hidden temporary name and named only when it is whole, never over a file
// already there; a failed or cancelled render leaves neither that file nor a changed destination.
#include "export/AVExportSession.h"
#include "model/ColorAdjustment.h"
#include "platform/base/CancelToken.h"
#include "platform/base/KindedError.h"
#include "platform/base/OpenFolder.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/PictureRecipe.h"
#include "reframe/NormalizedRect.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dorvik::ReframeExportService {

struct Input {
    std::filesystem::path source;
    // The file's path: its name, and its folder as messages and records name it. An existing file there is kept (see
    // render).
    std::filesystem::path destination;
    // The folder written into, held since it was chosen: the folder the user picked, written into as it is and never
    // made; or, with `ownFolder`, the project's folder held since the project was opened, below which the project's
    // own folder (the destination's folder's name, "reframes") is made and opened, never through a link (a link there
    // fails the render). Either is written into only while its path still names it.
    OpenFolder folder;
    bool ownFolder = false;
    int outputWidth = 0;
    int outputHeight = 0;
    NormalizedRect crop;
    std::optional<NormalizedRect> endCrop;  // present: the picture pans from `crop` to it over the range
    std::optional<double> trimInSeconds;    // absent: 0
    std::optional<double> trimOutSeconds;   // absent: the source's duration
    bool includeAudio = true;
    std::optional<int64_t> manualRotationDegrees;  // present: replaces the file's own rotation
    std::optional<ColorAdjustment> colorAdjustment;

    friend bool operator==(const Input&, const Input&) = default;
};

enum class ServiceErrorKind { noVideoTrack, timeRangeInvalid, readerSetup, writerSetup, readFailed, writeFailed, cancelled };

class ServiceError : public KindedError<ServiceErrorKind> {
public:
    static ServiceError noVideoTrack(const std::filesystem::path& source);
    static ServiceError timeRangeInvalid(double start, double end);
    static ServiceError readerSetup(const std::string& text);
    static ServiceError writerSetup(const std::string& text);
    static ServiceError readFailed(const std::string& text);
    static ServiceError writeFailed(const std::string& text);
    static ServiceError cancelled();

private:
    ServiceError(Kind kind, const std::string& text) : KindedError(kind, text) {}
};

// The rendered part of the source, in seconds.
struct TrimRange {
    double start = 0;
    double end = 0;
};

// A start below 0 (or not a number) becomes 0, an end past the duration (or not a number) the duration; the range
// must then last more than 0.05 s, else timeRangeInvalid with the adjusted values.
TrimRange validatedTrimRange(std::optional<double> in, std::optional<double> out, double duration);

// The average H.264 bit rate for an output size: 2,000,000, or from 6,666,700 pixel-twelfths on
// (width · height · 12 / 100, cut) · 30.
int64_t averageBitRate(int width, int height);

// The clockwise quarter turn (0, 90, 180, 270) the picture is drawn with: the manual rotation brought into
// 0…359 when set (any other angle draws it unturned), else the file's own rotation.
int displayRotation(std::optional<int64_t> manualRotationDegrees, const AffineTransform& preferredTransform);

// How every picture is drawn: the turn, the crop keyed at the range's start (and end, for a pan, moving as a
// transform ramp does), stretched to the output size, and `grade` last.
PictureRecipe pictureRecipe(const Input& input, const TrimRange& range, int rotationDegrees, FrameFilter grade);

// Called with the destination's folder on the background pool right after the render has taken it (made it below the
// project's folder, for its own), before anything is written there: the one place a test swaps what the path names.
using FolderOpened = std::function<void(const std::filesystem::path& folder)>;

// Renders `input`; gives where the finished file now is. The held folder is judged once, at the start: one whose path
// no longer names it (moved, swapped for a link or another folder, its drive unmounted or gone) fails the render
// (writeFailed, OpenFolder::unreachableReason) before anything is written or made anywhere; the project's own folder is
// made below the held project folder then, without following a link. The file is written, named and removed through
// that folder alone (see EncoderOutput): the encoder fills the
// temporary file it was handed, and the file takes the destination's name only while that is free, else the next
// free name (OutputFolderNames::nextFreeName); nothing there is replaced. A folder no longer in place when the file is
// whole fails the render (writeFailed). Only a hard stage of `cancelToken` stops it (a graceful one lets it finish),
// with ServiceError cancelled. `progress` is called on the calling thread (which needs an event loop) with fractions
// as pictures are written and exactly 1.0 before the file is named. `makeGrade` bakes a non-neutral grade. A name
// the destination's drive cannot hold is refused before anything is rendered (writerSetup, naming the character and
// the drive). Every file call is made off the calling thread. Throws ServiceError, ProxyInvariant::Violation,
// MediaError when the source cannot be read, or FileError when the project's own folder cannot be made.
QCoro::Task<std::filesystem::path> render(Input input, std::shared_ptr<CancelToken> cancelToken,
                                          std::function<void(double)> progress,
                                          AVExportSession::GradeFilterMaker makeGrade, FolderOpened folderOpened = {});

}  // namespace dorvik::ReframeExportService
