#pragma once
// Private to the media layer: reads a container's packets from the last keyframe at or before a time.
//
// A backward seek is only as good as the container's index. MPEG transport streams (.MTS, .ts) have none: the
// demuxer searches by timestamps, which every packet carries, and lands on the packet before the time, keyframe
// or not, so the next keyframe can lie after the time. Here the landing is checked: packets are read up to the
// first keyframe, and a keyframe after the time, or the end of the file before any keyframe (a landing inside the
// last group of pictures), means seeking again further back, until one at or before it is found (or the stream's
// start is reached). Such a demuxer also seeks by decoding time, which B-frames put before a keyframe's
// presentation time, so the stream's start is sought well before its first picture. Reading then goes on to the
// time itself, keeping the packets from that keyframe on, so that nothing read while checking is lost.
//
// A demuxer that takes decoding times from an index may give the first packet after a seek its presentation time
// while the next one is stated a picture earlier (MXF with MPEG-2 without B-frames, whose reordering delay it states
// all the same). Decoding times must rise for a writer to take the packets, so a packet read ahead that decodes no
// earlier than the next one is moved to just before it.
#include "platform/media/FFmpeg.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace dorvik {

class KeyframeReader {
public:
    // Reads the file on from where it stands.
    explicit KeyframeReader(AVFormatContext* input) : input_(input) {}
    // Moves to the last keyframe of `stream` at or before `target`, in the stream's own time base and timestamps.
    KeyframeReader(AVFormatContext* input, int stream, int64_t target);
    KeyframeReader(KeyframeReader&&) = default;
    KeyframeReader& operator=(KeyframeReader&&) = default;

    // As av_read_frame: the packets of `stream` from its keyframe on and the other streams' from about a second
    // before the target (sound decoders warm up on what comes before), then the rest of the file.
    int read(AVPacket* packet);

    // What reading up to the target saw of `stream`, in its ticks: where its last picture (or sound packet) that
    // starts at or before the target starts and ends (AV_NOPTS_VALUE where not known), and whether the stream goes
    // on after the target.
    int64_t shownStart() const { return shownStart_; }
    int64_t shownEnd() const { return shownEnd_; }
    bool continuesAfter() const { return continuesAfter_; }
    // Where the keyframe of `stream` it starts from is shown, in its ticks; AV_NOPTS_VALUE where not known.
    int64_t keyframeStart() const { return keyframeStart_; }
    // Where the pictures of `stream` start that it shows at or after the target but that had to be left out, as they
    // come before its first keyframe (a stream cut from a longer one) and cannot be decoded.
    const std::vector<int64_t>& undecodable() const { return undecodable_; }

private:
    enum class Landing { atOrBefore, after };
    Landing readTo(int stream, int64_t target, bool fromStart);
    void orderDecodingTimes(int stream);
    void seekToStart(int stream, int64_t start);

    AVFormatContext* input_;
    std::deque<ff::PacketPtr> ahead_;  // read while checking, handed out first
    int endCode_ = 0;                  // what ended the file while checking; 0 while it goes on
    int64_t shownStart_ = AV_NOPTS_VALUE, shownEnd_ = AV_NOPTS_VALUE;
    int64_t keyframeStart_ = AV_NOPTS_VALUE;
    bool continuesAfter_ = false;
    std::vector<int64_t> undecodable_;
};

}  // namespace dorvik
