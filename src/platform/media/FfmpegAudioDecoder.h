#pragma once
// Private to the media layer: the audio decoder on FFmpeg, resampling with libswresample to the sink's
// format (interleaved samples at its rate and channel count).
#include "platform/media/MediaDecoder.h"

#include <optional>

namespace dorvik {

struct AudioFormat {
    int sampleRate = 48000;
    int channels = 2;
    AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;  // packed S16 or FLT
    int bytesPerFrame() const { return channels * av_get_bytes_per_sample(sampleFormat); }
    int bytesPerSecond() const { return sampleRate * bytesPerFrame(); }
};

class FfmpegAudioDecoder : public AudioDecoder {
public:
    FfmpegAudioDecoder(const AVStream* stream, PacketSource* source, AudioFormat format);

    DecodedAudio next(const StopFlag& stop) override;
    void startAt(MediaTime time) override;
    void setSource(PacketSource* source) override { source_ = source; }
    // Counts times from `ts` (the stream's ticks) instead of the stream's own start: from the picture's start, when
    // the sound plays along with a picture that begins later or earlier.
    void countFrom(int64_t ts) { start_ = ts; }

private:
    // Resamples decoded frames (none: what the resampler still holds) and drops what lies before the start.
    DecodedAudio convert(uint8_t** input, int inputFrames);

    PacketSource* source_;
    AudioFormat format_;
    ff::CodecPtr dec_;
    ff::SwrPtr swr_;
    PacketFeed feed_;
    ff::FramePtr frame_;
    AVRational tb_;
    bool resamplerDrained_ = false;  // the samples the resampler held at the end went out
    int64_t start_ = 0;
    double dropBefore_ = 0;   // seconds; samples before it are not delivered
    std::optional<double> nextTime_;  // where the resampler's output continues, seconds; none before the first frame
};

}  // namespace dorvik
