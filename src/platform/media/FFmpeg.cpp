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

InputPtr openInput(const std::filesystem::path& path, const std::atomic<bool>* interrupt) {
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
    InputPtr input(raw);
    rc = avformat_find_stream_info(input.get(), nullptr);
    if (rc < 0) throw MediaError(MediaError::Kind::cannotOpen, "Cannot open " + name + ": " + errorText(rc) + ".");
    return input;
}

CodecPtr openDecoder(const AVStream* stream, int threads) {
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

}  // namespace dorvik::ff
