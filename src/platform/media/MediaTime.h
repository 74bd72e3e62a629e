#pragma once
// Rational media time: value / timescale seconds, exact where the media stores exact times.
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>

namespace dorvik {

struct MediaTime {
    int64_t value = 0;
    int32_t timescale = 0;  // 0 marks an invalid time

    static constexpr int32_t kDefaultTimescale = 600;

    constexpr MediaTime() = default;
    constexpr MediaTime(int64_t v, int32_t scale) : value(v), timescale(scale) {}

    static constexpr MediaTime zero() { return {0, 1}; }
    static constexpr MediaTime invalid() { return {}; }

    // Seconds rounded to the nearest tick of `scale`; a non-finite input gives an invalid time.
    static MediaTime fromSeconds(double seconds, int32_t scale = kDefaultTimescale) {
        if (!std::isfinite(seconds) || scale <= 0) return invalid();
        const double ticks = std::round(seconds * scale);
        if (ticks >= 9.2e18 || ticks <= -9.2e18) return invalid();
        return {static_cast<int64_t>(ticks), scale};
    }

    constexpr bool isValid() const { return timescale > 0; }
    double seconds() const {
        return isValid() ? static_cast<double>(value) / timescale : std::numeric_limits<double>::quiet_NaN();
    }

    // Times compare as instants: 1/2 equals 300/600. Invalid times sort before every valid one.
    friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b) {
        if (!a.isValid() || !b.isValid()) return a.isValid() <=> b.isValid();
        const __int128 l = static_cast<__int128>(a.value) * b.timescale;
        const __int128 r = static_cast<__int128>(b.value) * a.timescale;
        return l < r ? std::strong_ordering::less : (l > r ? std::strong_ordering::greater : std::strong_ordering::equal);
    }
    friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }
};

// A span of media time: where it starts and how long it lasts.
struct MediaTimeRange {
    MediaTime start = MediaTime::zero();
    MediaTime duration = MediaTime::zero();

    MediaTime end() const {
        if (!start.isValid() || !duration.isValid()) return MediaTime::invalid();
        if (start.timescale == duration.timescale) return {start.value + duration.value, start.timescale};
        return MediaTime::fromSeconds(start.seconds() + duration.seconds(), std::max(start.timescale, duration.timescale));
    }
    friend bool operator==(const MediaTimeRange&, const MediaTimeRange&) = default;

    // The span from `in` to `out` seconds, kept to the nanosecond rather than taken to the player's 1/600 s steps, so
    // that which pictures it holds is decided on the source's own clock: ends that are a source's own picture times
    // (1001/24000 s apart, say) stay on those pictures. An end that is not a finite number gives an invalid time.
    static MediaTimeRange fromSeconds(double in, double out) {
        constexpr int32_t kNanoseconds = 1'000'000'000;
        const MediaTime from = MediaTime::fromSeconds(in, kNanoseconds), to = MediaTime::fromSeconds(out, kNanoseconds);
        if (!from.isValid() || !to.isValid()) return {from, to};
        return {from, MediaTime(to.value - from.value, kNanoseconds)};
    }
};

}  // namespace dorvik
