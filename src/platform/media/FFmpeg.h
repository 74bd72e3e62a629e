#pragma once
// Private to the media layer: FFmpeg headers, owning handles and error texts.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/media/MediaAsset.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dorvik {
class WorkerPool;
}

namespace dorvik::ff {

struct InputDeleter {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext* s) const { swr_free(&s); }
};
using InputPtr = std::unique_ptr<AVFormatContext, InputDeleter>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

inline FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
inline PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

// FFmpeg's own text for an error code.
std::string errorText(int code);

// Opens a container and reads its stream parameters; throws MediaError(cannotOpen) with the file's name.
// `interrupt` (optional) aborts blocking reads when it becomes true.
InputPtr openInput(const std::filesystem::path& path, const std::atomic<bool>* interrupt = nullptr);
// As openInput, but reads only the container's header: no packets are decoded, so stream parameters the header
// does not state stay unknown, and a container without a header (AVFMTCTX_NOHEADER) may list no streams yet.
InputPtr openInputHeader(const std::filesystem::path& path, const std::atomic<bool>* interrupt = nullptr);

// Opens a decoder for a stream; 0 threads lets FFmpeg choose. Frame threads raise throughput but hold back
// the first pictures, so short grabs use slice threads only. `sharedPictures`: the pictures come from
// PictureMemory, for decoders opened one after another in quick succession.
CodecPtr openDecoder(const AVStream* stream, int threads = 0, bool frameThreads = true, bool sharedPictures = false);

// How the stream asks its pictures to be shown (its display matrix); the identity when it says nothing.
AffineTransform displayTransform(const AVStream* stream);

// Whether the stream is an audio or video track (cover art and thumbnails are not).
bool isMediaTrack(const AVStream* stream);

// Throws MediaError(kind) "<what>: <FFmpeg's text>." when `rc` is an error code.
void check(int rc, MediaError::Kind kind, const std::string& what);

// Which side data an output stream carries over: all of it when copied unchanged; only the display matrix when
// re-encoded, as its coding side data no longer applies; none when the picture was turned as it was drawn.
enum class SideData { all, rotation, none };
// Stream metadata (language, handler), side data and whether the stream is the default of its kind. A stream's
// own timecode tag stays behind: the output's timecode is its container's (timecode::carryOver).
void copyStreamInfo(const AVStream* in, AVStream* out, SideData keep);

// Hands a packet to a decoder (null: the end of its stream) and every picture or sound it then has to `handle`.
template <typename Handle>
void decodePacket(AVCodecContext* dec, const AVPacket* packet, AVFrame* frame, const Handle& handle) {
    // A damaged packet costs its own pictures or samples, not the export.
    const int sent = avcodec_send_packet(dec, packet);
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF)
        check(sent, MediaError::Kind::decodeFailed, "Decoding failed");
    while (true) {
        const int rc = avcodec_receive_frame(dec, frame);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        check(rc, MediaError::Kind::decodeFailed, "Decoding failed");
        handle(frame);
        av_frame_unref(frame);
    }
}

// The swscale colour matrix (SWS_CS_*) a picture of `height` rows stored in `space` is converted with:
// unspecified spaces are BT.709 from 720 rows on and BT.601 below.
int colourMatrix(AVColorSpace space, int height);

// Converts pictures between sizes and pixel formats with the source's colour matrix and range,
// reusing its scaler while the formats stay the same.
class Scaler {
public:
    // `accurate` rounds exactly and keeps the chroma at full width around RGB (stills, exports); off,
    // conversions take swscale's fast paths (playback). `bands` above 1 converts that many horizontal bands of
    // each picture at once, each on a thread of its own: a conversion of a large picture takes tens of
    // milliseconds on one core. Each band is drawn exactly as the whole picture would draw it. Conversions into
    // YUV with halved chroma rows (4:2:0) go whole.
    explicit Scaler(bool accurate = true, int bands = 1);
    ~Scaler();
    Scaler(Scaler&&) noexcept;
    Scaler& operator=(Scaler&&) noexcept;

    // Scales `src` into planes of `width` × `height` in `format`.
    void convert(const AVFrame* src, uint8_t* const dst[4], const int dstStride[4], int width, int height,
                 AVPixelFormat format, int flags = SWS_BICUBIC);
    // Scales `src` into an allocated frame (its format and size decide the conversion).
    void convert(const AVFrame* src, AVFrame* dst, int flags = SWS_BICUBIC) {
        convert(src, dst->data, dst->linesize, dst->width, dst->height, static_cast<AVPixelFormat>(dst->format), flags);
    }

private:
    SwsPtr makeContext(const AVFrame* src, int width, int height, AVPixelFormat format, int flags) const;
    void convertBands(const AVFrame* src, uint8_t* const dst[4], const int dstStride[4], int width, int height,
                      AVPixelFormat format);

    bool accurate_;
    int bands_;
    std::vector<SwsPtr> ctx_;  // one per band
    std::unique_ptr<WorkerPool> pool_;  // the bands' threads, once a picture was drawn in bands
    int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0, flags_ = 0;
    AVPixelFormat srcFmt_ = AV_PIX_FMT_NONE, dstFmt_ = AV_PIX_FMT_NONE;
    AVColorSpace space_ = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range_ = AVCOL_RANGE_UNSPECIFIED;
};

inline MediaTime toMediaTime(int64_t ts, AVRational tb) {
    if (ts == AV_NOPTS_VALUE || tb.den <= 0) return MediaTime::invalid();
    if (tb.num == 1 && tb.den <= INT32_MAX) return {ts, static_cast<int32_t>(tb.den)};
    return {av_rescale_q(ts, tb, AVRational{1, 90000}), 90000};
}
inline int64_t fromMediaTime(const MediaTime& t, AVRational tb) {
    return av_rescale_q_rnd(t.value, AVRational{1, t.timescale}, tb,
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

}  // namespace dorvik::ff
