#pragma once
// The review screens' rating filter: none, at least n stars, or exactly five.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace dorvik {

struct RatingFilter {
    enum class Kind { off, threshold, fiveOnly };

    Kind kind = Kind::off;
    int64_t n = 0;  // the least rating kept, for threshold only

    static constexpr RatingFilter off() { return {}; }
    static constexpr RatingFilter threshold(int64_t atLeast) { return {Kind::threshold, atLeast}; }
    static constexpr RatingFilter fiveOnly() { return {Kind::fiveOnly, 0}; }

    constexpr bool passes(int64_t rating) const {
        switch (kind) {
            case Kind::threshold: return rating >= n;
            case Kind::fiveOnly: return rating == 5;
            case Kind::off: break;
        }
        return true;
    }

    // n plays a part only for threshold, so two fiveOnly values are equal whatever it holds.
    friend constexpr bool operator==(const RatingFilter& a, const RatingFilter& b) {
        return a.kind == b.kind && (a.kind != Kind::threshold || a.n == b.n);
    }
};

}  // namespace dorvik

template <>
struct std::hash<dorvik::RatingFilter> {
    std::size_t operator()(const dorvik::RatingFilter& f) const noexcept {
        const auto kind = static_cast<std::size_t>(f.kind);
        return f.kind == dorvik::RatingFilter::Kind::threshold ? kind ^ (std::hash<int64_t>{}(f.n) << 2) : kind;
    }
};
