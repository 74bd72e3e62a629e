#pragma once
// Writes images as JPEG files that appear all at once: encoded into a hidden temporary file beside the
// target, synced, then renamed over it.
#include <QImage>

#include <filesystem>
#include <stdexcept>

namespace dorvik {

namespace ImageIOHelper {

class WriteError : public std::runtime_error {
public:
    enum class Kind { destinationCreateFailed, finalizeFailed };
    WriteError(Kind kind, std::filesystem::path target);
    Kind kind() const { return kind_; }
    const std::filesystem::path& target() const { return target_; }

private:
    Kind kind_;
    std::filesystem::path target_;
};

// Encodes `image` at `quality` (0…1, the encoder's 0…100 scale) into `target`, creating its folder.
// Throws WriteError, or std::filesystem::filesystem_error when the final rename fails (the temporary file
// is then removed).
void writeJPEG(const QImage& image, const std::filesystem::path& target, double quality);

}  // namespace ImageIOHelper

}  // namespace dorvik
