#pragma once
// Private to the media layer: moves what an export's encoders have ready into the output file. The video's encoder
// drains from a thread of its own, so writes take turns.
#include "platform/media/FFmpeg.h"

#include <mutex>

namespace dorvik {

class Muxer {
public:
    // `wroteAny` turns true with the first packet written.
    Muxer(AVFormatContext* output, bool& wroteAny) : output_(output), wroteAny_(wroteAny) {}

    // Writes every packet the encoder has ready.
    void drain(AVCodecContext* enc, AVStream* ost);
    // Sends the encoder's end and writes what it still holds.
    void finish(AVCodecContext* enc, AVStream* ost);

private:
    std::mutex mutex_;
    AVFormatContext* output_;
    bool& wroteAny_;
    ff::PacketPtr packet_ = ff::makePacket();
};

}  // namespace dorvik
