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

QCoro::Task<std::filesystem::path> exportMedia(Request request, std::function<void(double)> progress,
                                               StopFlagPtr cancellation) {
    std::filesystem::create_directories(request.destination.parent_path());  // its failure is thrown as it is
    // The session fills the writer's temporary file by its path; without a commit the file is removed.
    std::optional<AtomicFileWriter> output;
    try {
        tryName(request.destination);  // a name the drive cannot hold is refused before the encode, not after it
        output.emplace(request.destination, temporaryName());
    } catch (const FileError& e) {
        throw SessionError::exportFailed(e.what());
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
    try {
        co_await background::run(std::move(work));
    } catch (const std::exception& e) {
        poll.stop();  // the writer removes its temporary file when it goes away uncommitted
        if (cancellation) cancellation->throwIfStopRequested();
        throw SessionError::exportFailed(e.what());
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
    co_return output->target();
}

}  // namespace dorvik::AVExportSession
