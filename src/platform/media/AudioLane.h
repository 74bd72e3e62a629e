#pragma once
// Private to the media layer: one audio track of an export. Decoded sound trimmed to the sample, converted and
// encoded in whole frames, either to AAC as the export's encoding asks or to ALAC, which keeps every decoded
// sample exactly.
//
// Either states a layout that keeps every channel on its own speaker (ChannelPlacement), its channels put in that
// layout's order. ALAC states one layout for each count: a sound it has none for is not taken (fitsLossless). AAC
// states more; a sound that none of them places is mixed to 5.1 (7.1 above six channels, stereo for two), and the
// lane says so (mixedFrom()).
#include "platform/media/ChannelPlacement.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaExportSession.h"
#include "platform/media/Muxer.h"
#include "platform/media/TranscodeWindow.h"

extern "C" {
#include <libavutil/audio_fifo.h>
}

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dorvik {

class AudioLane {
public:
    enum class Codec { aac, alac };

    // Adds the track to `oc` for the source's stream `index`. `encoding` sets the AAC's rate, layout and bit
    // rate; ALAC keeps the source's rate and every channel's samples, each on its own speaker.
    AudioLane(AVFormatContext* ic, AVFormatContext* oc, int index, Codec codec, const TranscodeEncoding& encoding,
              int threads, const TranscodeWindow& window, Muxer& mux);

    // Whether ALAC keeps every decoded sample of the stream exactly, each channel on its own speaker: integers of at
    // most 24 bits, in a layout ALAC states (one for each count up to 8).
    static bool fitsLossless(const AVStream* stream);

    // The source's layout and the one it was mixed to where AAC states none that keeps its channels' places
    // ("hexagonal", "5.1"); empty otherwise.
    const std::pair<std::string, std::string>& mixedFrom() const { return mixed_; }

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
    std::vector<int> from_;  // the converted channel each encoded channel carries; empty: in their order
    std::pair<std::string, std::string> mixed_;
    int64_t startSample_ = 0, endSample_ = INT64_MAX, nextPts_ = 0;
    bool done_ = false;
};

}  // namespace dorvik
