#pragma once
// A view of packed pixels in memory, owned by the caller: decoded video frames, images, thumbnails.
#include <cstddef>
#include <cstdint>

namespace dorvik {

enum class PixelFormat {
    bgra8,   // 8 bits per channel, bytes blue, green, red, alpha (also the 32-bit image formats' memory order)
    rgba8,   // 8 bits per channel, bytes red, green, blue, alpha
    rgba16,  // 16 bits per channel in native byte order, red, green, blue, alpha
};

struct PixelBuffer {
    void* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerLine = 0;
    PixelFormat format = PixelFormat::bgra8;

    uint8_t* row(int y) const { return static_cast<uint8_t*>(data) + y * bytesPerLine; }
};

}  // namespace dorvik
