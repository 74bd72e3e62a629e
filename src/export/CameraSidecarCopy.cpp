#include "export/CameraSidecarCopy.h"

#include "import/ImportScanner.h"
#include "model/FileNameSafety.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/FileError.h"
#include "platform/base/Uuid.h"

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

// Writes `content` under a temporary name in the open folder and renames it over `name`. The rename replaces a
// regular file in one step and never follows a link, so the old file stays until its replacement is complete.
// The copy keeps the source's permissions and times, as a file copy does.
void writeReplacing(const FileDescriptor& folder, const fs::path& destination, std::string_view content,
                    const struct stat& source) {
    const std::string name = destination.filename().string();
    const std::string temporary = ".tmp." + std::to_string(::getpid()) + "." + newUuidString() + "." +
                                  std::string(ImportScanner::extension(name));
    auto fail = [&](std::error_code code) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        throw FileError(FileError::Kind::writeFailed, destination, code);
    };
    FileDescriptor out(::openat(folder.get(), temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) throw FileError(FileError::Kind::writeFailed, destination, lastError());
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (::fchmod(out.get(), source.st_mode & 0777) != 0 || !writeFully(out.get(), content.data(), content.size()) ||
        ::futimens(out.get(), times) != 0 || ::fsync(out.get()) != 0 || out.reset() != 0)
        fail(lastError());
    // The place may have been taken while the file was written.
    const auto taken = entryAt(folder, name, false);
    if (taken && !S_ISREG(taken->st_mode)) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        refuse(7, notAFileMessage(destination));
    }
    if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) fail(lastError());
    ::fsync(folder.get());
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

void copySidecar(const std::string& sidecarSource, const std::string& sidecarDestination,
                 const std::string& clipSource, const std::string& outputFolder) {
    const fs::path source = lexicallyStandardised(sidecarSource);
    const fs::path destination = lexicallyStandardised(sidecarDestination);
    const fs::path clipFolder = lexicallyStandardised(fs::path(clipSource).parent_path());
    const fs::path exportFolder = lexicallyStandardised(outputFolder);
    const std::string clipStem(ImportScanner::stem(fs::path(clipSource).filename().string()));
    const std::string sidecarName = source.filename().string();
    const std::string sidecarStem(ImportScanner::stem(sidecarName));
    const std::string sidecarExtension(ImportScanner::extension(sidecarName));

    const std::optional<SidecarType> type = ImportScanner::sidecarType(sidecarExtension);
    if (!type)
        refuse(6, "sidecar source is not a camera sidecar (xml/xmp/json), refusing to copy: " + source.string());
    if (!ImportScanner::sidecarStemMatches(clipStem, sidecarStem))
        refuse(7, "sidecar name does not belong to the clip (" + sidecarStem + " vs " + clipStem +
                      "), refusing to copy: " + source.string());

    // From here on the source is its open descriptor: what is checked is what is copied.
    const FileDescriptor input = ImportScanner::openSidecar(source);
    // A plain file that cannot be opened (no permission) has no content to show it is the clip's.
    if (!input && !ImportScanner::isAcceptableSidecarFile(source))
        refuse(8, "sidecar source is not a plain file under 8MB, refusing to copy: " + source.string());
    const std::optional<std::string> content = input ? ImportScanner::readSidecar(input) : std::nullopt;
    if (!content || !ImportScanner::sidecarContentMatches(*content, *type, clipStem))
        refuse(9, "sidecar content does not look like camera metadata for " + clipStem +
                      ", refusing to copy: " + source.string());

    requireContained(source, clipFolder, "sidecar source");
    requireContained(destination, exportFolder, "sidecar destination");

    const std::optional<fs::path> opened = locationOf(input);
    if (!isInsideAlsoResolved(source, clipFolder) || !opened || !isPathInsideRoot(*opened, resolved(clipFolder)))
        refuse(4, "sidecar source resolves outside its clip folder via a symlink, refusing to copy: " +
                      source.string());

    // The destination is written through its open folder, so a folder swapped after this check cannot redirect
    // the write.
    const FileDescriptor folder(::open(destination.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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
    const auto existing = entryAt(folder, name, false);
    if (existing && !S_ISREG(existing->st_mode)) refuse(7, notAFileMessage(destination));

    struct stat inputFacts {};
    if (::fstat(input.get(), &inputFacts) != 0) throw FileError(FileError::Kind::readFailed, source, lastError());
    writeReplacing(folder, destination, *content, inputFacts);
}

}  // namespace dorvik::CameraSidecarCopy
