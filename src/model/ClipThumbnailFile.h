#pragma once
// The thumbnail file a clip shows, with the question of which variant files exist put to a lookup: the file
// system for whoever may wait on a drive, a memory of it for a painter, which may not.
#include "model/VideoItem.h"
#include "platform/base/FileIdentity.h"

#include <filesystem>
#include <optional>

namespace dorvik::clip_thumbnail {

// As VideoItem::resolvedThumbnailPath, the variants' existence as `lookup` tells it.
std::optional<std::filesystem::path> resolved(const VideoItem& clip, const std::filesystem::path& cacheFolder,
                                              const FileLookup& lookup);

}  // namespace dorvik::clip_thumbnail
