#include "platform/media/FfmpegVideoDecoder.h"

#include "platform/media/ShownFrame.h"

namespace dorvik {

namespace {
std::shared_ptr<AVFrame> shareFrame(ff::FramePtr frame) { return {frame.release(), ff::FrameDeleter()}; }
}  // namespace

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
        if (cur_) seek(ts);  // behind us: start over from the keyframe before
    }
    if (!cur_ || pts(cur_.get()) < lo) maybeSeekForward(ts);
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
    seek(std::max(start_, start_ + ff::fromMediaTime(time, tb_) - 1));
    return next(stop);
}

MediaTime FfmpegVideoDecoder::keyframeBefore(MediaTime time) const {
    const int64_t key = source_->keyframeBefore(std::max(start_, start_ + ff::fromMediaTime(time, tb_) - 1));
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

void FfmpegVideoDecoder::maybeSeekForward(int64_t ts) {
    if (!sawAny_) {
        seek(ts);
        return;
    }
    if (!cur_) return;  // just sought: decode on
    const int64_t key = source_->keyframeBefore(ts);
    if (key != AV_NOPTS_VALUE && key > pts(cur_.get())) seek(ts);
}

void FfmpegVideoDecoder::seek(int64_t ts) {
    source_->seek(ts);
    flush();
    sawAny_ = true;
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
            fields_.push(decoded_.get());
            av_frame_unref(decoded_.get());
        } else if (!feed_.refill(rc, dec_.get(), *source_, stop)) {
            fields_.finish();
            fieldsFinished_ = true;
        }
    }
}

}  // namespace dorvik
