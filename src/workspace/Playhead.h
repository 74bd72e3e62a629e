#pragma once
// The player as the mark operations see it: where it stands, how long the clip is, its frame rate, and a
// seek. The workspace passes its PlayerEngine (EnginePlayhead); tests pass a fake that answers at once.
#include "review/PlayerEngine.h"

namespace dorvik {

class Playhead {
public:
    virtual ~Playhead() = default;
    // Seconds.
    virtual double currentTime() const = 0;
    virtual double duration() const = 0;
    // Frames per second; 0 or less when unknown.
    virtual double fps() const = 0;
    virtual void seek(double seconds) = 0;
};

class EnginePlayhead : public Playhead {
public:
    explicit EnginePlayhead(PlayerEngine& engine) : engine_(engine) {}
    double currentTime() const override { return engine_.currentTime().seconds(); }
    double duration() const override { return engine_.duration().seconds(); }
    double fps() const override { return engine_.fps(); }
    void seek(double seconds) override { engine_.seek(seconds); }

private:
    PlayerEngine& engine_;
};

}  // namespace dorvik
