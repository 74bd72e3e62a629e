#pragma once
// The new file an encode writes into an open folder (an export's, a hand-off's, a reframe render's): its name tried
// and its hidden temporary file made through the folder before the work, so that a name the drive cannot hold is
// refused then; the encoder handed that very file, already open, so that no name is looked up again while it writes;
// and the finished file named through the folder, or the temporary file removed, naming it where it stays. Every
// file call is made on the background pool; progress comes on the calling thread, which needs an event loop.
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/OpenFolder.h"
#include "platform/media/MediaExportSession.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dorvik {

class EncoderOutput {
public:
    // What ended an encode: the session's exception; why its output could not be written where the folder or its
    // drive is why (OpenFolder::whyWriteFailed), else empty; and the words naming its temporary file where that could
    // not be removed (AtomicFileWriter::leftBehind), else empty.
    struct Failure {
        std::exception_ptr error;
        std::string why;
        std::string leftBehind;
    };
    // Given the path found taken, another in the same folder to try; an empty path gives up.
    using NextName = std::function<std::filesystem::path(const std::filesystem::path& taken)>;

    // Tries `name` in `folder` and makes its temporary file `temporaryName` there. Throws FileError writeFailed naming
    // the folder's path joined with `name`, with the reason a user can act on where the drive or the folder is why.
    static QCoro::Task<EncoderOutput> make(OpenFolder folder, std::string name, std::string temporaryName);

    EncoderOutput(EncoderOutput&&) noexcept = default;
    EncoderOutput& operator=(EncoderOutput&&) noexcept = default;
    // Settle or discard it first: a temporary file still there is removed on the thread that drops it.
    ~EncoderOutput() = default;

    // The folder's path joined with the name.
    const std::filesystem::path& target() const { return file_->target(); }

    // Runs `session` into the temporary file on the background pool; `progress` gets the session's fraction at once
    // and then every `interval`. A failure removes the temporary file and is returned; none once the file is whole.
    QCoro::Task<std::optional<Failure>> encode(std::shared_ptr<MediaExportSession> session,
                                               std::function<void(double)> progress,
                                               std::chrono::milliseconds interval);

    // Names the finished file and gives where it is. With `ifTaken` nothing there is replaced: a name found taken
    // moves the file on to the names it gives; without, a file there is replaced in one rename. Throws FileError
    // writeFailed; the temporary file is removed then (named in the reason where it stays).
    QCoro::Task<std::filesystem::path> settle(std::optional<NextName> ifTaken);

    // Removes the temporary file now, for a run that ends before its file is whole. The words naming it where it
    // stays, else empty.
    QCoro::Task<std::string> discard();

private:
    explicit EncoderOutput(std::shared_ptr<AtomicFileWriter> file) : file_(std::move(file)) {}

    std::shared_ptr<AtomicFileWriter> file_;  // shared with the jobs on the pool
};

}  // namespace dorvik
