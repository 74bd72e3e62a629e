#include "jobs/JobRun.h"

namespace dorvik {

void JobRun::cancel() {
    if (token_) token_->requestCancel();
}

std::shared_ptr<CancelToken> JobRun::beginRun() {
    token_ = std::make_shared<CancelToken>();
    setRunning(true);
    return token_;
}

void JobRun::endRun(bool keepToken) {
    if (!keepToken) token_.reset();
    setRunning(false);
}

void JobRun::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    emit isRunningChanged(running);
}

}  // namespace dorvik
