#pragma once
// Private to the media layer: picture buffers shared by decoders that open one short file after another (an
// import's thumbnails). A decoder frees its pictures when it closes and the C library hands the pages back, so
// the next file maps and zeroes them afresh, which costs more than decoding its few frames. Decoders that opt
// in take their pictures from here instead; a buffer given back waits for the next decoder, and all of them go
// back to the system as soon as none is in use and no PictureMemoryHold is held.
#include "platform/media/FFmpeg.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace dorvik::ff {

class PictureMemory {
public:
    // The memory every opted-in decoder shares.
    static PictureMemory& shared();

    // Makes `decoder` (before it opens) take its pictures from the shared memory. Decoders that cannot
    // decode into buffers of ours, or decode on a device, keep FFmpeg's own.
    static void useFor(AVCodecContext* decoder);

    // A buffer of `size` bytes: a given-back one when there is one (its old contents left, as FFmpeg's own
    // pools leave them), else a new zeroed one. Null when out of memory.
    AVBufferRef* take(std::size_t size);

    // While held, buffers wait even when none is in use: PictureMemoryHold.
    void hold();
    void release();

    // Buffers in use and buffers waiting, for tests.
    std::size_t inUse() const;
    std::size_t waiting() const;

private:
    static void giveBack(void* opaque, uint8_t* data);
    static int getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags);
    // Takes the waiting buffers out when nothing needs them any more; the caller frees them unlocked.
    std::unordered_map<std::size_t, std::vector<uint8_t*>> takeUnneeded();
    static void freeAll(std::unordered_map<std::size_t, std::vector<uint8_t*>>& buffers);

    mutable std::mutex mutex_;
    std::unordered_map<std::size_t, std::vector<uint8_t*>> waiting_;  // by size
    std::size_t inUse_ = 0;
    int holds_ = 0;
};

}  // namespace dorvik::ff
