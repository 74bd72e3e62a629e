#include "handoff/CacheCarryOver.h"

#include "import/CameraSidecarRule.h"
#include "import/ImportScanner.h"
#include "model/CacheFiles.h"
#include "model/FileNameSafety.h"
#include "model/ProjectCache.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/TemporaryName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <optional>
#include <string_view>

namespace dorvik::SelectsHandoff {
namespace {

namespace fs = std::filesystem;

// The path with the symbolic links of its existing part resolved; the path itself when that fails.
fs::path resolved(const fs::path& path) {
    std::error_code ec;
    fs::path real = fs::weakly_canonical(path, ec);
    return ec ? path : lexicallyStandardised(real);
}

// Strictly inside `root`, both as written and with links resolved.
bool insideAlsoResolved(const fs::path& child, const fs::path& root) {
    return isPathInsideRoot(child, root) && isPathInsideRoot(resolved(child), resolved(root));
}

std::optional<struct stat> linkFacts(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    return st;
}

// Copies up to `limit` bytes from `in` to `out` in the kernel where it can; false when it fails or the source
// holds more than `limit` bytes by now.
bool copyContent(int in, int out, std::uint64_t limit) {
    std::uint64_t done = 0;
    bool kernel = true;
    std::array<char, 65536> buffer{};
    while (true) {
        ssize_t n = -1;
        if (kernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 24, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernel = false;
                continue;
            }
        } else {
            n = ::read(in, buffer.data(), buffer.size());
            if (n > 0 && !writeFully(out, buffer.data(), static_cast<std::size_t>(n))) return false;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        done += static_cast<std::uint64_t>(n);
        if (done > limit) {
            errno = EFBIG;
            return false;
        }
    }
}

constexpr const char* kNameTaken = "another file already has its name in the package";
constexpr const char* kNotCopied = "it could not be copied";

std::string reasonOf(const std::error_code& error) { return error ? error.message() : kNotCopied; }

// The folder that holds a carried file and its place in the package, each opened as copyCacheFile opens them (from
// the folder that holds its cache, without a link) but once for all the files of one folder: the source's when the
// first file is looked for, the destination's, made, when the first file qualifies. A destination that cannot be
// opened is tried again for the next file, as that file alone would try it.
class CarriedFolder {
public:
    CarriedFolder(fs::path sourceRoot, fs::path destinationRoot, std::optional<FileDescriptor> source = std::nullopt,
                  FileDescriptor destination = {})
        : sourceRoot_(std::move(sourceRoot)), destinationRoot_(std::move(destinationRoot)),
          source_(std::move(source)), destination_(std::move(destination)) {}

    // The open folder that holds `source`; -1 when there is none to read from.
    int sourceOf(const fs::path& source) {
        if (!source_) source_ = cache_files::openFolderOf(sourceRoot_, source, false);
        return source_->get();
    }
    // A descriptor of its own of the folder that receives `destination`, for the file written there; empty with
    // errno set when it cannot be opened or made.
    FileDescriptor destinationOf(const fs::path& destination) {
        if (!destination_) destination_ = cache_files::openFolderOf(destinationRoot_, destination, true);
        if (!destination_) return {};
        return FileDescriptor(::fcntl(destination_.get(), F_DUPFD_CLOEXEC, 0));
    }

private:
    fs::path sourceRoot_;
    fs::path destinationRoot_;
    std::optional<FileDescriptor> source_;
    FileDescriptor destination_;
};

// copyCacheFile through the folders of `folder`.
std::optional<std::string> copyThrough(CarriedFolder& folder, const fs::path& source, const fs::path& destination,
                                       const fs::path& sourceRoot, const fs::path& destinationRoot,
                                       std::uint64_t maxBytes) {
    if (!isPathInsideRoot(source, sourceRoot)) return std::nullopt;
    if (!isPathInsideRoot(destination, destinationRoot)) return "its place lies outside the package";
    // Read only from the project's own cache: from the folder that holds it down to the file, nothing is a link.
    const int from = folder.sourceOf(source);
    if (from < 0) return std::nullopt;
    const FileDescriptor in(::openat(from, source.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat facts {};
    if (!in || ::fstat(in.get(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
        static_cast<std::uint64_t>(facts.st_size) > maxBytes)
        return std::nullopt;
    // Written only into the package's own cache, the same way, and never over a file there.
    FileDescriptor to = folder.destinationOf(destination);
    if (!to) return reasonOf(lastError());
    const std::string name = destination.filename().string();
    if (OpenFolder::holds(to.get(), name)) return kNameTaken;
    try {
        PendingFile file(std::move(to), temporary_name::forNewFile(), facts.st_mode & 0777, destination);
        if (!copyContent(in.get(), file.descriptor(), maxBytes)) return reasonOf(lastError());
        const std::error_code named = file.name(name);
        if (named == std::errc::file_exists) return kNameTaken;
        if (named) return reasonOf(named);
    } catch (const FileError& e) {
        return reasonOf(e.code());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> copyCacheFile(const fs::path& source, const fs::path& destination,
                                         const fs::path& sourceRoot, const fs::path& destinationRoot,
                                         std::uint64_t maxBytes) {
    CarriedFolder folder(sourceRoot, destinationRoot);
    return copyThrough(folder, source, destination, sourceRoot, destinationRoot, maxBytes);
}

bool isContainedDirectory(const fs::path& path, const fs::path& root) {
    if (!isPathInsideRoot(path, root)) return false;
    const fs::path relative = lexicallyStandardised(path).lexically_relative(lexicallyStandardised(root));
    return bool(cache_files::openFolder(root, relative, false));
}

std::optional<std::string> copyTranscriptSidecar(const std::string& clipId, const fs::path& sourceCacheRoot,
                                                 const fs::path& destinationCacheRoot) {
    if (!isSafeIdentifier(clipId)) return std::nullopt;
    const fs::path relative = project_cache::transcript(clipId);
    return copyCacheFile(lexicallyStandardised(sourceCacheRoot / relative),
                         lexicallyStandardised(destinationCacheRoot / relative), lexicallyStandardised(sourceCacheRoot),
                         lexicallyStandardised(destinationCacheRoot), kTranscriptCap);
}

std::vector<UnplacedCacheFile> copyCacheArtifacts(const VideoItem& clip, const fs::path& sourceCacheRoot,
                                                  const fs::path& destinationCacheRoot, PlainPictures plain) {
    std::vector<UnplacedCacheFile> unplaced;
    if (!isSafeIdentifier(clip.id)) return unplaced;
    const fs::path from = lexicallyStandardised(sourceCacheRoot);
    const fs::path to = lexicallyStandardised(destinationCacheRoot);
    const auto note = [&unplaced](const fs::path& relative, std::optional<std::string> why) {
        if (why) unplaced.push_back({relative.generic_string(), std::move(*why)});
    };
    // Each folder of the clip's files is opened once on either side, not once a file.
    std::map<fs::path, CarriedFolder> folders;
    const auto carry = [&](const fs::path& relative) {
        CarriedFolder& folder = folders.try_emplace(relative.parent_path(), from, to).first->second;
        note(relative, copyThrough(folder, from / relative, to / relative, from, to, kCacheFileCap));
    };
    const auto carryFilmstrip = [&] {
        const fs::path filmstrip = project_cache::filmstripFolder(clip.id);
        FileDescriptor source = cache_files::openFolder(from, filmstrip, false);
        if (!source) return;
        const std::vector<std::string> names = OpenFolder::names(source.get());
        folders.try_emplace(filmstrip, from, to, std::move(source), cache_files::openFolder(to, filmstrip, true));
        // Hidden entries are listed too; a sub-folder is no regular file and is not carried.
        for (const std::string& name : names) {
            std::string extension(ImportScanner::extension(name));
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension == "jpg") carry(filmstrip / name);
        }
    };

    const auto carried = [plain](project_cache::Variant variant) {
        return plain == PlainPictures::carried || variant != project_cache::Variant::plain;
    };
    for (const project_cache::KindLayout& layout : project_cache::kKinds) {
        if (!layout.carriedByHandoff) continue;
        switch (layout.kind) {
            case project_cache::Kind::thumbnails:
                for (const auto variant : project_cache::kCarriedVariants)
                    if (carried(variant)) carry(project_cache::thumbnail(clip.id, variant));
                break;
            case project_cache::Kind::subclipThumbnails:
                for (const auto variant : project_cache::kCarriedVariants)
                    for (const Subclip& subclip : clip.subclips)
                        if (carried(variant) && isSafeIdentifier(subclip.id))
                            carry(project_cache::subclipThumbnail(subclip.id, variant));
                break;
            case project_cache::Kind::filmstrips:
                // The frames' colour copies belong to the frames: neither goes when the frames are made anew.
                if (plain == PlainPictures::carried) carryFilmstrip();
                break;
            case project_cache::Kind::transcripts:
                // By the clip's id, as the transcript screen finds it, whatever the clip records: an undo may have
                // taken the record back and left the transcript the screen shows.
                note(project_cache::transcript(clip.id),
                     copyTranscriptSidecar(clip.id, sourceCacheRoot, destinationCacheRoot));
                break;
            case project_cache::Kind::proxies:
                break;
        }
    }
    return unplaced;
}

std::string carriedSidecarName(const std::string& mediaFileName, const std::string& sidecarPath) {
    const std::string sidecarName = fs::path(sidecarPath).filename().string();
    std::string name(ImportScanner::stem(mediaFileName));
    if (sidecarName.find('.') != std::string::npos) name += '.' + std::string(ImportScanner::extension(sidecarName));
    return name;
}

namespace {

fs::path sidecarTarget(const fs::path& mediaFile, const std::string& sidecarPath) {
    return lexicallyStandardised(mediaFile.parent_path() /
                                 carriedSidecarName(mediaFile.filename().string(), sidecarPath));
}

}  // namespace

PreparedSidecar prepareCameraSidecar(const std::optional<std::string>& sidecarPath, const std::string& sourcePath,
                                     const fs::path& mediaFile, const fs::path& packageFolder,
                                     const std::optional<std::string>& originalSourcePath) {
    PreparedSidecar prepared;
    if (!sidecarPath || sidecarPath->empty()) return prepared;
    const auto leftOut = [&prepared](std::string why) {
        prepared.leftOut = std::move(why);
        return std::move(prepared);
    };
    const fs::path sidecar = lexicallyStandardised(*sidecarPath);
    // What is checked is what is copied: the rule reads the content once from a descriptor opened without
    // following a final link, and that content is written.
    CameraSidecarRule::Clip clip{sourcePath, std::nullopt};
    if (originalSourcePath && !originalSourcePath->empty()) clip.original = *originalSourcePath;
    const CameraSidecarRule::Verdict verdict = CameraSidecarRule::judge(sidecar, clip);
    if (verdict.refusal) return leftOut(CameraSidecarRule::reason(*verdict.refusal));
    const std::string& content = *verdict.content;

    const fs::path clipFolder = lexicallyStandardised(fs::path(sourcePath).parent_path());
    const auto sourceFacts = linkFacts(sidecar);
    if (!insideAlsoResolved(sidecar, clipFolder) || !sourceFacts || S_ISLNK(sourceFacts->st_mode))
        return leftOut("it lies outside the clip's folder");

    const fs::path target = sidecarTarget(mediaFile, *sidecarPath);
    if (!isPathInsideRoot(target, lexicallyStandardised(packageFolder)))
        return leftOut("its place lies outside the package");
    // Never over a link, and an existing file is kept.
    if (linkFacts(target)) return leftOut(kNameTaken);
    try {
        PendingFile file(target.parent_path(), temporary_name::forNewFile(),
                         sourceFacts->st_mode & 0777, target);
        file.write(content);
        prepared.file = std::move(file);
    } catch (const std::exception&) {
        return leftOut(kNotCopied);
    }
    return prepared;
}

std::optional<std::string> landCameraSidecar(PendingFile& file, const fs::path& mediaFile,
                                             const std::string& sidecarPath) {
    const std::error_code named = file.name(sidecarTarget(mediaFile, sidecarPath).filename().string());
    if (!named) return std::nullopt;
    return named == std::errc::file_exists ? kNameTaken : kNotCopied;
}

std::optional<std::string> copyCameraSidecar(const std::optional<std::string>& sidecarPath,
                                             const std::string& sourcePath, const fs::path& mediaFile,
                                             const fs::path& packageFolder,
                                             const std::optional<std::string>& originalSourcePath) {
    PreparedSidecar prepared = prepareCameraSidecar(sidecarPath, sourcePath, mediaFile, packageFolder, originalSourcePath);
    if (!prepared.file) return prepared.leftOut;
    return landCameraSidecar(*prepared.file, mediaFile, *sidecarPath);
}

std::optional<std::string> safeLastPathComponent(const std::optional<std::string>& path) {
    if (!path || path->empty()) return std::nullopt;
    std::string_view text(*path);
    while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
    if (text == "/") return std::nullopt;
    const std::size_t slash = text.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (last.empty()) return std::nullopt;
    return std::string(last);
}

}  // namespace dorvik::SelectsHandoff
