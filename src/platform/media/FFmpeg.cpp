#include "platform/media/FFmpeg.h"

#include <mutex>

namespace dorvik::ff {

std::string errorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

namespace {
int interruptCallback(void* opaque) {
    return static_cast<const std::atomic<bool>*>(opaque)->load(std::memory_order_relaxed) ? 1 : 0;
}
}  // namespace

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
    if (!std::filesystem::is_regular_file(path, ec)) {
        avformat_free_context(raw);
        throw MediaError(MediaError::Kind::cannotOpen, "Cannot open " + name + ": it is not a file.");
    }
    // The path is a local file: never let a container reference other protocols.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int rc = avformat_open_input(&raw, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0) {
        throw MediaError(MediaError::Kind::cannotOpen,
                         "Cannot open " + name + ": " + (rc == AVERROR_INVALIDDATA ? "not a media file" : errorText(rc)) + ".");
    }
    return InputPtr(raw);
}

InputPtr openInput(const std::filesystem::path& path, const std::atomic<bool>* interrupt) {
    InputPtr input = openInputHeader(path, interrupt);
    const int rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) {
        throw MediaError(MediaError::Kind::cannotOpen,
                         "Cannot open " + path.filename().string() + ": " + errorText(rc) + ".");
    }
    return input;
}

CodecPtr openDecoder(const AVStream* stream, int threads, bool frameThreads) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        throw MediaError(MediaError::Kind::decodeFailed,
                         std::string("No decoder for ") + avcodec_get_name(stream->codecpar->codec_id) + ".");
    }
    CodecPtr ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) {
        throw MediaError(MediaError::Kind::decodeFailed, "Cannot set up the decoder.");
    }
    ctx->pkt_timebase = stream->time_base;
    ctx->thread_count = threads;
    ctx->thread_type = frameThreads ? (FF_THREAD_FRAME | FF_THREAD_SLICE) : FF_THREAD_SLICE;
    const int rc = avcodec_open2(ctx.get(), codec, nullptr);
    if (rc < 0) throw MediaError(MediaError::Kind::decodeFailed, "Cannot open the decoder: " + errorText(rc) + ".");
    return ctx;
}

bool isMediaTrack(const AVStream* stream) {
    const auto type = stream->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_AUDIO) return true;
    if (type != AVMEDIA_TYPE_VIDEO) return false;
    return !(stream->disposition & (AV_DISPOSITION_ATTACHED_PIC | AV_DISPOSITION_TIMED_THUMBNAILS));
}

namespace {
int swsColorspace(AVColorSpace space, int height) {
    if (space == AVCOL_SPC_UNSPECIFIED || space == AVCOL_SPC_RESERVED || space == AVCOL_SPC_RGB)
        return height >= 720 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    return static_cast<int>(space);
}
bool isYuv(AVPixelFormat f) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(f);
    return d && !(d->flags & AV_PIX_FMT_FLAG_RGB) && d->nb_components >= 3;
}
}  // namespace

void Scaler::convert(const AVFrame* src, uint8_t* const dst[4], const int dstStride[4], int width, int height,
                     AVPixelFormat format, int flags) {
    const auto srcFmt = static_cast<AVPixelFormat>(src->format);
    if (!ctx_ || srcW_ != src->width || srcH_ != src->height || srcFmt_ != srcFmt || dstW_ != width ||
        dstH_ != height || dstFmt_ != format || flags_ != flags || space_ != src->colorspace ||
        range_ != src->color_range) {
        // Accurate conversions work the chroma at full width on both sides of the RGB picture: swscale's default
        // RGB output reads its colour from tables that move flat colours by about two code values, and its
        // default RGB input averages pixel pairs before the chroma filter. A graded export then decodes within
        // one code value of the picture that was graded.
        const int precise = accurate_ ? SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP : 0;
        ctx_.reset(sws_getContext(src->width, src->height, srcFmt, width, height, format, flags | precise, nullptr,
                                  nullptr, nullptr));
        if (!ctx_) throw MediaError(MediaError::Kind::decodeFailed, "Cannot convert the picture format.");
        srcW_ = src->width, srcH_ = src->height, srcFmt_ = srcFmt;
        dstW_ = width, dstH_ = height, dstFmt_ = format, flags_ = flags;
        space_ = src->colorspace, range_ = src->color_range;
        const int cs = swsColorspace(src->colorspace, src->height);
        const int srcFull = src->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        const int dstFull = isYuv(format) ? srcFull : 1;
        if (isYuv(srcFmt) || isYuv(format)) {
            sws_setColorspaceDetails(ctx_.get(), sws_getCoefficients(cs), srcFull, sws_getCoefficients(cs), dstFull, 0,
                                     1 << 16, 1 << 16);
        }
    }
    sws_scale(ctx_.get(), src->data, src->linesize, 0, src->height, dst, dstStride);
}

}  // namespace dorvik::ff
