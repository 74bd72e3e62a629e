#include "model/ProjectCache.h"

namespace dorvik::project_cache {
namespace {

std::string_view suffix(Variant variant) {
    switch (variant) {
        case Variant::color: return ".color.jpg";
        case Variant::rotated: return ".rotated.jpg";
        case Variant::plain: break;
    }
    return ".jpg";
}

std::filesystem::path file(Kind kind, std::string_view id, Variant variant) {
    return std::filesystem::path(folderOf(kind)) / (std::string(id) + std::string(suffix(variant)));
}

}  // namespace

std::filesystem::path folder(const std::filesystem::path& projectFile) {
    return projectFile.parent_path() / kFolderName;
}

std::filesystem::path thumbnail(std::string_view clipId, Variant variant) {
    return file(Kind::thumbnails, clipId, variant);
}

std::filesystem::path subclipThumbnail(std::string_view subclipId, Variant variant) {
    return file(Kind::subclipThumbnails, subclipId, variant);
}

std::filesystem::path filmstripFolder(std::string_view clipId) { return std::filesystem::path(clipId) / "filmstrip"; }

std::string transcript(std::string_view clipId) {
    return std::string(folderOf(Kind::transcripts)) + "/" + std::string(clipId) + ".json";
}

}  // namespace dorvik::project_cache
