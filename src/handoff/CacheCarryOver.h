#pragma once
// What a hand-off package takes along besides the media: the cache files a clip already has (thumbnails,
// filmstrip frames, subclip thumbnails, transcript) and its camera sidecar. Paths come from a project file and the
// package lies in a folder the user chose, so every copy reads only a small plain file of the project's own cache
// and writes only inside the package: from the folder that holds each cache down to the file, nothing is reached
// through a symbolic link, and no existing file is replaced. A file that is missing, a link, too large or reached
// through a link is not carried, silently; one that qualified but could not be placed is reported, and so is a
// camera sidecar left out.
#include "handoff/UnplacedCacheFile.h"
#include "model/VideoItem.h"
#include "platform/base/PendingFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::SelectsHandoff {

// Caps of one carried file.
inline constexpr std::uint64_t kCacheFileCap = 16ull * 1024 * 1024;
inline constexpr std::uint64_t kTranscriptCap = 32ull * 1024 * 1024;

// Copies `source` to `destination` when the source is a regular file (not a link) of at most `maxBytes` strictly
// inside `sourceRoot`, reached from the folder that holds that root without a link, and the destination lies
// strictly inside `destinationRoot`, reached the same way; makes the destination's folders. Returns why a source
// that qualified could not be placed (an existing destination is kept: "another file already has its name in the
// package"); none when it was carried or there was nothing to carry.
std::optional<std::string> copyCacheFile(const std::filesystem::path& source, const std::filesystem::path& destination,
                                         const std::filesystem::path& sourceRoot,
                                         const std::filesystem::path& destinationRoot, std::uint64_t maxBytes);

// True for a real folder strictly inside `root`, reached from the folder that holds `root` without a link.
bool isContainedDirectory(const std::filesystem::path& path, const std::filesystem::path& root);

// "transcripts/<id>.json" from one cache root to the other, up to kTranscriptCap; as copyCacheFile.
std::optional<std::string> copyTranscriptSidecar(const std::string& clipId,
                                                 const std::filesystem::path& sourceCacheRoot,
                                                 const std::filesystem::path& destinationCacheRoot);

// Whether the plain pictures of a clip (its thumbnail, its subclips' thumbnails, its filmstrip) go into the package
// as the project's cache holds them, or are left to be made from the package's media: a clip whose grade is baked
// into its new media plays graded, and pictures of its source would show it ungraded.
enum class PlainPictures { carried, madeFromMedia };

// The clip's files of every kind that project_cache lists as carried (its thumbnail and subclip thumbnails with
// their colour variants, filmstrip frames, transcript), each to the same place under the destination cache root;
// with madeFromMedia, the colour variants and the transcript alone. Returns the files that could not be placed, in
// the order tried.
std::vector<UnplacedCacheFile> copyCacheArtifacts(const VideoItem& clip, const std::filesystem::path& sourceCacheRoot,
                                                  const std::filesystem::path& destinationCacheRoot,
                                                  PlainPictures plain = PlainPictures::carried);

// The sidecar name beside a media file: the media file's stem, ".", and the sidecar's own extension in its own
// case; the stem alone when the sidecar has no extension.
std::string carriedSidecarName(const std::string& mediaFileName, const std::string& sidecarPath);

// Copies the clip's camera sidecar beside `mediaFile` (named by carriedSidecarName) when CameraSidecarRule accepts
// it for the clip at `sourcePath` (a copy of `originalSourcePath`, when given) and it lies in the clip's own
// folder; the target must stay inside `packageFolder` and be free. Returns why the sidecar was left out ("its
// name does not belong to the clip"); none when it was carried or there is none.
std::optional<std::string> copyCameraSidecar(const std::optional<std::string>& sidecarPath,
                                             const std::string& sourcePath, const std::filesystem::path& mediaFile,
                                             const std::filesystem::path& packageFolder,
                                             const std::optional<std::string>& originalSourcePath = std::nullopt);

// copyCameraSidecar up to the name: the sidecar written into a temporary file beside `mediaFile`, unsynced, or
// why it is left out. Neither when there is none.
struct PreparedSidecar {
    std::optional<PendingFile> file;
    std::optional<std::string> leftOut;
};
PreparedSidecar prepareCameraSidecar(const std::optional<std::string>& sidecarPath, const std::string& sourcePath,
                                     const std::filesystem::path& mediaFile,
                                     const std::filesystem::path& packageFolder,
                                     const std::optional<std::string>& originalSourcePath = std::nullopt);

// Names a prepared sidecar beside `mediaFile`, unless something has taken the name by then; why it is left out
// when it could not be named.
std::optional<std::string> landCameraSidecar(PendingFile& file, const std::filesystem::path& mediaFile,
                                             const std::string& sidecarPath);

// The bare file name of a stored path; none for a missing or empty path or one without a usable last component.
std::optional<std::string> safeLastPathComponent(const std::optional<std::string>& path);

}  // namespace dorvik::SelectsHandoff
