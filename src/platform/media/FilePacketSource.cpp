#include "platform/media/FilePacketSource.h"

namespace dorvik {

namespace {
// About ten seconds of AAC: more than any interleaving puts between the keyframe and the frame sought.
constexpr size_t kKeptPackets = 512;
}  // namespace

bool FilePacketSource::read(AVPacket* packet, const StopFlag& stop) {
    while (true) {
        stop.throwIfStopRequested();
        if (const int rc = av_read_frame(input_, packet); rc < 0) {
            stop.throwIfStopRequested();  // an interrupted read is a stop, not the end
            endCode_ = rc;
            return false;
        }
        if (packet->stream_index == stream_) return true;
        if (packet->stream_index == kept_) {
            if (keptPackets_.size() >= kKeptPackets) keptPackets_.pop_front();
            keptPackets_.push_back(ff::makePacket());
            av_packet_move_ref(keptPackets_.back().get(), packet);
        }
        av_packet_unref(packet);
    }
}

void FilePacketSource::seek(int64_t ts) {
    av_seek_frame(input_, stream_, ts, AVSEEK_FLAG_BACKWARD);
    keptPackets_.clear();
    endCode_ = 0;
}

int64_t FilePacketSource::keyframeBefore(int64_t ts) const {
    const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(input_->streams[stream_], ts, AVSEEK_FLAG_BACKWARD);
    return key ? key->timestamp : AV_NOPTS_VALUE;
}

}  // namespace dorvik
