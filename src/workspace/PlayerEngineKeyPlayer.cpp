/*
 * Forwards the transport keys' calls to the shared engine, keeping no state of its own. The
 * published rate comes from the engine and the live rate from its media player. Rate changes go
 * straight to that player, whereas seeks and frame steps go through the engine.
 */
#include "workspace/PlayerEngineKeyPlayer.h"

#include "review/PlayerEngine.h"

namespace dorvik {

float PlayerEngineKeyPlayer::observedRate() const { return engine_.rate(); }
float PlayerEngineKeyPlayer::playerRate() const { return engine_.player().rate(); }
void PlayerEngineKeyPlayer::setRate(float rate) { engine_.player().setRate(rate); }
double PlayerEngineKeyPlayer::currentSeconds() const { return engine_.currentTime().seconds(); }
double PlayerEngineKeyPlayer::durationSeconds() const { return engine_.duration().seconds(); }
double PlayerEngineKeyPlayer::framesPerSecond() const { return engine_.fps(); }
void PlayerEngineKeyPlayer::seek(double seconds) { engine_.seek(seconds); }
void PlayerEngineKeyPlayer::stepFrames(int count) { engine_.stepFrames(count); }

}  // namespace dorvik
