#include "platform/media/PictureMemory.h"

#include <cstdint>

namespace dorvik::ff {

namespace {
// FFmpeg's widest stride alignment (AVX-512) and the padding it adds after a plane, which SIMD reads run into.
constexpr std::size_t kStrideAlign = 64;
constexpr std::size_t kPlanePadding = 16 + kStrideAlign - 1;
}  // namespace

PictureMemory& PictureMemory::shared() {
    static PictureMemory* memory = new PictureMemory;  // never destroyed: buffers may come back at exit
    return *memory;
}

void PictureMemory::useFor(AVCodecContext* decoder) {
    if (decoder->codec && (decoder->codec->capabilities & AV_CODEC_CAP_DR1)) decoder->get_buffer2 = &getBuffer;
}

AVBufferRef* PictureMemory::take(std::size_t size) {
    uint8_t* data = nullptr;
    {
        const std::lock_guard lock(mutex_);
        std::vector<uint8_t*>& free = waiting_[size];
        if (!free.empty()) {
            data = free.back();
            free.pop_back();
        }
        ++inUse_;
    }
    if (!data) data = static_cast<uint8_t*>(av_mallocz(size));
    AVBufferRef* buffer =
        data ? av_buffer_create(data, size, &giveBack, reinterpret_cast<void*>(static_cast<uintptr_t>(size)), 0) : nullptr;
    if (!buffer) {
        av_free(data);
        const std::lock_guard lock(mutex_);
        --inUse_;
    }
    return buffer;
}

void PictureMemory::giveBack(void* opaque, uint8_t* data) {
    PictureMemory& memory = shared();
    std::unordered_map<std::size_t, std::vector<uint8_t*>> unneeded;
    {
        const std::lock_guard lock(memory.mutex_);
        memory.waiting_[static_cast<std::size_t>(reinterpret_cast<uintptr_t>(opaque))].push_back(data);
        --memory.inUse_;
        unneeded = memory.takeUnneeded();
    }
    freeAll(unneeded);
}

void PictureMemory::hold() {
    const std::lock_guard lock(mutex_);
    ++holds_;
}

void PictureMemory::release() {
    std::unordered_map<std::size_t, std::vector<uint8_t*>> unneeded;
    {
        const std::lock_guard lock(mutex_);
        --holds_;
        unneeded = takeUnneeded();
    }
    freeAll(unneeded);
}

std::unordered_map<std::size_t, std::vector<uint8_t*>> PictureMemory::takeUnneeded() {
    std::unordered_map<std::size_t, std::vector<uint8_t*>> unneeded;
    // Nothing decoding and no batch going on: the memory goes back rather than waiting for a next batch.
    if (inUse_ == 0 && holds_ == 0) unneeded.swap(waiting_);
    return unneeded;
}

void PictureMemory::freeAll(std::unordered_map<std::size_t, std::vector<uint8_t*>>& buffers) {
    for (auto& [size, list] : buffers)
        for (uint8_t* buffer : list) av_free(buffer);
}

std::size_t PictureMemory::inUse() const {
    const std::lock_guard lock(mutex_);
    return inUse_;
}

std::size_t PictureMemory::waiting() const {
    const std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [size, buffers] : waiting_) count += buffers.size();
    return count;
}

// FFmpeg's default video buffers (the plane layout avcodec_default_get_buffer2 gives), from the shared memory.
int PictureMemory::getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags) {
    if (decoder->codec_type != AVMEDIA_TYPE_VIDEO || decoder->hw_frames_ctx)
        return avcodec_default_get_buffer2(decoder, frame, flags);
    const auto format = static_cast<AVPixelFormat>(frame->format);
    int width = frame->width, height = frame->height;
    int strideAlign[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(decoder, &width, &height, strideAlign);
    int linesize[4] = {};
    // Widen until every plane's line is aligned; planes are never aligned one by one, which would break the
    // ratio between the luma and chroma lines that some decoders assume.
    for (bool unaligned = true; unaligned;) {
        if (av_image_fill_linesizes(linesize, format, width) < 0) return avcodec_default_get_buffer2(decoder, frame, flags);
        width += width & ~(width - 1);
        unaligned = false;
        for (int i = 0; i < 4; ++i) unaligned = unaligned || (strideAlign[i] && linesize[i] % strideAlign[i]);
    }
    const ptrdiff_t lines[4] = {linesize[0], linesize[1], linesize[2], linesize[3]};
    size_t planeSize[4] = {};
    if (av_image_fill_plane_sizes(planeSize, format, height, lines) < 0)
        return avcodec_default_get_buffer2(decoder, frame, flags);
    PictureMemory& memory = shared();
    for (int i = 0; i < 4 && planeSize[i]; ++i) {
        frame->buf[i] = memory.take(planeSize[i] + kPlanePadding);
        if (!frame->buf[i]) {
            av_frame_unref(frame);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = linesize[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

}  // namespace dorvik::ff
