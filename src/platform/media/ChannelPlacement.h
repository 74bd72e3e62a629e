#pragma once
// Private to the media layer: which layout a codec can state keeps every channel of a sound on its own speaker, and
// in which order the channels go into it.
//
// A codec states a layout for its channels (ALAC one for each count, AAC those its decoders read back), and a
// channel stated as another speaker plays there. A channel keeps its place on its own speaker or, where the layout
// lacks that, on the other surround of its side (side and back surrounds stand for each other: 5.1 with side
// surrounds is 5.1); a stereo pair matrixed for surround plays on the front pair. A sound that names no speakers (an unspecified order) and a single channel have no place to
// lose: they take the layout of their count as they are.
#include "platform/media/FFmpeg.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace dorvik {

struct ChannelPlacement {
    AVChannelLayout layout{};  // the layout stated, one of those offered
    std::vector<int> from;     // output channel i carries the sound's channel from[i]

    // The layout of `stated` (native layouts) in which every channel of `source` keeps its place: the sound's own
    // layout when it is offered, else the first with a place for each. None when no layout offered has.
    static std::optional<ChannelPlacement> find(const AVChannelLayout& source, const std::vector<AVChannelLayout>& stated);
    // Whether a layout names a speaker for each of its channels.
    static bool namesSpeakers(const AVChannelLayout& layout);
};

}  // namespace dorvik
