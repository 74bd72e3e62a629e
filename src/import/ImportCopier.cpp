#include "import/ImportCopier.h"

#include "platform/Background.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/TaskCancelled.h"
#include "platform/base/Uuid.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace dorvik::ImportCopier {

namespace {

std::string describe(CopyError::Kind kind, const std::filesystem::path& url, const std::string& underlying) {
    const char* lead = "";
    switch (kind) {
        case CopyError::Kind::sourceUnreadable: lead = "Cannot read "; break;
        case CopyError::Kind::destinationUnwritable: lead = "Cannot write to "; break;
        case CopyError::Kind::writeFailed: lead = "Write failed for "; break;
        case CopyError::Kind::renameFailed: lead = "Rename failed for "; break;
    }
    return lead + url.filename().string() + ": " + underlying;
}

// Fills `buffer` up to its size or the end of the file; returns the count, or -1 with errno set.
ssize_t readChunk(int fd, std::vector<char>& buffer) {
    size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        filled += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(filled);
}


void syncFolder(const std::filesystem::path& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

}  // namespace

CopyError::CopyError(Kind kind, std::filesystem::path url, std::string underlying)
    : std::runtime_error(describe(kind, url, underlying)),
      kind_(kind),
      url_(std::move(url)),
      underlying_(std::move(underlying)) {}

std::string temporaryName(const std::filesystem::path& destination) {
    std::string ext = destination.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return ".tmp." + std::to_string(::getpid()) + "." + newUuidString() + "." + ext;
}

void copyBlocking(const std::filesystem::path& source, const std::filesystem::path& destination,
                  const Progress& progress, const StopFlagPtr& stop, Existing existing) {
    const auto folder = destination.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw CopyError(CopyError::Kind::destinationUnwritable, destination, ec.message());
    const auto temporary = folder / temporaryName(destination);

    FileDescriptor in;
    try {
        in = FileDescriptor::openRegularForReading(source);
    } catch (const FileError& e) {
        throw CopyError(CopyError::Kind::sourceUnreadable, source, e.reason());
    }
    FileDescriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!out) throw CopyError(CopyError::Kind::destinationUnwritable, temporary, "could not create tmp file");

    const auto fail = [&](std::exception_ptr error) {
        out.reset();
        in.reset();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        std::rethrow_exception(error);
    };
    const auto writeFailed = [&](std::error_code code) {
        fail(std::make_exception_ptr(CopyError(CopyError::Kind::writeFailed, destination, code.message())));
    };
    const auto checkStop = [&] {
        if (stop && stop->stopRequested()) fail(std::make_exception_ptr(TaskCancelled()));
    };

    std::vector<char> buffer(kChunkSize);
    uint64_t total = 0;
    checkStop();
    while (true) {
        const ssize_t n = readChunk(in.get(), buffer);
        if (n < 0) writeFailed(lastError());
        if (n == 0) break;
        if (!writeFully(out.get(), buffer.data(), static_cast<size_t>(n))) writeFailed(lastError());
        total += static_cast<uint64_t>(n);
        if (progress) progress(total);
        checkStop();
    }
    if (::fsync(out.get()) != 0) writeFailed(lastError());
    out.reset();
    in.reset();

    // Both forms replace nothing in place: rename() swaps the name over in one step; the refusing form
    // fails when the name is taken.
    const int rc = existing == Existing::replace
                       ? ::rename(temporary.c_str(), destination.c_str())
                       : ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
        const std::error_code code = lastError();
        std::filesystem::remove(temporary, ec);
        throw CopyError(CopyError::Kind::renameFailed, destination, code.message());
    }
    syncFolder(folder);
}

QCoro::Task<void> copy(std::filesystem::path source, std::filesystem::path destination, Progress progress,
                       StopFlagPtr stop, Existing existing) {
    auto job = [=] { copyBlocking(source, destination, progress, stop, existing); };
    co_await background::run(std::move(job));
}

}  // namespace dorvik::ImportCopier
