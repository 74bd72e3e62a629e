#pragma once
// Replaces a file all at once: the new content goes to a temporary file beside the target, is synced, and is
// then renamed over the target, so a crash or failure leaves either the old file or the new one, never a mix.
#include "platform/base/FileDescriptor.h"
#include "platform/base/FileIdentity.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dorvik {

class AtomicFileWriter {
public:
    // Creates the temporary file in the target's folder. Throws FileError writeFailed.
    explicit AtomicFileWriter(std::filesystem::path target);
    // As above, under the given name in the target's folder; fails when that name is taken.
    AtomicFileWriter(std::filesystem::path target, const std::string& temporaryName);
    // Without a commit the temporary file is removed and the target is left as it was.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // The temporary file may also be filled through its path by another writer, before the commit.

    // Appends bytes to the temporary file. Throws FileError writeFailed.
    void write(std::string_view bytes);

    // Syncs the temporary file, renames it over the target and syncs the folder. Throws FileError writeFailed;
    // the target is then unchanged and the temporary file removed.
    void commit();

    // As commit, but fails with the error code file_exists, keeping what is there, when the target exists by
    // then (for creating a file that must not replace anything).
    void commitWithoutReplacing();
    // As commitWithoutReplacing, but when the target is taken, asks `next` for another target in the same folder
    // and tries that; an empty path from `next` gives up with file_exists. target() is then the name used.
    void commitWithoutReplacing(const std::function<std::filesystem::path(const std::filesystem::path& taken)>& next);

    // Writes `bytes` as the whole new content of `target`. Throws FileError writeFailed.
    static void writeFile(const std::filesystem::path& target, std::string_view bytes);

    // After a commit: the identity of the file now at the target, taken from the file written before it was
    // renamed, so a later replacement by someone else never passes for it. Absent before a commit, or when the
    // file could not be examined.
    const std::optional<FileIdentity>& committedIdentity() const { return committed_; }

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }

private:
    void adopt(int fd, std::filesystem::path temporary);
    void finish(bool replace, const std::function<std::filesystem::path(const std::filesystem::path&)>& next = {});
    [[noreturn]] void fail(std::error_code code);
    void discard() noexcept;

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    FileDescriptor fd_;
    std::optional<FileIdentity> committed_;
};

}  // namespace dorvik
