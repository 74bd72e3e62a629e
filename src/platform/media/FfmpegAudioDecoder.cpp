/*
 * Turns one stream's packets into interleaved sound in the sink's format, each block stamped with
 * its time. Decoded frames go through the resampler, and the running clock nextTime_ counts the
 * samples that come out, with stream timestamps only starting or correcting it. After the source
 * has moved, startAt must run before next, as it clears the codec, resampler and clock together.
 */
#include "platform/media/FfmpegAudioDecoder.h"

#include <algorithm>
#include <cmath>

namespace dorvik {

FfmpegAudioDecoder::FfmpegAudioDecoder(const AVStream* stream, PacketSource* source, AudioFormat format)
    : source_(source), format_(format), dec_(ff::openDecoder(stream, 1, false)),
      frame_(ff::makeFrame()), tb_(stream->time_base) {
    start_ = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    AVChannelLayout out;
    av_channel_layout_default(&out, format.channels);
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &out, format.sampleFormat, format.sampleRate, &dec_->ch_layout,
                                       dec_->sample_fmt, dec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    // Owned before the check below, so a failed setup still frees the context when the constructor
    // throws.
    swr_.reset(raw);
    if (rc < 0 || swr_init(swr_.get()) < 0)
        throw MediaError(MediaError::Kind::decodeFailed, "Cannot convert the sound of this file.");
}

void FfmpegAudioDecoder::startAt(MediaTime time) {
    avcodec_flush_buffers(dec_.get());
    swr_init(swr_.get());  // drops what the resampler holds
    dropBefore_ = time.seconds();
    nextTime_.reset();
    feed_.reset();
    resamplerDrained_ = false;
}

DecodedAudio FfmpegAudioDecoder::next(const StopFlag& stop) {
    while (true) {
        stop.throwIfStopRequested();
        const int rc = avcodec_receive_frame(dec_.get(), frame_.get());
        if (rc == 0) {
            const int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
            // Sound recorded before the picture lies before zero.
            if (pts != AV_NOPTS_VALUE && (!nextTime_ || std::abs(ff::toMediaTime(pts - start_, tb_).seconds() - *nextTime_) > 0.1))
                nextTime_ = ff::toMediaTime(pts - start_, tb_).seconds();  // first frame, or a gap in the stream
            if (!nextTime_) nextTime_ = 0;
            DecodedAudio out = convert(frame_->extended_data, frame_->nb_samples);
            av_frame_unref(frame_.get());
            if (out.frames > 0) return out;
            continue;
        }
        if (feed_.refill(rc, dec_.get(), *source_, stop)) continue;
        // At the end the resampler still holds the tail of its filter; without it the last samples go missing.
        if (resamplerDrained_ || !nextTime_) return {};
        // Set before draining, so the call after the tail returns empty; startAt clears it.
        resamplerDrained_ = true;
        return convert(nullptr, 0);
    }
}

DecodedAudio FfmpegAudioDecoder::convert(uint8_t** input, int inputFrames) {
    // An upper bound that includes samples the resampler still holds; the buffer is cut to the
    // real count afterwards.
    const int capacity = swr_get_out_samples(swr_.get(), inputFrames);
    DecodedAudio out;
    out.bytes.resize(static_cast<size_t>(std::max(capacity, 0)) * format_.bytesPerFrame());
    uint8_t* dst = out.bytes.data();
    const int got = swr_convert(swr_.get(), &dst, capacity, const_cast<const uint8_t**>(input), inputFrames);
    if (got <= 0) return {};
    out.bytes.resize(static_cast<size_t>(got) * format_.bytesPerFrame());
    double t = nextTime_.value_or(0);
    // Advances by all samples produced, even those dropped below, so the following block's time
    // stays right.
    nextTime_ = t + static_cast<double>(got) / format_.sampleRate;
    int skip = 0;
    // With dropBefore_ 1.0, t 0.99 and 1024 samples at 48000 Hz, 480 are skipped and 544 go out,
    // stamped 1.0.
    if (t < dropBefore_) skip = std::min(got, static_cast<int>(std::lround((dropBefore_ - t) * format_.sampleRate)));
    if (skip >= got) return {};
    if (skip > 0) {
        out.bytes.erase(out.bytes.begin(), out.bytes.begin() + static_cast<ptrdiff_t>(skip) * format_.bytesPerFrame());
        t += static_cast<double>(skip) / format_.sampleRate;
    }
    out.frames = got - skip;
    out.time = MediaTime::fromSeconds(t, format_.sampleRate);
    return out;
}

}  // namespace dorvik
