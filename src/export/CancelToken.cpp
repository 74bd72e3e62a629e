#include "export/CancelToken.h"

namespace dorvik {

std::optional<CancelStage> cancelStageFromRaw(int raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<CancelStage>(raw);
}

CancelStage CancelToken::stage() const {
    std::lock_guard guard(lock_);
    return stage_;
}

void CancelToken::escalate(CancelStage target) {
    {
        std::lock_guard guard(lock_);
        if (stage_ >= target) return;
        stage_ = target;
    }
    if (target == CancelStage::hard) hardStop_->requestStop();
}

void CancelToken::requestCancel() {
    // Read and raise take the lock separately; escalate only raises, so racing requests never lower the stage.
    if (stage() == CancelStage::none) {
        escalate(CancelStage::graceful);
    } else if (stage() == CancelStage::graceful) {
        escalate(CancelStage::hard);
    }
}

}  // namespace dorvik
