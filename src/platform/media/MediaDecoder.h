#pragma once
// Private to the media layer: the narrow decoder interface of the player and the frame grabber. Decoders
// hand out whole decoded frames at exact stream times; they neither scale nor convert colour, and they read
// their compressed packets from a PacketSource, so the same decoder works on the file directly (a seek, a
// grab) or behind the player's demux thread.
#include "platform/base/StopFlag.h"
#include "platform/media/FFmpeg.h"
#include "platform/media/MediaTime.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace dorvik {

// One stream's compressed packets in file order.
class PacketSource {
public:
    virtual ~PacketSource() = default;
    // Called on the decoder's thread only. Fills `packet` (which the caller unrefs) with the stream's next
    // packet; false at the end of the stream. Throws TaskCancelled when `stop` is raised while it waits.
    virtual bool read(AVPacket* packet, const StopFlag& stop) = 0;
    // Called on the decoder's thread only. Moves to the keyframe at or before `ts` (stream time base); the
    // next read returns packets from there. A source that cannot seek throws MediaError(invalidArgument).
    virtual void seek(int64_t ts) = 0;
    // The index's keyframe at or before `ts`, or AV_NOPTS_VALUE when the index does not know.
    virtual int64_t keyframeBefore(int64_t ts) const = 0;
};

// Feeds a decoder packets from a source whenever it wants more input, and drains it at the end of the stream.
class PacketFeed {
public:
    // `rc` is what avcodec_receive_frame answered other than a frame. Sends the next packet (or the drain
    // request); false when the decoder has nothing more to give. A damaged packet costs its own frames, not
    // the stream; any other decoder error throws MediaError.
    bool refill(int rc, AVCodecContext* decoder, PacketSource& source, const StopFlag& stop) {
        if (rc == AVERROR_EOF || drained_) return false;
        if (rc != AVERROR(EAGAIN)) throw MediaError(MediaError::Kind::decodeFailed, "Decoding failed: " + ff::errorText(rc) + ".");
        if (eof_) {
            avcodec_send_packet(decoder, nullptr);
            drained_ = true;
        } else if (!source.read(packet_.get(), stop)) {
            eof_ = true;
        } else {
            (void)avcodec_send_packet(decoder, packet_.get());
            av_packet_unref(packet_.get());
        }
        return true;
    }
    // After a flush of the decoder.
    void reset() { eof_ = drained_ = false; }

private:
    ff::PacketPtr packet_ = ff::makePacket();
    bool eof_ = false, drained_ = false;
};

// A decoded picture and its span, shared between the decode thread, the render side and the paused view.
struct DecodedPicture {
    std::shared_ptr<const AVFrame> frame;
    MediaTime time;      // presentation time from the stream's start
    MediaTime duration;  // until the next frame; the nominal frame length when unknown
};

// A chunk of decoded audio in the output format (interleaved), starting at `time`.
struct DecodedAudio {
    std::vector<uint8_t> bytes;
    MediaTime time;
    int frames = 0;  // samples per channel
};

class VideoDecoder {
public:
    virtual ~VideoDecoder() = default;
    // One thread at a time. The frame whose span holds `time` (time from the stream's start): decodes
    // forward from the current position when no keyframe lies between, else seeks to the keyframe before and
    // decodes forward. Past the last frame the last frame stands; an empty picture (null `frame`) when the
    // stream has no decodable frame. The frame is shared and never changed afterwards. Throws TaskCancelled.
    virtual DecodedPicture frameAt(MediaTime time, const StopFlag& stop) = 0;
    // One thread at a time. The frame after the last one returned, in presentation order; an empty picture
    // past the last frame. Throws TaskCancelled.
    virtual DecodedPicture next(const StopFlag& stop) = 0;
    // Reads packets from `source` from now on (not owned; it must outlive its use). Buffered pictures stay.
    virtual void setSource(PacketSource* source) = 0;
    // Forgets everything buffered (after the source moved elsewhere).
    virtual void flush() = 0;
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    // One thread at a time. The next chunk, resampled to the output format, with samples before the last
    // `startAt` dropped; an empty chunk (frames == 0) at the end of the stream. Throws TaskCancelled.
    virtual DecodedAudio next(const StopFlag& stop) = 0;
    // Drops buffered audio and every sample before `time` from now on.
    virtual void startAt(MediaTime time) = 0;
    virtual void setSource(PacketSource* source) = 0;
};

}  // namespace dorvik
