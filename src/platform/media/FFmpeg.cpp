/*
 * Wraps FFmpeg for the media layer: it opens inputs and decoders, copies stream details, and
 * converts pictures with swscale, turning failures into MediaError. openInput adds stream probing
 * to openInputHeader, and the owning pointers release what was opened when a later step throws.
 * Scaler::convert keeps its swscale context while the picture's properties stay the same and hands
 * suitable pictures to convertBands, which draws horizontal strips in parallel. Both change the
 * cached contexts, so a Scaler serves one conversion at a time.
 */
#include "platform/media/FFmpeg.h"

#include "platform/WorkerPool.h"
#include "platform/media/PictureMemory.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace dorvik::ff {

std::string errorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

namespace {
// FFmpeg polls this during blocking work and gives up with an error when it returns 1.
int interruptCallback(void* opaque) {
    return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}
}  // namespace

// Reads only the header, so stream details may still be incomplete. The input keeps the pointer to
// `interrupt`, so the flag must outlive it; null means it cannot be interrupted.
InputPtr openInputHeader(const std::filesystem::path& path, const std::atomic<bool>* interrupt) {
    // Failures reach callers as MediaError; FFmpeg's own console chatter is noise.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    const std::string name = path.filename().string();
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) throw MediaError(MediaError::Kind::cannotOpen, "Cannot open " + name + ": out of memory.");
    if (interrupt) {
        raw->interrupt_callback.callback = interruptCallback;
        raw->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(interrupt);
    }
    std::error_code ec;
    // The error_code overload returns false instead of throwing, so a missing path ends here too.
    // The context is still a raw pointer at this point and has to be freed by hand.
    if (!std::filesystem::is_regular_file(path, ec)) {
        avformat_free_context(raw);
        throw MediaError(MediaError::Kind::cannotOpen, "Cannot open " + name + ": it is not a file.");
    }
    // The path is a local file: never let a container reference other protocols.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // On failure avformat_open_input frees the context itself, so the throw below must not free it
    // again. Options it did not use stay in the dictionary, which is freed either way.
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        throw MediaError(MediaError::Kind::cannotOpen,
                         "Cannot open " + name + ": " + (rc == AVERROR_INVALIDDATA ? "not a media file" : errorText(rc)) + ".");
    }
    return InputPtr(raw);
}

// Probing reads and may decode some packets to fill in what the header leaves out, so it costs
// more than openInputHeader.
InputPtr openInput(const std::filesystem::path& path, const std::atomic<bool>* interrupt) {
    InputPtr input = openInputHeader(path, interrupt);
    const int rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) {
        throw MediaError(MediaError::Kind::cannotOpen,
                         "Cannot open " + path.filename().string() + ": " + errorText(rc) + ".");
    }
    return input;
}

CodecPtr openDecoder(const AVStream* stream, int threads, bool frameThreads, bool sharedPictures) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        throw MediaError(MediaError::Kind::decodeFailed,
                         std::string("No decoder for ") + avcodec_get_name(stream->codecpar->codec_id) + ".");
    }
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) {
        throw MediaError(MediaError::Kind::decodeFailed, "Cannot set up the decoder.");
    }
    // Lets the decoder interpret packet times, which are in the stream's units.
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    // Frame threads decode several pictures at once and so delay output by some pictures; slice
    // threads work within one picture and add no such delay.
    ctx->thread_type = frameThreads ? (FF_THREAD_FRAME | FF_THREAD_SLICE) : FF_THREAD_SLICE;
    // Must come before avcodec_open2, which can already start the decoder's threads with the
    // context's settings.
    if (sharedPictures) PictureMemory::useFor(ctx.get());
    const int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) throw MediaError(MediaError::Kind::decodeFailed, "Cannot open the decoder: " + errorText(rc) + ".");
    return ctx;
}

bool isMediaTrack(const AVStream* stream) {
    const auto type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO) return true;
    if (type != AVMEDIA_TYPE_VIDEO) return false;
    // Cover art and timed thumbnails are stored as video streams but are not the clip's picture.
    return !(stream->disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS));
}

void check(int rc, MediaError::Kind kind, const std::string& what) {
    if (rc < 0) throw MediaError(kind, what + ": " + errorText(rc) + ".");
}

void copyStreamInfo(const AVStream* in, AVStream* out, SideData keep) {
    av_dict_copy(&out->metadata, in->metadata, 0);
    // Setting a null value deletes the key, so these two are not carried over from the source.
    for (const char* key : {"encoder", "timecode"}) av_dict_set(&out->metadata, key, nullptr, 0);
    for (int i = 0; i < in->nb_side_data; ++i) {
        const AVPacketSideData& sd = in->side_data[i];
        // `none` skips all side data, `rotation` lets only the display matrix through, and any
        // other value keeps everything.
        if (keep == SideData::none || (keep == SideData::rotation && sd.type != AV_PKT_DATA_DISPLAYMATRIX)) continue;
        if (uint8_t* dst = av_stream_new_side_data(out, sd.type, sd.size)) std::memcpy(dst, sd.data, sd.size);
    }
    // Only the default flag survives; other dispositions are dropped.
    out->disposition = in->disposition & AV_DISPOSITION_DEFAULT;
}

int colourMatrix(AVColorSpace space, int height) {
    // Without a usable matrix the height decides: 1080 rows take BT.709, 576 rows swscale's
    // default, BT.601.
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED || space == AVCOL_SPC_RGB)
        return height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    // swscale's SWS_CS numbers follow AVColorSpace, so the value passes through; BT.709 is 1 in
    // both.
    return static_cast<int>(space);
}

namespace {
bool isYuv(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    // Grey formats have fewer than three components and do not count as YUV here.
    return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}
bool halvesChromaRows(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    // log2_chroma_h is 1 for 4:2:0, which has one chroma row for two of luma, and 0 for 4:2:2 and
    // 4:4:4.
    return isYuv(f) && d->log2_chroma_h > 0;
}
}  // namespace

// Anything below 2 bands means whole-picture conversion, so bands_ is at least 1.
Scaler::Scaler(bool accurate, int bands) : accurate_(accurate), bands_(bands > 1 ? bands : 1) {}
Scaler::~Scaler() = default;
Scaler::Scaler(Scaler&&) noexcept = default;
Scaler& Scaler::operator=(Scaler&&) noexcept = default;

SwsPtr Scaler::makeContext(const AVFrame* src, int width, int height, AVPixelFormat format, int flags) const {
    const auto srcFmt = static_cast<AVPixelFormat>(src->format);
    // Accurate conversions work the chroma at full width on both sides of the RGB picture: swscale's default
    // RGB output reads its colour from tables that move flat colours by about two code values, and its
    // default RGB input averages pixel pairs before the chroma filter. A graded export then decodes within
    // one code value of the picture that was graded.
    const int precise = accurate_ ? SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP : 0;
    SwsPtr ctx(sws_getContext(src->width, src->height, srcFmt, width, height, format, flags | precise, nullptr,
                              nullptr, nullptr));
    if (!ctx) throw MediaError(MediaError::Kind::decodeFailed, "Cannot convert the picture format.");
    const int cs = colourMatrix(src->colorspace, src->height);
    const int srcFull = src->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    // YUV output keeps the source's range, so YUV to YUV does not stretch levels; other output is
    // full range.
    const int dstFull = isYuv(format) ? srcFull : 1;
    if (isYuv(srcFmt) || isYuv(format)) {
        // The same matrix serves both sides. Brightness 0 and 1 << 16, which is 1.0 in 16.16 fixed
        // point, leave the picture unadjusted.
        sws_setColorspaceDetails(ctx.get(), sws_getCoefficients(cs), srcFull, sws_getCoefficients(cs), dstFull, 0,
                                 1 << 16, 1 << 16);
    }
    return ctx;
}

void Scaler::convert(const AVFrame* src, uint8_t* const dst[4], const int dstStride[4], int width, int height,
                     AVPixelFormat format, int flags) {
    const auto srcFmt = static_cast<AVPixelFormat>(src->format);
    // Every property that makeContext reads must be compared here, or a picture with, say, a new
    // colour range would be converted with the old settings.
    if (ctx_.empty() || srcW_ != src->width || srcH_ != src->height || srcFmt_ != srcFmt || dstW_ != width ||
        dstH_ != height || dstFmt_ != format || flags_ != flags || space_ != src->colorspace ||
        range_ != src->color_range) {
        // Clears the band contexts too, as they were made for the old properties; convertBands
        // makes them again when needed.
        ctx_.clear();
        ctx_.push_back(makeContext(src, width, height, format, flags));
        srcW_ = src->width, srcH_ = src->height, srcFmt_ = srcFmt;
        dstW_ = width, dstH_ = height, dstFmt_ = format, flags_ = flags;
        space_ = src->colorspace, range_ = src->color_range;
    }
    // Bands read the whole source through a reference to its buffers; a frame without them goes whole. Only
    // destinations with a chroma row for every row are drawn in bands: swscale draws a band of a destination with
    // halved chroma rows differently from the same rows of the whole picture.
    const int align = static_cast<int>(sws_receive_slice_alignment(ctx_[0].get()));
    // The height limit gives each band room for at least two aligned steps: 4 bands with an
    // alignment of 2 need 16 rows.
    if (bands_ > 1 && !halvesChromaRows(format) && src->buf[0] && height >= 2 * bands_ * align) {
        convertBands(src, dst, dstStride, width, height, format);
        return;
    }
    sws_scale(ctx_[0].get(), src->data, src->linesize, 0, src->height, dst, dstStride);
}

// Expects convert to have set ctx_[0] and flags_ for this picture. Each band has its own context
// because a context holds the state of one conversion and cannot be shared between threads.
void Scaler::convertBands(const AVFrame* src, uint8_t* const dst[4], const int dstStride[4], int width, int height,
                          AVPixelFormat format) {
    while (static_cast<int>(ctx_.size()) < bands_) ctx_.push_back(makeContext(src, width, height, format, flags_));
    // The destination as a frame of borrowed pixels: the scaler takes a reference, which frees nothing.
    FramePtr out = makeFrame();
    out->format = format;
    out->width = width;
    out->height = height;
    for (int i = 0; i < 4; ++i) {
        out->data[i] = dst[i];
        out->linesize[i] = dstStride[i];
    }
    // The scaler wants a reference-counted frame, so the buffer wraps the caller's memory with a
    // free function that does nothing. The caller's pixels must stay valid until all bands are
    // drawn.
    out->buf[0] = av_buffer_create(dst[0], 1, [](void*, uint8_t*) {}, nullptr, 0);
    if (!out->buf[0]) throw MediaError(MediaError::Kind::decodeFailed, "Not enough memory to convert the picture.");
    const int align = static_cast<int>(sws_receive_slice_alignment(ctx_[0].get()));
    // Divides rounding up, then rounds up to the alignment, since a slice must start on an aligned
    // row. For 1080 rows, 4 bands and an alignment of 16, 270 becomes 272, and the last band takes
    // the remaining 264.
    const int rows = ((height + bands_ - 1) / bands_ + align - 1) / align * align;
    std::vector<int> results(static_cast<size_t>(bands_), 0);
    const auto draw = [&](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const int first = i * rows;
            const int count = std::min(height, first + rows) - first;
            // Rounding up can use up the rows early: 257 rows in 8 bands aligned to 16 give 48
            // each, so band 6 would start at 288.
            if (count <= 0) continue;
            SwsContext* c = ctx_[static_cast<size_t>(i)].get();
            int rc = sws_frame_start(c, out.get(), src);
            // Each band gets the whole source, because scaling filters read rows beyond the band's
            // own edges.
            if (rc >= 0) rc = sws_send_slice(c, 0, static_cast<unsigned>(src->height));
            if (rc >= 0) rc = sws_receive_slice(c, static_cast<unsigned>(first), static_cast<unsigned>(count));
            sws_frame_end(c);
            // Each band writes its own slot, so no lock is needed; the codes are checked after the
            // parallel work, where throwing reaches the caller.
            results[static_cast<size_t>(i)] = rc;
        }
    };
    // Created at the first banded picture and kept for later ones.
    if (!pool_) pool_ = std::make_unique<WorkerPool>(bands_ - 1);
    pool_->parallelFor(bands_, bands_, 0, draw);
    for (const int rc : results)
        if (rc < 0) throw MediaError(MediaError::Kind::decodeFailed, "Cannot convert the picture: " + errorText(rc) + ".");
}

}  // namespace dorvik::ff
