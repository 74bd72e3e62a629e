#include "platform/base/FolderBelow.h"

#include "platform/base/TemporaryName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace dorvik::folder_below {

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

FileDescriptor walk(int anchor, const fs::path& relative, bool makeMissing) noexcept {
    if (relative.is_absolute()) {
        errno = EINVAL;
        return {};
    }
    FileDescriptor current(::fcntl(anchor, F_DUPFD_CLOEXEC, 0));
    for (const fs::path& part : relative) {
        if (!current) return {};
        const std::string name = part.string();
        if (name.empty()) continue;  // the end of a path written with a trailing "/"
        if (!isPlainName(name)) {
            errno = EINVAL;
            return {};
        }
        int next = ::openat(current.get(), name.c_str(), kFolderFlags);
        // A folder made meanwhile by someone else is as good as one made here.
        if (next < 0 && errno == ENOENT && makeMissing &&
            (::mkdirat(current.get(), name.c_str(), 0777) == 0 || errno == EEXIST))
            next = ::openat(current.get(), name.c_str(), kFolderFlags);
        current = FileDescriptor(next);
    }
    return current;
}

}  // namespace

FileDescriptor openFolder(const fs::path& folder) noexcept {
    return FileDescriptor(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

FileDescriptor open(int anchor, const fs::path& relative) noexcept { return walk(anchor, relative, false); }

FileDescriptor make(int anchor, const fs::path& relative) noexcept { return walk(anchor, relative, true); }

std::optional<Link> firstLink(const fs::path& folder, const fs::path& relative) {
    FileDescriptor current = openFolder(folder);
    fs::path at = folder;
    for (const fs::path& part : relative) {
        if (!current) return std::nullopt;
        const std::string name = part.string();
        if (name.empty()) continue;
        if (!isPlainName(name)) return std::nullopt;
        at /= part;
        struct stat facts {};
        if (::fstatat(current.get(), name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
        if (S_ISLNK(facts.st_mode)) {
            std::error_code ec;
            fs::path target = fs::read_symlink(at, ec);
            if (target.is_relative()) target = at.parent_path() / target;
            const fs::path resolved = fs::weakly_canonical(fs::absolute(target, ec), ec);
            return Link{at, ec ? target.lexically_normal() : resolved};
        }
        if (!S_ISDIR(facts.st_mode)) return std::nullopt;
        current = FileDescriptor(::openat(current.get(), name.c_str(), kFolderFlags));
    }
    return std::nullopt;
}

std::error_code replaceFile(int folder, const std::string& name, std::string_view bytes) noexcept {
    if (!isPlainName(name)) return std::make_error_code(std::errc::invalid_argument);
    std::string temporary;
    try {
        temporary = temporary_name::forNewFile();
    } catch (...) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    FileDescriptor file(
        ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) return lastError();
    std::error_code failure;
    if (!writeFully(file.get(), bytes.data(), bytes.size()) || ::fsync(file.get()) != 0) failure = lastError();
    if (file.reset() != 0 && !failure) failure = lastError();
    if (!failure && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) failure = lastError();
    if (failure) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return failure;
    }
    ::fsync(folder);  // the new name is durable; a failure here loses nothing that is not also lost on a crash
    return {};
}

bool removeFile(int folder, const std::string& name) noexcept {
    return isPlainName(name) && ::unlinkat(folder, name.c_str(), 0) == 0;
}

bool holds(int folder, const std::string& name) noexcept {
    struct stat facts {};
    return isPlainName(name) && ::fstatat(folder, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0;
}

std::vector<std::string> names(int folder) {
    std::vector<std::string> found;
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listing < 0) return found;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return found;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") found.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace dorvik::folder_below
