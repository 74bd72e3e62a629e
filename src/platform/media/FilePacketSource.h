#pragma once
// Private to the media layer: one stream's packets read straight from the open file (seeks, grabs,
// backwards playback). Packets of one other stream can be kept for later (the sound read while a seek
// decodes forward, which playback then starts with); the rest are dropped.
#include "platform/media/MediaDecoder.h"

#include <deque>
#include <utility>

namespace dorvik {

class FilePacketSource : public PacketSource {
public:
    FilePacketSource(AVFormatContext* input, int stream) : input_(input), stream_(stream) {}

    // Keeps the packets of `stream` (-1: none) read since the last seek, up to a bound, oldest dropped first.
    void keepPacketsOf(int stream) { kept_ = stream; }
    std::deque<ff::PacketPtr> takeKeptPackets() { return std::exchange(keptPackets_, {}); }

    bool read(AVPacket* packet, const StopFlag& stop) override;
    void seek(int64_t ts) override;
    int64_t keyframeBefore(int64_t ts) const override;

    // What the read that ended the stream answered: AVERROR_EOF at its true end, another error when reading
    // failed before it; 0 while the stream goes on. Readers that must not take a short stream for a whole one
    // tell the two apart here.
    int endCode() const { return endCode_; }

private:
    AVFormatContext* input_;
    int stream_;
    int kept_ = -1;
    int endCode_ = 0;
    std::deque<ff::PacketPtr> keptPackets_;
};

}  // namespace dorvik
