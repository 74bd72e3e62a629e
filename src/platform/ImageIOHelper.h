#pragma once
// Writes images as JPEG files that appear all at once: encoded into a hidden temporary file beside the
// target, synced, then renamed over it.
#include "platform/base/KindedError.h"

#include <QImage>

#include <filesystem>
#include <stdexcept>

namespace dorvik {

namespace ImageIOHelper {

enum class WriteErrorKind { destinationCreateFailed, finalizeFailed };

class WriteError : public KindedError<WriteErrorKind> {
public:
    WriteError(Kind kind, std::filesystem::path target);
    const std::filesystem::path& target() const { return target_; }

private:
    std::filesystem::path target_;
};

// Encodes `image` at `quality` (0…1, the encoder's 0…100 scale) into `target`, creating its folder.
// Throws WriteError, or std::filesystem::filesystem_error when the final rename fails (the temporary file
// is then removed).
void writeJPEG(const QImage& image, const std::filesystem::path& target, double quality);

// As writeJPEG, for the file `file` of the cache folder `cache`: written through cache_files, so never through a
// link on the way below the folder that holds the cache. Throws WriteError.
void writeCacheJPEG(const QImage& image, const std::filesystem::path& cache, const std::filesystem::path& file,
                    double quality);

}  // namespace ImageIOHelper

}  // namespace dorvik
