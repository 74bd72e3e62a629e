#include "export/CameraSidecarCopy.h"

#include "import/CameraSidecarRule.h"
#include "import/ImportScanner.h"
#include "model/FileNameSafety.h"
#include "platform/base/DriveCalls.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/FileError.h"
#include "platform/base/TemporaryName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

namespace dorvik::CameraSidecarCopy {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void refuse(int code, const std::string& message) { throw SidecarCopyError(code, message); }

// The path with the symbolic links of its existing part resolved; the path itself when that fails.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    return ec ? path : lexicallyStandardised(real);
}

// Where an open descriptor really is, read back from the kernel: a file or folder renamed or swapped for a
// link after its path was checked still reports its true place here.
std::optional<fs::path> locationOf(const FileDescriptor& fd) {
    std::error_code ec;
    fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(fd.get()), ec);
    if (ec || real.empty() || real.native().front() != '/') return std::nullopt;
    return real;
}

bool isInsideAlsoResolved(const fs::path& child, const fs::path& root) {
    return isPathInsideRoot(child, root) && isPathInsideRoot(resolved(child), resolved(root));
}

// lstat-like facts about the name `name` in the open folder; none when nothing is there (or it cannot be read).
std::optional<struct stat> entryAt(const FileDescriptor& folder, const std::string& name, bool followLinks) {
    struct stat st {};
    if (::fstatat(folder.get(), name.c_str(), &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return st;
}

std::string notAFileMessage(const fs::path& destination) {
    return "Something that isn't a file is already at " + destination.filename().string() +
           ". Rename it or pick another export folder. Nothing was deleted.";
}

std::string takenMessage(const fs::path& destination) {
    return "A file is already at " + destination.filename().string() +
           ". Rename it or pick another export folder. Nothing was replaced.";
}

// Writes `content` into a temporary file in the open folder, keeping the source's permissions, and its times once it
// is named, as a file copy does. Until then it carries the time it was written: a waiting temporary with the card's
// old time would look like a leftover to a sweep that goes by times. Nothing shows under the destination's name until
// the file is named.
PendingFile writePending(FileDescriptor folder, const fs::path& destination, std::string_view content,
                         const struct stat& source) {
    const std::string temporary =
        temporary_name::forNewFile(ImportScanner::extension(destination.filename().string()));
    PendingFile file(std::move(folder), temporary, 0600, destination);
    file.write(content);
    if (DriveCalls::changeMode(file.descriptor(), source.st_mode & 0777) != 0)
        throw FileError(FileError::Kind::writeFailed, destination, lastError());
    file.takeTimesWhenNamed(source.st_atim, source.st_mtim);
    return file;
}

}  // namespace

void requireContained(const fs::path& child, const fs::path& parent, const std::string& label) {
    std::string parentPath = parent.string();
    const std::string childPath = child.string();
    if (!parentPath.ends_with('/')) parentPath += '/';
    const std::string_view bare = std::string_view(parentPath).substr(0, parentPath.size() - 1);
    if (childPath != bare && childPath.starts_with(parentPath)) return;
    refuse(3, label + " escapes containing folder: child=" + childPath + " parent=" + parent.string());
}

PendingFile prepareSidecar(const std::string& sidecarSource, const std::string& sidecarDestination,
                           const std::string& clipSource, const std::string& outputFolder,
                           const std::optional<std::string>& clipOriginal, const OpenFolder& openFolder) {
    const fs::path source = lexicallyStandardised(sidecarSource);
    const fs::path destination = lexicallyStandardised(sidecarDestination);
    const fs::path clipFolder = lexicallyStandardised(fs::path(clipSource).parent_path());
    const fs::path exportFolder = lexicallyStandardised(outputFolder);
    const std::string clipStem(ImportScanner::stem(fs::path(clipSource).filename().string()));
    const std::string sidecarStem(ImportScanner::stem(source.filename().string()));

    // From here on the source is the rule's open descriptor: what is checked is what is copied.
    CameraSidecarRule::Clip clip{clipSource, std::nullopt};
    if (clipOriginal && !clipOriginal->empty()) clip.original = *clipOriginal;
    const CameraSidecarRule::Verdict verdict = CameraSidecarRule::judge(source, clip);
    using Refusal = CameraSidecarRule::Refusal;
    if (verdict.refusal) {
        switch (*verdict.refusal) {
        case Refusal::notASidecar:
            refuse(6, "sidecar source is not a camera sidecar (xml/xmp/json), refusing to copy: " + source.string());
        case Refusal::nameNotTheClips:
            refuse(7, "sidecar name does not belong to the clip (" + sidecarStem + " vs " + clipStem +
                          "), refusing to copy: " + source.string());
        case Refusal::notAPlainFile:
            refuse(8, "sidecar source is not a plain file under 8MB, refusing to copy: " + source.string());
        case Refusal::contentNotTheClips:
            refuse(9, "sidecar content does not look like camera metadata for " + clipStem +
                          ", refusing to copy: " + source.string());
        }
    }
    const FileDescriptor& input = verdict.file;
    const std::string& content = *verdict.content;

    requireContained(source, clipFolder, "sidecar source");
    requireContained(destination, exportFolder, "sidecar destination");

    const std::optional<fs::path> opened = locationOf(input);
    if (!isInsideAlsoResolved(source, clipFolder) || !opened || !isPathInsideRoot(*opened, resolved(clipFolder)))
        refuse(4, "sidecar source resolves outside its clip folder via a symlink, refusing to copy: " +
                      source.string());

    // The destination is written through its open folder, so a folder swapped after this check cannot redirect
    // the write. A run's folder that has gone says so, not that it leads elsewhere.
    if (openFolder && !openFolder.reachable())
        throw FileError(FileError::Kind::writeFailed, destination, std::make_error_code(std::errc::no_such_device),
                        openFolder.unreachableReason());
    FileDescriptor folder = openFolder ? openFolder.duplicate()
                                       : OpenFolder::descriptorFollowingLinks(destination.parent_path());
    const std::error_code folderError = folder ? std::error_code() : lastError();
    const std::optional<fs::path> folderLocation = folder ? locationOf(folder) : std::nullopt;
    if (!isInsideAlsoResolved(destination, exportFolder) ||
        (folderLocation &&
         !isPathInsideRoot(*folderLocation / destination.filename(), resolved(exportFolder))))
        refuse(5, "sidecar destination resolves outside the export folder via a symlink, refusing to write: " +
                      destination.string());

    struct stat sourceFacts {};
    if (::lstat(source.c_str(), &sourceFacts) == 0 && S_ISLNK(sourceFacts.st_mode))
        refuse(1, "sidecar source is a symbolic link, refusing to copy: " + source.string());
    if (!folder) throw FileError(FileError::Kind::writeFailed, destination, folderError);

    const std::string name = destination.filename().string();
    if (entryAt(folder, name, true)) {
        const auto entry = entryAt(folder, name, false);
        if (entry && S_ISLNK(entry->st_mode))
            refuse(2, "sidecar destination is an existing symbolic link, refusing to overwrite: " +
                          destination.string());
    }
    // Whatever is at the destination was not written by this copy: it stays.
    if (const auto existing = entryAt(folder, name, false))
        refuse(7, S_ISREG(existing->st_mode) ? takenMessage(destination) : notAFileMessage(destination));

    struct stat inputFacts {};
    if (::fstat(input.get(), &inputFacts) != 0) throw FileError(FileError::Kind::readFailed, source, lastError());
    return writePending(std::move(folder), destination, content, inputFacts);
}

fs::path landSidecar(PendingFile& file, const fs::path& destination) {
    const std::string name = destination.filename().string();
    // The place may have been taken while the file waited.
    if (const std::error_code named = file.name(name)) {
        if (named != std::errc::file_exists) throw FileError(FileError::Kind::writeFailed, destination, named);
        struct stat taken {};
        const bool found = file.entryAt(name, taken);
        refuse(7, found && !S_ISREG(taken.st_mode) ? notAFileMessage(destination) : takenMessage(destination));
    }
    return destination;
}

void copySidecar(const std::string& sidecarSource, const std::string& sidecarDestination,
                 const std::string& clipSource, const std::string& outputFolder,
                 const std::optional<std::string>& clipOriginal) {
    PendingFile file = prepareSidecar(sidecarSource, sidecarDestination, clipSource, outputFolder, clipOriginal);
    file.sync();
    landSidecar(file, lexicallyStandardised(sidecarDestination));
    file.syncFolder();
}

}  // namespace dorvik::CameraSidecarCopy
