#pragma once
// The project's cache folder, ".qvdorvik-cache" beside the project file, and everything kept in it: each kind of
// file once, with its folder, the path of one clip's (or subclip's) file and whether a hand-off package takes it
// along. Whatever reads or writes the cache (thumbnails, filmstrips, transcripts, the hand-off's carry-over, the
// export's proxy rule) names its paths through here. Paths are relative to the cache folder unless a function
// takes the cache folder.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace dorvik::project_cache {

inline constexpr std::string_view kFolderName = ".qvdorvik-cache";
// The cache folder of projects from earlier versions; only the proxy rule still looks for it.
inline constexpr std::string_view kLegacyFolderName = ".quivane-cache";

// The cache folder of the project file at `projectFile`.
std::filesystem::path folder(const std::filesystem::path& projectFile);

enum class Kind { thumbnails, subclipThumbnails, filmstrips, transcripts, proxies };

struct KindLayout {
    Kind kind;
    // The folder that holds every file of the kind; empty for filmstrips, whose folders lie one per clip in the
    // cache folder itself (filmstripFolder).
    std::string_view folder;
    // Whether a hand-off package takes the clip's files of this kind into its own cache folder.
    bool carriedByHandoff;
};

// Every kind, in the order the hand-off carries them.
inline constexpr std::array<KindLayout, 5> kKinds{{
    {Kind::thumbnails, "thumbnails", true},
    {Kind::subclipThumbnails, "subclip-thumbs", true},
    {Kind::filmstrips, "", true},
    {Kind::transcripts, "transcripts", true},
    // Reduced copies of the media; deliverables never come from them and packages never take them.
    {Kind::proxies, "proxies", false},
}};

constexpr std::string_view folderOf(Kind kind) {
    for (const KindLayout& layout : kKinds)
        if (layout.kind == kind) return layout.folder;
    return {};
}

// A thumbnail and the variants made from it, each a file of its own beside the plain one.
enum class Variant { plain, color, rotated };
// The variants a hand-off carries: a rotated one follows the clip's rotation and is made again where it is shown.
inline constexpr std::array<Variant, 2> kCarriedVariants{Variant::plain, Variant::color};

// "thumbnails/<clip id>.jpg" (".color.jpg", ".rotated.jpg").
std::filesystem::path thumbnail(std::string_view clipId, Variant variant = Variant::plain);
// "subclip-thumbs/<subclip id>.jpg" (".color.jpg", ".rotated.jpg").
std::filesystem::path subclipThumbnail(std::string_view subclipId, Variant variant = Variant::plain);
// "<clip id>/filmstrip", the folder of the clip's filmstrip frames; the filmstrip names a clip by its id's upper-case
// UUID text.
std::filesystem::path filmstripFolder(std::string_view clipId);
// "transcripts/<clip id>.json", what a clip's transcriptPath holds.
std::string transcript(std::string_view clipId);

}  // namespace dorvik::project_cache
