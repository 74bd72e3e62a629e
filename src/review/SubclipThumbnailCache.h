#pragma once
// Decoded subclip thumbnails shared by every sidebar row, keyed by the file each came from (so each variant
// of a subclip's thumbnail, and the parent's, is its own entry), at most 256 of them. Rows drawn again, while
// scrolling or after the list changes, show the cached image before their load has run.
#include <QCache>
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>

namespace dorvik {

class SubclipThumbnailCache {
public:
    static constexpr int kCountLimit = 256;

    SubclipThumbnailCache();

    // The entry for `primary` when there is one, else the one for `fallback`; a null image when neither.
    QImage image(const std::optional<std::filesystem::path>& primary,
                 const std::optional<std::filesystem::path>& fallback) const;
    void insert(const std::filesystem::path& file, const QImage& image);
    int count() const { return images_.count(); }

private:
    QCache<QString, QImage> images_;
};

}  // namespace dorvik
