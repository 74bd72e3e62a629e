#pragma once
// A cancellation request that only ever rises: none → graceful → hard. Loops that orchestrate work stop
// at any stage above none; media pumps stop only at hard. A token is never reset: each run gets a fresh one.
//
// Tokens link downwards: a batch's token is the parent of its rows' tokens, and a row's hard stop flag is
// what its media pump polls. A parent's rise reaches every child alive; a child rises alone (one row
// cancelled, its batch going on).
#include "platform/base/StopFlag.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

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
    // Any request at all, graceful or hard: the check of loops that start new work.
    bool cancelRequested() const { return stage() != CancelStage::none; }
    // Raises the stage to `target`, and every child's with it; a target at or below the current stage changes
    // nothing here (a child already higher keeps its stage).
    void escalate(CancelStage target);

    // The two-step request of a Cancel button: none → graceful, then graceful → hard, then nothing.
    void requestCancel();

    // A stop flag raised when the token reaches hard, for media work that polls a flag instead of the token.
    StopFlagPtr hardStopFlag() const { return hardStop_; }

    // A new token linked below this one, starting at this one's stage. The parent holds it weakly: a child
    // nobody keeps is gone.
    std::shared_ptr<CancelToken> child();

private:
    mutable std::mutex lock_;
    CancelStage stage_ = CancelStage::none;
    StopFlagPtr hardStop_ = StopFlag::make();
    std::vector<std::weak_ptr<CancelToken>> children_;
};

}  // namespace dorvik
