#pragma once
// Finds footage in import sources, and the camera-sidecar rules that the scan, the export and hand-off
// sidecar copies, the media source guard and the log-format back-fill all share.
#include "import/ScannedVideo.h"
#include "model/SidecarType.h"
#include "platform/base/FileDescriptor.h"

#include <boost/json/fwd.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dorvik {

class StopFlag;

// How far one scan goes at most: the entries it examines across all sources, and the videos it returns.
struct ImportScanLimits {
    int maxVisitedEntries = 250'000;
    int maxVideos = 20'000;
};

class ImportScanner {
public:
    // Directories the recursive scan does not enter (exact, case-sensitive names).
    static constexpr std::array<std::string_view, 2> skippedDirectoryNames{".git", "node_modules"};
    // Extensions (lower case) that may be camera sidecars, in the order the kinds are tried.
    static constexpr std::array<std::string_view, 3> sidecarExtensions{"xml", "xmp", "json"};
    // JSON keys (compared lower-cased) whose text values name the camera clip.
    static constexpr std::array<std::string_view, 5> identityKeys{"reel", "clip", "clipname", "clipid", "filename"};

    // Bounds of one scan of a huge or looping tree.
    static constexpr int maxVisitedEntries = ImportScanLimits{}.maxVisitedEntries;
    static constexpr int maxVideos = ImportScanLimits{}.maxVideos;
    // Why a found video is not importable (ScannedVideo::notImportable).
    static constexpr std::string_view fileNameNotUtf8 = "The file name is not valid UTF-8.";
    static constexpr std::string_view folderPathNotUtf8 = "The folder path is not valid UTF-8.";

    // Sidecars larger than this are never read.
    static constexpr std::uint64_t maxSidecarBytes = 8 * 1024 * 1024;

    // One entry of a folder listing, split once so that pairing many videos of a folder stays cheap.
    struct ListedEntry {
        std::string name;
        std::string stem;
        std::string lowerExtension;
    };

    // A folder's possible sidecars in listing order. Plain ASCII stems are also indexed by the video stem they
    // would pair with (the stem itself, and the stem without a trailing "M" and two digits), so a video with
    // a plain stem looks at its few candidates instead of the whole folder.
    struct FolderSidecars {
        std::vector<ListedEntry> entries;
        std::unordered_map<std::string, std::vector<std::size_t>> plainByVideoStem;
        std::vector<std::size_t> others;  // entries whose stems are not plain ASCII
    };

    // The working state of one scan; never shared between scans.
    struct ScanState {
        int visitedEntries = 0;
        // Listings already read for sidecar discovery (hidden entries left out), keyed by folder.
        std::unordered_map<std::string, FolderSidecars> folderListings;
        bool visitCapReached = false;
    };

    // True when the file's name says it is video or sound (media_type::isVideoFile, which the
    // store's media source guard shares). The file is never opened.
    static bool isVideoFile(const std::filesystem::path& file);

    // The video files of the sources (folders, with their subfolders when `recursive`, and single files),
    // each paired with its camera sidecar, in the order found. Sources are not de-duplicated. Ends early,
    // with what it found so far, when `stop` is requested or a cap is reached. Blocking: callers run it off
    // the GUI thread. Never throws; what cannot be read is skipped. A video whose path is not valid UTF-8 is
    // returned marked not importable, without a sidecar.
    static std::vector<ScannedVideo> scan(const std::vector<std::filesystem::path>& sources, bool recursive,
                                          const StopFlag* stop = nullptr, ImportScanLimits limits = {});

    // True when the sidecar stem is the video stem, or the video stem followed by "M"/"m" and two numeric
    // characters (C0001 → C0001M01). Canonically equivalent texts are equal; characters are graphemes.
    static bool sidecarStemMatches(std::string_view videoStem, std::string_view sidecarStem);

    // True for a regular file, not a symbolic link, of at most maxSidecarBytes.
    static bool isAcceptableSidecarFile(const std::filesystem::path& file);

    // Opens a sidecar without following a final symbolic link. The descriptor is empty unless the open file is a
    // regular file of at most maxSidecarBytes, so what is checked is what a later read sees.
    static FileDescriptor openSidecar(const std::filesystem::path& file);
    // The whole content of an opened sidecar; none when it cannot be read or grows past maxSidecarBytes.
    static std::optional<std::string> readSidecar(const FileDescriptor& fd);

    // The kind for an extension (any case): xml, xmp or json; never `other`.
    static std::optional<SidecarType> sidecarType(std::string_view extension);

    // True when the sidecar's contents name the clip with this stem (a Clip element's name attribute or
    // its Name child in XML/XMP; a top-level identity key in JSON), case-insensitively and allowing the
    // "M01" suffix. Unreadable or malformed files give false.
    static bool sidecarIdentityMatches(const std::filesystem::path& sidecar, SidecarType type,
                                       std::string_view videoStem);

    // sidecarIdentityMatches over content already read.
    static bool sidecarContentMatches(std::string_view content, SidecarType type, std::string_view videoStem);

    // The text values under identity keys of a top-level object, or of each object of a top-level array.
    static std::vector<std::string> jsonIdentityValues(const boost::json::value& value);

    // The stem of a file name: the name without its last "." and what follows.
    static std::string_view stem(std::string_view fileName);
    // The part of a file name after its last ".", empty when there is none.
    static std::string_view extension(std::string_view fileName);
};

}  // namespace dorvik
