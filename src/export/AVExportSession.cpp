#include "export/AVExportSession.h"

#include "color/engine/ColorRenderService.h"
#include "export/EncoderOutput.h"
#include "platform/Background.h"
#include "platform/base/FileError.h"
#include "platform/base/NumberFormat.h"
#include "platform/base/TemporaryName.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaExportSession.h"

#include <algorithm>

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
// is full or the file grew larger than the drive holds, that reason, else the media layer's own; then the temporary
// file that could not be removed, if one stays.
std::string failureText(const EncoderOutput::Failure& failure, const std::filesystem::path& destination) {
    std::string text;
    try {
        std::rethrow_exception(failure.error);
    } catch (const MediaError& e) {
        text = e.kind() == MediaError::Kind::writeFailed && !failure.why.empty()
                   ? "Cannot write " + destination.filename().string() + ": " + failure.why
                   : std::string(e.what());
    } catch (const std::exception& e) {
        text = e.what();
    }
    if (!failure.leftBehind.empty()) text += "; " + failure.leftBehind;
    return text;
}

}  // namespace

QCoro::Task<Written> write(Request request, std::function<void(double)> progress, StopFlagPtr cancellation) {
    // Without a run's open folder the destination's folder is made and opened here, once.
    OpenFolder folder = request.folder;
    if (!folder) {
        auto make = [destination = request.destination] {
            return OpenFolder::makeFollowingLinks(destination.parent_path());
        };
        folder = co_await background::run(std::move(make));  // its failure is thrown as it is
    }
    // A name the drive cannot hold is refused before the encode, not after it.
    std::optional<EncoderOutput> output;
    try {
        QCoro::Task<EncoderOutput> making =
            EncoderOutput::make(folder, request.destination.filename().string(), temporaryName());
        output.emplace(co_await std::move(making));
    } catch (const FileError& e) {
        throw SessionError::exportFailed(e.what());
    }

    // Opening reads the file and baking a grade may read its LUT: both off the calling thread.
    const ExportPreset preset = request.preset;
    const bool graded = request.colorAdjustment && !request.colorAdjustment->isNeutral() &&
                        preset != ExportPreset::passthrough && request.makeGrade;
    auto open = [source = request.source, preset, grade = graded ? request.colorAdjustment : std::nullopt,
                 makeGrade = request.makeGrade] {
        auto session = std::make_shared<MediaExportSession>(source, preset);
        FrameFilter filter = grade ? makeGrade(*grade) : FrameFilter();
        if (filter) session->setPictureRecipe(PictureRecipe::graded(std::move(filter)));
        return session;
    };
    SessionPtr session;
    std::exception_ptr refused;
    try {
        session = co_await background::run(std::move(open));
    } catch (const MediaError&) {
        refused = std::make_exception_ptr(SessionError::cannotCreateSession(request.source));
    } catch (...) {
        refused = std::current_exception();
    }
    if (!refused && request.timeRange && !(request.timeRange->first < request.timeRange->second))
        refused = std::make_exception_ptr(
            SessionError::timeRangeInvalid(request.timeRange->first, request.timeRange->second));
    if (refused) {
        co_await output->discard();
        std::rethrow_exception(refused);
    }

    if (request.timeRange) {
        const auto [in, out] = *request.timeRange;
        session->setTimeRange(MediaTimeRange::fromSeconds(in, out));
    }
    if (cancellation) session->setStopFlag(cancellation);

    QCoro::Task<std::optional<EncoderOutput::Failure>> encoding =
        output->encode(session, progress, std::chrono::milliseconds(200));
    if (const std::optional<EncoderOutput::Failure> failed = co_await std::move(encoding)) {
        if (cancellation) cancellation->throwIfStopRequested();
        throw SessionError::exportFailed(failureText(*failed, request.destination));
    }
    if (progress) progress(1.0);
    std::optional<EncoderOutput::NextName> ifTaken;
    if (request.nextIfTaken) ifTaken = request.nextIfTaken;
    co_return Written{std::move(*output), std::move(ifTaken), session->notes()};
}

QCoro::Task<Exported> land(Written written) {
    // One rename replaces an existing destination (or, when asked, never does): it is never removed before the
    // new file is in place.
    std::optional<std::string> renameFailure;
    std::filesystem::path path;
    try {
        QCoro::Task<std::filesystem::path> settling = written.output.settle(std::move(written.nextIfTaken));
        path = co_await std::move(settling);
    } catch (const FileError& e) {
        renameFailure = e.reason();
    }
    if (renameFailure) throw SessionError::exportFailed("rename: " + *renameFailure);
    co_return Exported{path, std::move(written.notes)};
}

QCoro::Task<std::string> discard(Written written) {
    QCoro::Task<std::string> discarding = written.output.discard();
    co_return co_await std::move(discarding);
}

QCoro::Task<Exported> exportMedia(Request request, std::function<void(double)> progress, StopFlagPtr cancellation) {
    QCoro::Task<Written> writing = write(std::move(request), std::move(progress), std::move(cancellation));
    Written written = co_await std::move(writing);
    QCoro::Task<Exported> landing = land(std::move(written));
    co_return co_await std::move(landing);
}

}  // namespace dorvik::AVExportSession
