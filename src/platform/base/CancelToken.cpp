#include "platform/base/CancelToken.h"

#include <algorithm>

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
    std::vector<std::shared_ptr<CancelToken>> children;
    {
        std::lock_guard guard(lock_);
        if (stage_ >= target) return;
        stage_ = target;
        for (const auto& weak : children_)
            if (auto child = weak.lock()) children.push_back(std::move(child));
    }
    if (target == CancelStage::hard) hardStop_->requestStop();
    // Outside the lock: a child's own children take their locks in turn, never two at once up the chain.
    for (const auto& child : children) child->escalate(target);
}

void CancelToken::requestCancel() {
    // Read and raise take the lock separately; escalate only raises, so racing requests never lower the stage.
    if (stage() == CancelStage::none) {
        escalate(CancelStage::graceful);
    } else if (stage() == CancelStage::graceful) {
        escalate(CancelStage::hard);
    }
}

std::shared_ptr<CancelToken> CancelToken::child() {
    auto made = std::make_shared<CancelToken>();
    CancelStage current;
    {
        std::lock_guard guard(lock_);
        std::erase_if(children_, [](const std::weak_ptr<CancelToken>& weak) { return weak.expired(); });
        children_.push_back(made);
        current = stage_;
    }
    // A rise between the unlock and here reaches the child through the list as well; escalate only raises.
    made->escalate(current);
    return made;
}

}  // namespace dorvik
