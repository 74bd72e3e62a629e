#include "platform/media/KeyframeReader.h"

#include <algorithm>
#include <utility>

namespace dorvik {

namespace {

int64_t shownAt(const AVPacket* p) { return p->pts != AV_NOPTS_VALUE ? p->pts : p->dts; }
int64_t decodedAt(const AVPacket* p) { return p->dts != AV_NOPTS_VALUE ? p->dts : p->pts; }

}  // namespace

KeyframeReader::KeyframeReader(AVFormatContext* input, int stream, int64_t target) : input_(input) {
    const AVStream* st = input->streams[stream];
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    // Each landing past the keyframe doubles the way back: one second, then three, seven, …
    int64_t back = std::max<int64_t>(1, av_rescale_q(1, AVRational{1, 1}, st->time_base));
    int64_t seekAt = target;
    while (true) {
        const bool fromStart = seekAt <= start;
        if (fromStart) {
            seekToStart(stream, start);
        } else if (av_seek_frame(input, stream, seekAt, AVSEEK_FLAG_BACKWARD) < 0) {
            seekAt = start;
            continue;
        }
        if (readTo(stream, target, fromStart) == Landing::atOrBefore) return;
        seekAt -= back;
        back *= 2;
    }
}

void KeyframeReader::seekToStart(int stream, int64_t start) {
    // A second before the first picture is before the first keyframe's decoding time too, B-frames or not: a seek by
    // decoding time lands on the stream's first packet.
    const int64_t lead = av_rescale_q(1, AVRational{1, 1}, input_->streams[stream]->time_base);
    if (av_seek_frame(input_, stream, start - lead, AVSEEK_FLAG_BACKWARD) >= 0) return;
    if (av_seek_frame(input_, stream, start, AVSEEK_FLAG_BACKWARD) >= 0) return;
    av_seek_frame(input_, -1, 0, AVSEEK_FLAG_BYTE);
}

KeyframeReader::Landing KeyframeReader::readTo(int stream, int64_t target, bool fromStart) {
    ahead_.clear();
    endCode_ = 0;
    shownStart_ = shownEnd_ = keyframeStart_ = AV_NOPTS_VALUE;
    continuesAfter_ = false;
    undecodable_.clear();
    const AVStream* st = input_->streams[stream];
    const bool pictures = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    const int64_t warmUp = av_rescale_q(1, AVRational{1, 1}, st->time_base);
    bool keyed = false;  // the keyframe to start from was read
    ff::PacketPtr packet = ff::makePacket();
    while (true) {
        if (const int rc = av_read_frame(input_, packet.get()); rc < 0) {
            endCode_ = rc;
            // The file ended before a keyframe: the landing lay in the last group of pictures, after its keyframe.
            if (!keyed && !fromStart && rc == AVERROR_EOF) return Landing::after;
            orderDecodingTimes(stream);
            return Landing::atOrBefore;
        }
        if (packet->stream_index != stream) {
            // The sound to keep begins a little before the target.
            const AVRational tb = input_->streams[packet->stream_index]->time_base;
            const int64_t at = shownAt(packet.get());
            if (at != AV_NOPTS_VALUE && av_compare_ts(at + packet->duration, tb, target - warmUp, st->time_base) < 0) {
                av_packet_unref(packet.get());
                continue;
            }
            ahead_.push_back(std::exchange(packet, ff::makePacket()));
            continue;
        }
        const int64_t shown = shownAt(packet.get());
        const bool key = !pictures || (packet->flags & AV_PKT_FLAG_KEY);
        if (key && shown != AV_NOPTS_VALUE && shown <= target) {
            // A keyframe at or before the target: start from it rather than from any earlier one.
            keyed = true;
            keyframeStart_ = shown;
            std::erase_if(ahead_, [stream](const ff::PacketPtr& p) { return p->stream_index == stream; });
        } else if (key && !keyed) {
            // The first keyframe after the landing lies past the target: the landing was too late, unless the
            // stream begins there.
            if (!fromStart && shown != AV_NOPTS_VALUE) return Landing::after;
            keyed = true;
            keyframeStart_ = shown;
        }
        if (!keyed) {
            // Cannot be decoded without the keyframe before it; at the stream's start there is none.
            if (fromStart && shown != AV_NOPTS_VALUE && shown >= target) undecodable_.push_back(shown);
            av_packet_unref(packet.get());
            continue;
        }
        if (shown != AV_NOPTS_VALUE) {
            if (shown > target) {
                continuesAfter_ = true;
            } else if (shownStart_ == AV_NOPTS_VALUE || shown > shownStart_) {
                shownStart_ = shown;
                shownEnd_ = packet->duration > 0 ? shown + packet->duration : AV_NOPTS_VALUE;
            }
        }
        const int64_t decoded = decodedAt(packet.get());
        ahead_.push_back(std::exchange(packet, ff::makePacket()));
        // Decoding order has passed the target: no later packet is shown at or before it.
        if (decoded != AV_NOPTS_VALUE && decoded > target) {
            continuesAfter_ = true;
            orderDecodingTimes(stream);
            return Landing::atOrBefore;
        }
    }
}

void KeyframeReader::orderDecodingTimes(int stream) {
    int64_t next = AV_NOPTS_VALUE;
    for (auto it = ahead_.rbegin(); it != ahead_.rend(); ++it) {
        AVPacket* p = it->get();
        if (p->stream_index != stream || p->dts == AV_NOPTS_VALUE) continue;
        if (next != AV_NOPTS_VALUE && p->dts >= next) p->dts = next - 1;
        next = p->dts;
    }
}

int KeyframeReader::read(AVPacket* packet) {
    if (!ahead_.empty()) {
        av_packet_move_ref(packet, ahead_.front().get());
        ahead_.pop_front();
        return 0;
    }
    if (endCode_ != 0) return endCode_;
    return av_read_frame(input_, packet);
}

}  // namespace dorvik
