#pragma once
// Private to the media layer: one audio track of an export. Decoded sound trimmed to the sample, converted and
// encoded in whole frames, either to AAC as the export's encoding asks or to ALAC, which keeps every decoded
// sample exactly.
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaExportSession.h"
#include "platform/media/Muxer.h"
#include "platform/media/TranscodeWindow.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <memory>

namespace dorvik {

class AudioLane {
public:
    enum class Codec { aac, alac };

    // Adds the track to `oc` for the source's stream `index`. `encoding` sets the AAC's rate, layout and bit
    // rate; ALAC keeps the source's rate and every channel's samples in their order, under the layout ALAC states
    // for that many channels.
    AudioLane(AVFormatContext* ic, AVFormatContext* oc, int index, Codec codec, const TranscodeEncoding& encoding,
              int threads, const TranscodeWindow& window, Muxer& mux);

    // Whether ALAC keeps every decoded sample of the stream exactly: integers of at most 24 bits, in as many channels
    // as it has a layout for (up to 8).
    static bool fitsLossless(const AVStream* stream);

    AVCodecContext* decoder() const { return dec_.get(); }
    bool done() const { return done_; }

    // Takes the samples of a decoded frame that lie in the window.
    void handle(AVFrame* frame);
    // Decodes and encodes what is still held, and writes the track's end.
    void finish(AVFrame* frame);

private:
    struct FifoDeleter {
        void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
    };

    void resample(const uint8_t** in, int count);
    void encodeFromFifo(bool flush);

    const TranscodeWindow& window_;
    Muxer& mux_;
    AVStream* ist_ = nullptr;
    AVStream* ost_ = nullptr;
    ff::CodecPtr dec_, enc_;
    ff::SwrPtr swr_;
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo_;
    int64_t startSample_ = 0, endSample_ = INT64_MAX, nextPts_ = 0;
    bool done_ = false;
};

}  // namespace dorvik
