/*
 * Lets key handling written against KeyPlayer drive a PlayerEngine. It holds only a reference, so
 * copies would steer the same engine.
 */
#pragma once
// The shared player engine behind the transport keys and buttons.
#include "workspace/KeyPlayer.h"

namespace dorvik {

class PlayerEngine;

class PlayerEngineKeyPlayer final : public KeyPlayer {
public:
    // The engine is not owned and has to outlive this object.
    explicit PlayerEngineKeyPlayer(PlayerEngine& engine) : engine_(engine) {}

    float observedRate() const override;
    float playerRate() const override;
    void setRate(float rate) override;
    double currentSeconds() const override;
    double durationSeconds() const override;
    double framesPerSecond() const override;
    void seek(double seconds) override;
    void stepFrames(int count) override;

private:
    PlayerEngine& engine_;
};

}  // namespace dorvik
