#pragma once
// One decoded picture handed to a per-frame filter, packed RGBA with at least the source's bit depth.
#include "platform/media/MediaTime.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace dorvik {

struct VideoFrame {
    enum class Format {
        rgba8,   // 4 bytes per pixel: R, G, B, A
        rgba16,  // 8 bytes per pixel: R, G, B, A as 16-bit little-endian values, full range 0…65535
    };
    Format format = Format::rgba8;
    int width = 0;
    int height = 0;
    uint8_t* data = nullptr;
    std::ptrdiff_t bytesPerLine = 0;
    MediaTime time;  // presentation time in the output
};

// Changes a frame in place. Called on a media worker thread, one frame at a time, in presentation order.
using FrameFilter = std::function<void(VideoFrame&)>;

}  // namespace dorvik
