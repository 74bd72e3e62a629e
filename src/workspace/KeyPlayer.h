#pragma once
// The player as the transport keys and buttons drive it: its rate, its time and the moves that are clamped
// to the clip and to any in/out range. PlayerEngineKeyPlayer is the real one; tests use a fake.
namespace dorvik {

class KeyPlayer {
public:
    virtual ~KeyPlayer() = default;

    // The rate as last published by the engine (what the screens show).
    virtual float observedRate() const = 0;
    // The rate read from the media player at this moment (the shuttle keys double it).
    virtual float playerRate() const = 0;
    virtual void setRate(float rate) = 0;
    virtual double currentSeconds() const = 0;
    virtual double durationSeconds() const = 0;
    virtual double framesPerSecond() const = 0;
    virtual void seek(double seconds) = 0;
    virtual void stepFrames(int count) = 0;
};

}  // namespace dorvik
