#include "export/EncoderOutput.h"

#include "platform/Background.h"
#include "platform/base/FileError.h"
#include "platform/base/NameClaim.h"

#include <QTimer>

namespace dorvik {

namespace {

// The words naming `file`'s temporary file when it cannot be removed now, else empty. On the background pool.
std::string removeTemporary(AtomicFileWriter& file) {
    const std::string name = file.temporaryName();
    return file.abandon() ? std::string() : AtomicFileWriter::leftBehind(name);
}

}  // namespace

QCoro::Task<EncoderOutput> EncoderOutput::make(OpenFolder folder, std::string name, std::string temporaryName) {
    auto create = [folder = std::move(folder), name = std::move(name), temporaryName = std::move(temporaryName)] {
        const std::filesystem::path shown = folder / name;
        try {
            tryName(folder.fd(), name, shown);
        } catch (const FileError& e) {
            const std::string why = folder.whyWriteFailed(-1, e.code());
            if (why.empty()) throw;
            throw FileError(FileError::Kind::writeFailed, shown, e.code(), why);
        }
        return std::make_shared<AtomicFileWriter>(folder, name, temporaryName);
    };
    co_return EncoderOutput(co_await background::run(std::move(create)));
}

QCoro::Task<std::optional<EncoderOutput::Failure>> EncoderOutput::encode(std::shared_ptr<MediaExportSession> session,
                                                                         std::function<void(double)> progress,
                                                                         std::chrono::milliseconds interval) {
    // The session opens the temporary file itself, through its descriptor ("/proc/self/fd/<n>").
    session->setOutputPath(file_->temporaryPath());
    QTimer poll;
    poll.setInterval(interval);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (progress) progress(static_cast<double>(session->progress()));
    });
    if (progress) progress(static_cast<double>(session->progress()));
    poll.start();
    // A run that stops early always fails: a cut-short file is never finished and named.
    auto work = [session, file = file_]() -> std::optional<Failure> {
        try {
            session->run();
            return std::nullopt;
        } catch (...) {
            Failure failure{std::current_exception(), file->whyFailed(std::nullopt), {}};
            failure.leftBehind = removeTemporary(*file);
            return failure;
        }
    };
    std::optional<Failure> failure = co_await background::run(std::move(work));
    poll.stop();
    co_return failure;
}

QCoro::Task<std::filesystem::path> EncoderOutput::settle(std::optional<NextName> ifTaken) {
    // A rename keeps what is there until the new file is in place; with `ifTaken` it never replaces it.
    auto name = [file = file_, ifTaken = std::move(ifTaken)] {
        if (ifTaken)
            file->commitWithoutReplacing(*ifTaken);
        else
            file->commit();
        return file->target();
    };
    co_return co_await background::run(std::move(name));
}

QCoro::Task<std::string> EncoderOutput::discard() {
    auto remove = [file = file_] { return removeTemporary(*file); };
    co_return co_await background::run(std::move(remove));
}

}  // namespace dorvik
