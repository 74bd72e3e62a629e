#pragma once
// How often a thumbnail read is tried before the view gives up: a clip thumbnail is read once; a
// subclip thumbnail may still be being written when its row appears, so it is tried eight times,
// 0.3 seconds apart (about 2.4 seconds in all when the file never comes).
#include <chrono>
#include <vector>

namespace dorvik {

struct ThumbnailRetry {
    int tries = 1;
    std::chrono::milliseconds interval{0};  // the wait after each try that gives no image

    static constexpr ThumbnailRetry once() { return {1, std::chrono::milliseconds(0)}; }
    static constexpr ThumbnailRetry awaitingWrite() { return {8, std::chrono::milliseconds(300)}; }

    // When each try starts, measured from the first; the last entry is when the view gives up.
    std::vector<std::chrono::milliseconds> schedule() const {
        std::vector<std::chrono::milliseconds> times;
        for (int i = 0; i <= tries; ++i) times.push_back(interval * i);
        return times;
    }

    friend constexpr bool operator==(const ThumbnailRetry&, const ThumbnailRetry&) = default;
};

}  // namespace dorvik
