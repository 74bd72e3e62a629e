#pragma once
// Private to the media layer: the video decoder on FFmpeg. Decodes one stream forward, seeking only when a
// keyframe lies between the current picture and the target. Interlaced pictures come out deinterlaced.
#include "platform/media/Deinterlacer.h"
#include "platform/media/MediaDecoder.h"

#include <utility>

namespace dorvik {

class FfmpegVideoDecoder : public VideoDecoder {
public:
    // `threads` per decoder (0: FFmpeg chooses); frame threads raise throughput but hold back pictures.
    // `sharedPictures` as ff::openDecoder.
    FfmpegVideoDecoder(const AVStream* stream, PacketSource* source, int threads = 0, bool frameThreads = true,
                       bool sharedPictures = false);

    DecodedPicture frameAt(MediaTime time, const StopFlag& stop) override;
    DecodedPicture next(const StopFlag& stop) override;
    void setSource(PacketSource* source) override { source_ = source; }
    void flush() override;

    // The starts (stream ticks) of the pictures before and after the one last returned, decoding the one after
    // when it is not decoded yet: AV_NOPTS_VALUE past the last picture, and for the one before when it was not
    // decoded since the last seek.
    std::pair<int64_t, int64_t> neighbours(const StopFlag& stop);

    // The picture shown at stream time `ts` among those in [lo, hi] (stream ticks); past the last frame the
    // last picture stands. Null when nothing could be decoded.
    DecodedPicture frameWithin(int64_t ts, int64_t lo, int64_t hi, const StopFlag& stop);
    // Seeks to the keyframe before `time` (at the stream's start, the first) and returns the first picture
    // decoded from it: where decoding forward from that keyframe begins. The index's keyframe times are decode
    // times, which B-frames put before the pictures' own; the seek finds the keyframe itself.
    DecodedPicture fromKeyframeBefore(MediaTime time, const StopFlag& stop);
    // The index's time of the keyframe `fromKeyframeBefore(time)` starts at, without decoding: its decode time,
    // a picture or two early with B-frames. Invalid when the index does not know.
    MediaTime keyframeBefore(MediaTime time) const;

    int64_t start() const { return start_; }
    AVRational timeBase() const { return tb_; }
    // One frame's nominal length from the stream's exact frame rate; invalid when the stream has none.
    MediaTime nominalFrameDuration() const { return nominal_; }

    static int64_t pts(const AVFrame* f) {
        return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    }

private:
    DecodedPicture picture(const std::shared_ptr<AVFrame>& frame, const std::shared_ptr<AVFrame>& after) const;
    void maybeSeekForward(int64_t ts);
    void seek(int64_t ts);
    bool decodeNext(const StopFlag& stop);

    PacketSource* source_;
    ff::CodecPtr dec_;
    PacketFeed feed_;
    ff::FramePtr decoded_ = ff::makeFrame();
    Deinterlacer fields_;
    bool fieldsFinished_ = false;  // the deinterlacer gave out what it held at the end of the stream
    std::shared_ptr<AVFrame> cur_, prev_;
    int64_t beforePrev_ = AV_NOPTS_VALUE;  // the start of the picture decoded before prev_
    const AVFrame* lastReturned_ = nullptr;
    AVRational tb_;
    int64_t start_ = 0;
    MediaTime nominal_ = MediaTime::invalid();
    bool sawAny_ = false;
};

}  // namespace dorvik
