/*
 * Holds images in a QCache under their path text, each at cost 1, so the limit counts images and
 * not bytes.
 */
#include "review/SubclipThumbnailCache.h"

namespace dorvik {
namespace {

QString key(const std::filesystem::path& file) { return QString::fromStdString(file.string()); }

}  // namespace

SubclipThumbnailCache::SubclipThumbnailCache() : images_(kCountLimit) {}

QImage SubclipThumbnailCache::image(const std::optional<std::filesystem::path>& primary,
                                    const std::optional<std::filesystem::path>& fallback) const {
    for (const auto* file : {&primary, &fallback})
        if (*file)
            if (const QImage* found = images_.object(key(**file))) return *found;
    return {};
}

void SubclipThumbnailCache::insert(const std::filesystem::path& file, const QImage& image) {
    // The cache owns this copy and deletes it on eviction. A null image is skipped, leaving an
    // earlier entry in place.
    if (!image.isNull()) images_.insert(key(file), new QImage(image), 1);
}

}  // namespace dorvik
