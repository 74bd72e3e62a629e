#pragma once
// The generated recording the audio benchmarks share: `minutes` of 48 kHz stereo AAC at 192 kbit/s, two tones a
// fifth apart, one per channel, so that a downmix has work to do.
#include "PeerRun.h"

#include <filesystem>
#include <string>

namespace bench {

inline void writeInterviewAudio(const std::filesystem::path& file, int minutes) {
    const std::string seconds = std::to_string(minutes * 60);
    shell("ffmpeg -y -hide_banner -loglevel error -nostdin -f lavfi -i sine=frequency=220:sample_rate=48000:duration=" +
          seconds + " -f lavfi -i sine=frequency=330:sample_rate=48000:duration=" + seconds +
          " -filter_complex '[0:a][1:a]join=inputs=2:channel_layout=stereo' -c:a aac -b:a 192k " + quoted(file));
}

}  // namespace bench
