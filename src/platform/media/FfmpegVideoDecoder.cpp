#include "platform/media/FfmpegVideoDecoder.h"

#include "platform/media/ShownFrame.h"

namespace dorvik {

namespace {

std::shared_ptr<AVFrame> shareFrame(ff::FramePtr frame) { return {frame.release(), ff::FrameDeleter()}; }

// The packets a seek holds to hand the codec at once; past this it finds its keyframe again instead (a long group
// of pictures of 4K).
constexpr size_t kAheadBytes = size_t{64} << 20;
// How far past the time a seek from the file's start reads for the stream's first keyframe before it gives up on
// keyframes and decodes what there is.
constexpr int kFirstKeyframePackets = 4096;

int64_t decodingTime(const AVPacket* p) { return p->dts != AV_NOPTS_VALUE ? p->dts : p->pts; }
int64_t pictureTime(const AVPacket* p) { return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts; }
bool isKeyframe(const AVPacket* p) { return (p->flags & AV_PKT_FLAG_KEY) && pictureTime(p) != AV_NOPTS_VALUE; }

}  // namespace

struct FfmpegVideoDecoder::Scan {
    std::optional<KeyframeMap::Keyframe> key;  // where the codec reads from; none found
    std::optional<int64_t> landed;             // the decoding time of the first packet read
    bool overflowed = false;                   // the packets from the key on did not all fit
};

FfmpegVideoDecoder::FfmpegVideoDecoder(const AVStream* stream, PacketSource* source, int threads, bool frameThreads,
                                       bool sharedPictures)
    : source_(source),
      dec_(ff::openDecoder(stream, threads, frameThreads, sharedPictures)),
      fields_(stream, threads),
      tb_(stream->time_base) {
    start_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
    // The exact rational rate: 30000/1001 gives frames of 1001/30000 s, not a rounded 1/29 or 1/30.
    if (rate.num > 0 && rate.den > 0) nominal_ = MediaTime(rate.den, rate.num);
}

DecodedPicture FfmpegVideoDecoder::picture(const std::shared_ptr<AVFrame>& frame,
                                           const std::shared_ptr<AVFrame>& after) const {
    if (!frame) return {};
    const int64_t p = pts(frame.get());
    DecodedPicture out{frame, ff::toMediaTime(p - start_, tb_), nominal_};
    if (after && pts(after.get()) > p) out.duration = ff::toMediaTime(pts(after.get()) - p, tb_);
    else if (!nominal_.isValid() && frame->pkt_duration > 0) out.duration = ff::toMediaTime(frame->pkt_duration, tb_);
    return out;
}

DecodedPicture FfmpegVideoDecoder::frameAt(MediaTime time, const StopFlag& stop) {
    const int64_t ts = start_ + shown_frame::tick(time, tb_);
    return frameWithin(ts, ts, ts, stop);
}

std::pair<int64_t, int64_t> FfmpegVideoDecoder::neighbours(const StopFlag& stop) {
    if (!lastReturned_) return {AV_NOPTS_VALUE, AV_NOPTS_VALUE};
    if (lastReturned_ == prev_.get()) return {beforePrev_, cur_ ? pts(cur_.get()) : AV_NOPTS_VALUE};
    const int64_t before = prev_ ? pts(prev_.get()) : AV_NOPTS_VALUE;
    // The one returned becomes prev_, which next() and frameWithin() know how to go on from.
    if (!decodeNext(stop)) return {before, AV_NOPTS_VALUE};
    return {before, pts(cur_.get())};
}

DecodedPicture FfmpegVideoDecoder::frameWithin(int64_t ts, int64_t lo, int64_t hi, const StopFlag& stop) {
    const auto give = [&](const std::shared_ptr<AVFrame>& f) {
        lastReturned_ = f.get();
        return picture(f, f == prev_ ? cur_ : nullptr);
    };
    if (!cur_ || pts(cur_.get()) > hi) {
        if (cur_ && prev_ && pts(prev_.get()) <= ts) return give(prev_);  // sparse frames: the one showing at ts
        if (cur_) seek(ts, stop);  // behind us: start over from the keyframe before
    }
    if (!cur_ || pts(cur_.get()) < lo) maybeSeekForward(ts, stop);
    while (true) {
        if (cur_) {
            const int64_t p = pts(cur_.get());
            if (p >= lo && p <= hi) return give(cur_);
            if (p > hi) return give(prev_ && pts(prev_.get()) <= ts ? prev_ : cur_);
        }
        if (!decodeNext(stop)) return give(cur_);  // past the last frame: the last picture stands
    }
}

DecodedPicture FfmpegVideoDecoder::fromKeyframeBefore(MediaTime time, const StopFlag& stop) {
    seek(std::max(start_, start_ + ff::fromMediaTime(time, tb_) - 1), stop);
    return next(stop);
}

MediaTime FfmpegVideoDecoder::keyframeBefore(MediaTime time) const {
    const int64_t ts = std::max(start_, start_ + ff::fromMediaTime(time, tb_) - 1);
    bool sure = false;
    const std::optional<KeyframeMap::Keyframe> met = keys_.before(ts, &sure);
    int64_t key = source_->keyframeBefore(ts);
    if (met && (sure || key == AV_NOPTS_VALUE || met->dts >= key)) key = met->pts;
    return key == AV_NOPTS_VALUE ? MediaTime::invalid() : ff::toMediaTime(std::max(start_, key) - start_, tb_);
}

DecodedPicture FfmpegVideoDecoder::next(const StopFlag& stop) {
    if (prev_ && lastReturned_ == prev_.get() && cur_) {
        lastReturned_ = cur_.get();
        return picture(cur_, nullptr);
    }
    if (!decodeNext(stop)) return {};
    lastReturned_ = cur_.get();
    return picture(cur_, nullptr);
}

void FfmpegVideoDecoder::flush() {
    ahead_.clear();
    lastKey_.reset();
    avcodec_flush_buffers(dec_.get());
    fields_.reset();
    fieldsFinished_ = false;
    cur_.reset();
    prev_.reset();
    beforePrev_ = AV_NOPTS_VALUE;
    lastReturned_ = nullptr;
    feed_.reset();
    sawAny_ = false;  // the source's position is unknown: the next frameAt seeks
}

void FfmpegVideoDecoder::maybeSeekForward(int64_t ts, const StopFlag& stop) {
    if (!sawAny_) {
        seek(ts, stop);
        return;
    }
    if (!cur_) return;  // just sought: decode on
    const int64_t now = pts(cur_.get());
    bool sure = false;
    const std::optional<KeyframeMap::Keyframe> met = keys_.before(ts, &sure);
    if (met && met->pts > now) {
        seek(ts, stop);  // a keyframe lies between: start from it
        return;
    }
    if (met && sure) return;  // the keyframe for `ts` is behind the current picture: decode on
    const int64_t indexed = source_->keyframeBefore(ts);
    if (indexed != AV_NOPTS_VALUE) {
        if (indexed > now) seek(ts, stop);
        return;
    }
    // No index to ask (a transport stream): a target this far on is sooner reached from its own keyframe.
    if (ts - now > reach()) seek(ts, stop);
}

int64_t FfmpegVideoDecoder::reach() const {
    return std::max(2 * keys_.longestGroup(), av_rescale_q(2, AVRational{1, 1}, tb_));
}

void FfmpegVideoDecoder::moveSource(int64_t ts) {
    source_->seek(ts);
    lastKey_.reset();
}

void FfmpegVideoDecoder::met(const AVPacket* packet) {
    if (!isKeyframe(packet)) return;
    const int64_t at = pictureTime(packet);
    const int64_t dts = decodingTime(packet);
    keys_.note({at, dts}, lastKey_);
    lastKey_ = at;
}

FfmpegVideoDecoder::Scan FfmpegVideoDecoder::scanFrom(int64_t at, int64_t ts, bool fromStart, const StopFlag& stop) {
    // Reads from where the file's seek to `at` lands up to the first packet decoded after `ts` (every picture
    // shown at or before `ts` is decoded by then), keeping the packets from the last keyframe whose picture starts
    // at or before `ts`. From the file's start, the first keyframe serves whatever its picture's time.
    moveSource(at);
    ahead_.clear();
    Scan scan;
    size_t bytes = 0;
    int pastTime = 0;
    ff::PacketPtr packet = ff::makePacket();
    while (source_->read(packet.get(), stop)) {
        const int64_t dts = decodingTime(packet.get());
        if (!scan.landed && dts != AV_NOPTS_VALUE) scan.landed = dts;
        if (isKeyframe(packet.get())) {
            const int64_t shows = pictureTime(packet.get());
            if (fromStart && !keys_.first() && !lastKey_) keys_.noteFirst(shows);
            met(packet.get());
            if (shows <= ts || (fromStart && !scan.key)) {
                scan.key = KeyframeMap::Keyframe{shows, dts};
                ahead_.clear();
                bytes = 0;
                scan.overflowed = false;
            }
        }
        const bool past = dts != AV_NOPTS_VALUE && dts > ts;
        if (scan.key && !scan.overflowed) {
            bytes += static_cast<size_t>(std::max(packet->size, 0));
            ahead_.push_back(std::exchange(packet, ff::makePacket()));
            if (bytes > kAheadBytes) {
                ahead_.clear();
                scan.overflowed = true;
            }
        } else {
            av_packet_unref(packet.get());
        }
        if (past && (scan.key || !fromStart || ++pastTime > kFirstKeyframePackets)) return scan;
    }
    if (lastKey_) keys_.noteEnd(*lastKey_);
    return scan;
}

bool FfmpegVideoDecoder::rereadFrom(const KeyframeMap::Keyframe& key, const StopFlag& stop) {
    // Sought by its own decoding time the keyframe is the last packet at or before it, or close after a packet
    // or two before it.
    moveSource(key.dts);
    ahead_.clear();
    ff::PacketPtr packet = ff::makePacket();
    while (source_->read(packet.get(), stop)) {
        met(packet.get());
        if (isKeyframe(packet.get()) && pictureTime(packet.get()) == key.pts) {
            ahead_.push_back(std::move(packet));
            return true;
        }
        const int64_t dts = decodingTime(packet.get());
        av_packet_unref(packet.get());
        if (dts != AV_NOPTS_VALUE && dts > key.dts) break;
    }
    return false;
}

void FfmpegVideoDecoder::seek(int64_t ts, const StopFlag& stop) {
    flush();
    sawAny_ = true;
    // Start from a keyframe met before when no other can lie between it and `ts`, or it is near; else from the
    // time itself, where an index finds the keyframe and a transport stream lands just before the time.
    bool sure = false;
    std::optional<KeyframeMap::Keyframe> met = keys_.before(ts, &sure);
    int64_t at = met && (sure || ts - met->pts <= reach()) ? met->dts : ts;
    // The file's start: far enough back that every seek lands on the first packet.
    const int64_t origin = start_ - av_rescale_q(60, AVRational{1, 1}, tb_);
    int64_t step = std::max(keys_.longestGroup(), av_rescale_q(1, AVRational{1, 1}, tb_));
    while (true) {
        const bool fromStart = at <= origin;
        const Scan scan = scanFrom(fromStart ? origin : at, ts, fromStart, stop);
        if (scan.key) {
            // Not met again where its decoding time leads: the codec drops what comes before it.
            if (scan.overflowed && !rereadFrom(*scan.key, stop)) moveSource(scan.key->dts);
            return;
        }
        if (fromStart) break;
        // Landed after the keyframe: back to the one met before, else a step further back each time.
        met = keys_.before(ts, &sure);
        const int64_t landed = scan.landed ? std::min(at, *scan.landed) : at;
        at = met && met->dts < landed ? met->dts : landed - step;
        step *= 2;
    }
    // No keyframe to be found: decode what the file holds from its start.
    moveSource(origin);
    ahead_.clear();
}

bool FfmpegVideoDecoder::Reader::read(AVPacket* packet, const StopFlag& stop) {
    FfmpegVideoDecoder& d = decoder_;
    if (!d.ahead_.empty()) {
        av_packet_move_ref(packet, d.ahead_.front().get());
        d.ahead_.pop_front();
        return true;
    }
    if (!d.source_->read(packet, stop)) {
        if (d.lastKey_) d.keys_.noteEnd(*d.lastKey_);
        return false;
    }
    d.met(packet);
    return true;
}

bool FfmpegVideoDecoder::decodeNext(const StopFlag& stop) {
    while (true) {
        stop.throwIfStopRequested();
        if (ff::FramePtr frame = fields_.take()) {
            sawAny_ = true;
            beforePrev_ = prev_ ? pts(prev_.get()) : AV_NOPTS_VALUE;
            prev_ = std::move(cur_);
            cur_ = shareFrame(std::move(frame));
            return true;
        }
        if (fieldsFinished_) return false;
        const int rc = avcodec_receive_frame(dec_.get(), decoded_.get());
        if (rc == 0) {
            if (counted_) counted_->fetch_add(1, std::memory_order_relaxed);
            fields_.push(decoded_.get());
            av_frame_unref(decoded_.get());
        } else if (!feed_.refill(rc, dec_.get(), reader_, stop)) {
            fields_.finish();
            fieldsFinished_ = true;
        }
    }
}

}  // namespace dorvik
