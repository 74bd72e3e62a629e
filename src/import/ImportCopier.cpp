#include "import/ImportCopier.h"

#include "platform/base/AtomicFileWriter.h"
#include "platform/Background.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/TaskCancelled.h"
#include "platform/base/Uuid.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <optional>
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

std::filesystem::path copyBlocking(const std::filesystem::path& source, const std::filesystem::path& destination,
                                   const Progress& progress, const StopFlagPtr& stop, Existing existing,
                                   const NextName& next) {
    const auto folder = destination.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw CopyError(CopyError::Kind::destinationUnwritable, destination, ec.message());

    FileDescriptor in;
    try {
        in = FileDescriptor::openRegularForReading(source);
    } catch (const FileError& e) {
        throw CopyError(CopyError::Kind::sourceUnreadable, source, e.reason());
    }
    // Every failure below leaves the writer uncommitted, which removes its temporary file.
    const std::string name = temporaryName(destination);
    std::optional<AtomicFileWriter> out;
    try {
        out.emplace(destination, name);
    } catch (const FileError&) {
        throw CopyError(CopyError::Kind::destinationUnwritable, folder / name, "could not create tmp file");
    }
    const auto checkStop = [&] {
        if (stop && stop->stopRequested()) throw TaskCancelled();
    };

    std::vector<char> buffer(kChunkSize);
    uint64_t total = 0;
    checkStop();
    while (true) {
        const ssize_t n = readChunk(in.get(), buffer);
        if (n < 0) throw CopyError(CopyError::Kind::writeFailed, destination, lastError().message());
        if (n == 0) break;
        try {
            out->write(std::string_view(buffer.data(), static_cast<size_t>(n)));
        } catch (const FileError& e) {
            throw CopyError(CopyError::Kind::writeFailed, destination, e.reason());
        }
        total += static_cast<uint64_t>(n);
        if (progress) progress(total);
        checkStop();
    }
    in.reset();
    try {
        if (existing == Existing::replace)
            out->commit();
        else
            out->commitWithoutReplacing(next);
    } catch (const FileError& e) {
        throw CopyError(CopyError::Kind::renameFailed, out->target(), e.reason());
    }
    return out->target();
}

QCoro::Task<std::filesystem::path> copy(std::filesystem::path source, std::filesystem::path destination,
                                        Progress progress, StopFlagPtr stop, Existing existing, NextName next) {
    auto job = [=] { return copyBlocking(source, destination, progress, stop, existing, next); };
    co_return co_await background::run(std::move(job));
}

}  // namespace dorvik::ImportCopier
