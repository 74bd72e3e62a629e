#include "handoff/CacheCarryOver.h"

#include "import/CameraSidecarRule.h"
#include "import/ImportScanner.h"
#include "model/FileNameSafety.h"
#include "model/ProjectCache.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/NoReplaceRename.h"
#include "platform/base/TemporaryName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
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

// A root as written and with its links resolved, resolved once for all the files carried from or into it.
struct Root {
    fs::path path;
    fs::path real;
    explicit Root(fs::path root) : path(std::move(root)), real(resolved(path)) {}
    // Strictly inside, both as written and with links resolved.
    bool holds(const fs::path& child) const {
        return isPathInsideRoot(child, path) && isPathInsideRoot(resolved(child), real);
    }
};

bool insideAlsoResolved(const fs::path& child, const fs::path& root) { return Root(root).holds(child); }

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
        if (done > limit) return false;
    }
}

// Makes a new file at `destination` from what `fill` writes into a hidden temporary file beside it, then gives it
// the name unless something took the name meanwhile: the destination is never replaced and never half written.
// False when there is no new file.
bool placeNew(const fs::path& destination, const fs::path& permissionsFrom, const std::function<bool(int)>& fill) {
    const fs::path temporary = destination.parent_path() / temporary_name::forNewFile();
    struct stat facts {};
    const mode_t mode = ::stat(permissionsFrom.c_str(), &facts) == 0 ? (facts.st_mode & 0777) : 0644;
    FileDescriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!out) return false;
    const bool written = fill(out.get()) && out.reset() == 0;
    if (written && !renameWithoutReplacing(temporary, destination)) return true;
    ::unlink(temporary.c_str());
    return false;
}

void copyCacheFileWithin(const fs::path& source, const fs::path& destination, const Root& sourceRoot,
                         const Root& destinationRoot, std::uint64_t maxBytes) {
    if (!sourceRoot.holds(source) || !destinationRoot.holds(destination)) return;
    const auto facts = linkFacts(source);
    if (!facts || !S_ISREG(facts->st_mode) || static_cast<std::uint64_t>(facts->st_size) > maxBytes) return;
    std::error_code ec;
    fs::create_directories(destination.parent_path(), ec);
    // The open refuses a link put in place since the check; the descriptor is checked again for what it is.
    const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!in || ::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    placeNew(destination, source, [&](int out) { return copyContent(in.get(), out, maxBytes); });
}

}  // namespace

void copyCacheFile(const fs::path& source, const fs::path& destination, const fs::path& sourceRoot,
                   const fs::path& destinationRoot, std::uint64_t maxBytes) {
    copyCacheFileWithin(source, destination, Root(sourceRoot), Root(destinationRoot), maxBytes);
}

bool isContainedDirectory(const fs::path& path, const fs::path& root) {
    if (!insideAlsoResolved(path, root)) return false;
    const auto facts = linkFacts(path);
    return facts && S_ISDIR(facts->st_mode);
}

void copyTranscriptSidecar(const std::string& clipId, const fs::path& sourceCacheRoot,
                           const fs::path& destinationCacheRoot) {
    if (!isSafeIdentifier(clipId)) return;
    const fs::path relative = project_cache::transcript(clipId);
    copyCacheFile(lexicallyStandardised(sourceCacheRoot / relative),
                  lexicallyStandardised(destinationCacheRoot / relative), lexicallyStandardised(sourceCacheRoot),
                  lexicallyStandardised(destinationCacheRoot), kTranscriptCap);
}

void copyCacheArtifacts(const VideoItem& clip, const fs::path& sourceCacheRoot,
                        const fs::path& destinationCacheRoot) {
    if (!isSafeIdentifier(clip.id)) return;
    const fs::path from = lexicallyStandardised(sourceCacheRoot);
    const fs::path to = lexicallyStandardised(destinationCacheRoot);
    const Root fromRoot(from);
    const Root toRoot(to);
    const auto carry = [&](const fs::path& relative) {
        copyCacheFileWithin(from / relative, to / relative, fromRoot, toRoot, kCacheFileCap);
    };
    const auto carryFilmstrip = [&] {
        const fs::path filmstrip = project_cache::filmstripFolder(clip.id);
        if (!isContainedDirectory(from / filmstrip, from)) return;
        std::error_code ec;
        fs::create_directories(to / filmstrip, ec);
        // Hidden entries are listed too; sub-folders are not entered.
        fs::directory_iterator entries(from / filmstrip, ec);
        for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
            const std::string name = entries->path().filename().string();
            std::string extension(ImportScanner::extension(name));
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension == "jpg") carry(filmstrip / name);
        }
    };

    for (const project_cache::KindLayout& layout : project_cache::kKinds) {
        if (!layout.carriedByHandoff) continue;
        switch (layout.kind) {
            case project_cache::Kind::thumbnails:
                for (const auto variant : project_cache::kCarriedVariants)
                    carry(project_cache::thumbnail(clip.id, variant));
                break;
            case project_cache::Kind::subclipThumbnails:
                for (const auto variant : project_cache::kCarriedVariants)
                    for (const Subclip& subclip : clip.subclips)
                        if (isSafeIdentifier(subclip.id)) carry(project_cache::subclipThumbnail(subclip.id, variant));
                break;
            case project_cache::Kind::filmstrips:
                carryFilmstrip();
                break;
            case project_cache::Kind::transcripts:
                if (clip.transcriptPath && !clip.transcriptPath->empty())
                    copyTranscriptSidecar(clip.id, sourceCacheRoot, destinationCacheRoot);
                break;
            case project_cache::Kind::proxies:
                break;
        }
    }
}

std::string carriedSidecarName(const std::string& mediaFileName, const std::string& sidecarPath) {
    const std::string sidecarName = fs::path(sidecarPath).filename().string();
    std::string name(ImportScanner::stem(mediaFileName));
    if (sidecarName.find('.') != std::string::npos) name += '.' + std::string(ImportScanner::extension(sidecarName));
    return name;
}

namespace {

constexpr const char* kNameTaken = "another file already has its name in the package";
constexpr const char* kNotCopied = "it could not be copied";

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
