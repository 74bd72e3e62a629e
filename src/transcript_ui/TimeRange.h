#pragma once
// A span of clip time in seconds: what a text selection covers.
namespace dorvik {

struct TimeRange {
    double start = 0;
    double end = 0;

    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

}  // namespace dorvik
