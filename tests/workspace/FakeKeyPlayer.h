#pragma once
// A player for key tests: a rate, a time and a duration, with the engine's clamps, and a log of moves.
#include "workspace/KeyPlayer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dorvik::test {

class FakeKeyPlayer final : public KeyPlayer {
public:
    float rate = 0;
    double time = 0;
    double duration = 60;
    double fps = 30;
    std::vector<std::string> moves;

    float observedRate() const override { return rate; }
    float playerRate() const override { return rate; }
    void setRate(float r) override {
        moves.push_back("rate " + std::to_string(static_cast<int>(r)));
        rate = r;
    }
    double currentSeconds() const override { return time; }
    double durationSeconds() const override { return duration; }
    double framesPerSecond() const override { return fps; }
    void seek(double seconds) override {
        moves.push_back("seek " + std::to_string(seconds));
        time = std::clamp(seconds, 0.0, duration);
    }
    void stepFrames(int count) override {
        moves.push_back("step " + std::to_string(count));
        if (fps > 0) time = std::clamp(time + count / fps, 0.0, duration);
    }
};

}  // namespace dorvik::test
