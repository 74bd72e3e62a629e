// A picture file from the project's cache folder, as the colour thumbnails decode it band by band.
#include "platform/JPEGBandReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A header may promise a picture of a quarter gigabyte that a few bytes of data then fill: the limit is
// lowered so that one input decodes in well under the fuzzer's time-out. Larger pictures take the same path.
constexpr std::size_t kMaxImageBytes = std::size_t{4} << 20;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    QImage image;
    int reported = 0;
    const bool decoded = dorvik::JPEGBandReader::decode(bytes, image, [&](int rows) {
        // Counts only grow, and never past the picture.
        if (rows <= reported || rows > image.height()) __builtin_trap();
        reported = rows;
    }, kMaxImageBytes);
    if (decoded && reported != image.height()) __builtin_trap();
    return 0;
}
