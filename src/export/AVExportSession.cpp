#include "export/AVExportSession.h"

#include "color/engine/ColorRenderService.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FileError.h"
#include "platform/base/NameClaim.h"
#include "platform/Background.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/TemporaryName.h"
#include "platform/media/MediaExportSession.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace dorvik::AVExportSession {

namespace {

using SessionPtr = std::shared_ptr<MediaExportSession>;

}  // namespace

SessionError SessionError::cannotCreateSession(const std::filesystem::path& source) {
    return {Kind::cannotCreateSession, "The export session could not be created for " + source.filename().string()};
}
SessionError SessionError::exportFailed(const std::string& message) {
    return {Kind::exportFailed, "Export failed: " + message};
}
SessionError SessionError::timeRangeInvalid(double in, double out) {
    return {Kind::timeRangeInvalid,
            "Time range invalid: in=" + numfmt::shortestWithFraction(in) + ", out=" + numfmt::shortestWithFraction(out)};
}

GradeFilterMaker engineGrade(ColorRenderService& colors) {
    return [&colors](const ColorAdjustment& adjustment) { return colors.makeGradeFilter(adjustment); };
}

std::string temporaryName() { return temporary_name::forNewFile("mp4"); }

void addNotes(std::vector<std::string>& notes, const std::vector<std::string>& more) {
    for (const std::string& note : more)
        if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
}

namespace {

// The sentence of a failed encode: where the output could not be written because its folder went away, its drive
// is full or the file grew larger than the drive holds, that reason, else the media layer's own.
std::string failureText(const std::exception& error, const std::filesystem::path& destination,
                        const AtomicFileWriter& output) {
    const auto* media = dynamic_cast<const MediaError*>(&error);
    if (media && media->kind() == MediaError::Kind::writeFailed) {
        const std::string why = output.whyFailed(std::nullopt);
        if (!why.empty()) return "Cannot write " + destination.filename().string() + ": " + why;
    }
    return error.what();
}

}  // namespace

QCoro::Task<Exported> exportMedia(Request request, std::function<void(double)> progress, StopFlagPtr cancellation) {
    const bool throughFolder = bool(request.folder);
    if (!throughFolder) std::filesystem::create_directories(request.destination.parent_path());  // thrown as it is
    // The session fills the writer's temporary file by its path; without a commit the file is removed.
    std::optional<AtomicFileWriter> output;
    try {
        // A name the drive cannot hold is refused before the encode, not after it.
        if (throughFolder) {
            const std::string name = request.destination.filename().string();
            tryName(request.folder.fd(), name, request.destination);
            output.emplace(request.folder, name, temporaryName());
        } else {
            tryName(request.destination);
            output.emplace(request.destination, temporaryName());
        }
    } catch (const FileError& e) {
        const std::string why = throughFolder ? request.folder.whyWriteFailed(-1, e.code()) : std::string();
        if (why.empty()) throw SessionError::exportFailed(e.what());
        throw SessionError::exportFailed(FileError(FileError::Kind::writeFailed, request.destination, e.code(), why).what());
    }

    const ExportPreset preset = request.preset;
    // Opening reads the file: keep it off the calling thread.
    auto open = [source = request.source, p = preset] { return std::make_shared<MediaExportSession>(source, p); };
    SessionPtr session;
    try {
        session = co_await background::run(std::move(open));
    } catch (const MediaError&) {
        throw SessionError::cannotCreateSession(request.source);
    }

    session->setOutputPath(output->temporaryPath());
    if (request.timeRange) {
        const auto [in, out] = *request.timeRange;
        if (!(in < out)) throw SessionError::timeRangeInvalid(in, out);
        session->setTimeRange(MediaTimeRange{MediaTime::fromSeconds(in, 600), MediaTime::fromSeconds(out - in, 600)});
    }
    if (request.colorAdjustment && !request.colorAdjustment->isNeutral() && preset != ExportPreset::passthrough &&
        request.makeGrade) {
        if (FrameFilter grade = request.makeGrade(*request.colorAdjustment))
            session->setPictureRecipe(PictureRecipe::graded(std::move(grade)));
    }
    if (cancellation) session->setStopFlag(cancellation);

    QTimer poll;
    poll.setInterval(200);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (progress) progress(static_cast<double>(session->progress()));
    });
    if (progress) progress(static_cast<double>(session->progress()));
    poll.start();

    auto work = [session] { session->run(); };
    std::optional<std::string> failed;
    try {
        co_await background::run(std::move(work));
    } catch (const std::exception& e) {
        poll.stop();
        failed = failureText(e, request.destination, *output);
    }
    if (failed) {
        // The temporary file goes now; one that cannot (its drive gone) is named.
        if (!output->abandon()) *failed += "; " + AtomicFileWriter::leftBehind(output->temporaryName());
        if (cancellation) cancellation->throwIfStopRequested();
        throw SessionError::exportFailed(*failed);
    }
    poll.stop();
    if (progress) progress(1.0);
    // One rename replaces an existing destination (or, when asked, never does): it is never removed before the
    // new file is in place.
    try {
        if (request.nextIfTaken)
            output->commitWithoutReplacing(request.nextIfTaken);
        else
            output->commit();
    } catch (const FileError& e) {
        throw SessionError::exportFailed("rename: " + e.reason());
    }
    co_return Exported{output->target(), session->notes()};
}

}  // namespace dorvik::AVExportSession
