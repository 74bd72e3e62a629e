#pragma once
// A cancellation request that only ever rises: none → graceful → hard. Loops that orchestrate work stop
// at any stage above none; media pumps stop only at hard. A token is never reset: each run gets a fresh one.
#include "platform/base/StopFlag.h"

#include <mutex>
#include <optional>

namespace dorvik {

enum class CancelStage : int { none = 0, graceful = 1, hard = 2 };

// The stage for a raw value, or nothing outside 0…2.
std::optional<CancelStage> cancelStageFromRaw(int raw);

class CancelToken {
public:
    CancelToken() = default;
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    CancelStage stage() const;
    // Raises the stage to `target`; a target at or below the current stage changes nothing.
    void escalate(CancelStage target);

    // The two-step request of a Cancel button: none → graceful, then graceful → hard, then nothing.
    void requestCancel();

    // A stop flag raised when the token reaches hard, for media work that polls a flag instead of the token.
    StopFlagPtr hardStopFlag() const { return hardStop_; }

private:
    mutable std::mutex lock_;
    CancelStage stage_ = CancelStage::none;
    StopFlagPtr hardStop_ = StopFlag::make();
};

}  // namespace dorvik
