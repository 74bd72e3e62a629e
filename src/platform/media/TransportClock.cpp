#include "platform/media/TransportClock.h"

#include "platform/media/FFmpeg.h"

#include <vector>

namespace dorvik::transport_clock {

namespace {

constexpr int kPacket = 188;
constexpr uint8_t kSync = 0x47;
// Far more than a restart spans (a few packets) and than most pictures lost between two kept ones.
constexpr int64_t kLongestSpan = int64_t(8) << 20;

struct Input {
    AVIOContext* io = nullptr;
    ~Input() { avio_closep(&io); }
};

// Where the 188-byte packets of `bytes` begin and how far apart they are: plain (188), M2TS (192, a 4-byte lead)
// or with parity bytes (204).
bool layout(const std::vector<uint8_t>& bytes, int& lead, int& unit) {
    for (const int u : {kPacket, 192, 204})
        for (const int l : {0, 4}) {
            const auto at = static_cast<std::size_t>(l);
            if (bytes.size() < at + kPacket || bytes[at] != kSync) continue;
            if (bytes.size() >= at + static_cast<std::size_t>(u) + 1 &&
                bytes[at + static_cast<std::size_t>(u)] != kSync)
                continue;
            lead = l;
            unit = u;
            return true;
        }
    return false;
}

}  // namespace

bool restartsBetween(const std::string& url, int clockPid, int64_t from, int64_t to) {
    if (from < 0 || to < from || to - from > kLongestSpan) return false;
    Input in;
    if (avio_open(&in.io, url.c_str(), AVIO_FLAG_READ) < 0 || avio_seek(in.io, from, SEEK_SET) != from) return false;
    // Up to the end of the packet at `to`, whatever its size.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(to - from) + 204 + 4);
    const int got = avio_read(in.io, bytes.data(), static_cast<int>(bytes.size()));
    if (got <= 0) return false;
    bytes.resize(static_cast<std::size_t>(got));
    int lead = 0, unit = kPacket;
    if (!layout(bytes, lead, unit)) return false;
    for (std::size_t at = static_cast<std::size_t>(lead);
         at + kPacket <= bytes.size() && int64_t(at) - lead <= to - from; at += static_cast<std::size_t>(unit)) {
        const uint8_t* p = bytes.data() + at;
        if (p[0] != kSync) return false;
        const int pid = (p[1] & 0x1f) << 8 | p[2];
        const bool adaptation = (p[3] & 0x20) != 0 && p[4] > 0;
        if (!adaptation || !(p[5] & 0x80)) continue;
        const bool carriesClock = (p[5] & 0x10) != 0;
        if (clockPid >= 0 ? pid == clockPid : carriesClock) return true;
    }
    return false;
}

}  // namespace dorvik::transport_clock
