#include "platform/media/ChannelPlacement.h"

#include <algorithm>
#include <numeric>

namespace dorvik {

namespace {

// The speakers of a layout in its order; none when it does not name one for every channel.
std::optional<std::vector<AVChannel>> speakersOf(const AVChannelLayout& layout) {
    if (layout.order != AV_CHANNEL_ORDER_NATIVE && layout.order != AV_CHANNEL_ORDER_CUSTOM) return std::nullopt;
    std::vector<AVChannel> speakers;
    for (int i = 0; i < layout.nb_channels; ++i) {
        const AVChannel channel = av_channel_layout_channel_from_index(&layout, static_cast<unsigned>(i));
        if (channel < 0 || channel >= 64) return std::nullopt;  // unknown, unused or ambisonic
        speakers.push_back(channel);
    }
    return speakers;
}

// The speaker that plays a channel where a layout lacks its own: the other surround of a side, and the front
// speaker of its side for a stereo pair matrixed for surround.
AVChannel standIn(AVChannel channel) {
    switch (channel) {
        case AV_CHAN_SIDE_LEFT: return AV_CHAN_BACK_LEFT;
        case AV_CHAN_SIDE_RIGHT: return AV_CHAN_BACK_RIGHT;
        case AV_CHAN_BACK_LEFT: return AV_CHAN_SIDE_LEFT;
        case AV_CHAN_BACK_RIGHT: return AV_CHAN_SIDE_RIGHT;
        case AV_CHAN_STEREO_LEFT: return AV_CHAN_FRONT_LEFT;
        case AV_CHAN_STEREO_RIGHT: return AV_CHAN_FRONT_RIGHT;
        default: return AV_CHAN_NONE;
    }
}

// Where each of `speakers` plays in `layout` (its own speaker first, then its stand-in): output channel i
// carries speakers[from[i]]. None when one finds no free place.
std::optional<std::vector<int>> place(const std::vector<AVChannel>& speakers, const AVChannelLayout& layout) {
    const int n = layout.nb_channels;
    if (static_cast<int>(speakers.size()) != n) return std::nullopt;
    std::vector<int> from(static_cast<std::size_t>(n), -1);
    std::vector<bool> placed(speakers.size(), false);
    const auto take = [&](std::size_t k, AVChannel speaker) {
        const int at = speaker == AV_CHAN_NONE ? -1 : av_channel_layout_index_from_channel(&layout, speaker);
        if (at < 0 || from[static_cast<std::size_t>(at)] >= 0) return;
        from[static_cast<std::size_t>(at)] = static_cast<int>(k);
        placed[k] = true;
    };
    for (std::size_t k = 0; k < speakers.size(); ++k) take(k, speakers[k]);
    for (std::size_t k = 0; k < speakers.size(); ++k)
        if (!placed[k]) take(k, standIn(speakers[k]));
    if (std::find(placed.begin(), placed.end(), false) != placed.end()) return std::nullopt;
    return from;
}

ChannelPlacement placement(const AVChannelLayout& layout, std::vector<int> from) {
    ChannelPlacement p;
    av_channel_layout_copy(&p.layout, &layout);
    p.from = std::move(from);
    return p;
}

}  // namespace

bool ChannelPlacement::namesSpeakers(const AVChannelLayout& layout) { return speakersOf(layout).has_value(); }

std::optional<ChannelPlacement> ChannelPlacement::find(const AVChannelLayout& source,
                                                       const std::vector<AVChannelLayout>& stated) {
    const int n = source.nb_channels;
    const std::optional<std::vector<AVChannel>> speakers = speakersOf(source);
    if (!speakers || n == 1) {
        for (const AVChannelLayout& layout : stated) {
            if (layout.nb_channels != n) continue;
            std::vector<int> from(static_cast<std::size_t>(n));
            std::iota(from.begin(), from.end(), 0);
            return placement(layout, std::move(from));
        }
        return std::nullopt;
    }
    for (const AVChannelLayout& layout : stated)
        if (av_channel_layout_compare(&layout, &source) == 0)
            if (std::optional<std::vector<int>> from = place(*speakers, layout)) return placement(layout, std::move(*from));
    for (const AVChannelLayout& layout : stated)
        if (std::optional<std::vector<int>> from = place(*speakers, layout)) return placement(layout, std::move(*from));
    return std::nullopt;
}

}  // namespace dorvik
