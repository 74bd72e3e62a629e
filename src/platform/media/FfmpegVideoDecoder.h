#pragma once
// Private to the media layer: the video decoder on FFmpeg. Decodes one stream forward, seeking only when a
// keyframe lies between the current picture and the target. Interlaced pictures come out deinterlaced.
//
// A seek starts at the last keyframe whose picture is at or before the time, found by reading packets, not by
// trusting where the file's seek lands: a transport stream has no index and is sought by decoding time, so its
// seek lands on whatever packet comes last before the time, and B-frames put a keyframe's decoding time before its
// picture's. The keyframes met are learnt (KeyframeMap), so the next seek nearby goes straight to its keyframe.
#include "platform/media/Deinterlacer.h"
#include "platform/media/KeyframeMap.h"
#include "platform/media/MediaDecoder.h"

#include <atomic>
#include <deque>
#include <optional>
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
    // decoded from it: where decoding forward from that keyframe begins.
    DecodedPicture fromKeyframeBefore(MediaTime time, const StopFlag& stop);
    // The time of the keyframe `fromKeyframeBefore(time)` starts at, without decoding: its picture's when it was
    // met before, else the index's decode time, a picture or two early with B-frames. Invalid when neither knows.
    MediaTime keyframeBefore(MediaTime time) const;
    // Whether the picture starting at stream time `ts` is the first the stream can show: nothing before it can be
    // decoded (a file picked up in mid-stream holds pictures before its first keyframe). False when not known.
    bool isFirstPicture(int64_t ts) const { return keys_.first() == ts; }
    // Counts every picture the codec decodes into `counter` (not owned; null: none), for measurements.
    void countPicturesInto(std::atomic<int64_t>* counter) { counted_ = counter; }

    int64_t start() const { return start_; }
    AVRational timeBase() const { return tb_; }
    // One frame's nominal length from the stream's exact frame rate; invalid when the stream has none.
    MediaTime nominalFrameDuration() const { return nominal_; }

    static int64_t pts(const AVFrame* f) {
        return f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    }

private:
    // What the codec reads: the packets a seek read ahead, then the source's, noting each keyframe met.
    class Reader final : public PacketSource {
    public:
        explicit Reader(FfmpegVideoDecoder& decoder) : decoder_(decoder) {}
        bool read(AVPacket* packet, const StopFlag& stop) override;
        void seek(int64_t ts) override { decoder_.source_->seek(ts); }
        int64_t keyframeBefore(int64_t ts) const override { return decoder_.source_->keyframeBefore(ts); }

    private:
        FfmpegVideoDecoder& decoder_;
    };
    struct Scan;

    DecodedPicture picture(const std::shared_ptr<AVFrame>& frame, const std::shared_ptr<AVFrame>& after) const;
    void maybeSeekForward(int64_t ts, const StopFlag& stop);
    // Leaves the codec to read from the last keyframe whose picture starts at or before `ts`; before the first
    // keyframe, from the first.
    void seek(int64_t ts, const StopFlag& stop);
    Scan scanFrom(int64_t at, int64_t ts, bool fromStart, const StopFlag& stop);
    bool rereadFrom(const KeyframeMap::Keyframe& key, const StopFlag& stop);
    void moveSource(int64_t ts);
    void met(const AVPacket* packet);
    // The distance past which a known keyframe is too far back to read on from, in stream ticks.
    int64_t reach() const;
    bool decodeNext(const StopFlag& stop);

    PacketSource* source_;
    Reader reader_{*this};
    KeyframeMap keys_;
    std::deque<ff::PacketPtr> ahead_;  // read by the last seek and not yet given to the codec
    std::optional<int64_t> lastKey_;   // the picture time of the last keyframe read since the source last moved
    std::atomic<int64_t>* counted_ = nullptr;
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
