/*
 * Passes packets from several encoders to one output; the lock covers the shared packet as well as
 * the write.
 */
#include "platform/media/Muxer.h"

namespace dorvik {

void Muxer::drain(AVCodecContext* enc, AVStream* ost) {
    std::lock_guard lock(mutex_);
    while (true) {
        const int rc = avcodec_receive_packet(enc, packet_.get());
        // The encoder either wants more frames or, after the null frame from `finish`, has nothing
        // left.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
        ff::check(rc, MediaError::Kind::encodeFailed, "Encoding failed");
        packet_->stream_index = ost->index;
        av_packet_rescale_ts(packet_.get(), enc->time_base, ost->time_base);
        // Takes over the packet's data and leaves `packet_` blank for the next round.
        ff::check(av_interleaved_write_frame(output_, packet_.get()), MediaError::Kind::writeFailed,
                  "Cannot write the output");
        wroteAny_ = true;
    }
}

void Muxer::finish(AVCodecContext* enc, AVStream* ost) {
    ff::check(avcodec_send_frame(enc, nullptr), MediaError::Kind::encodeFailed, "Encoding failed");
    drain(enc, ost);
}

}  // namespace dorvik
