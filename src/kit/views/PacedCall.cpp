#include "kit/views/PacedCall.h"

#include <utility>

namespace dorvik {

PacedCall::PacedCall(int intervalMs, std::function<void()> call, QObject* parent)
    : QObject(parent), call_(std::move(call)) {
    interval_.setSingleShot(true);
    interval_.setInterval(intervalMs);
    connect(&interval_, &QTimer::timeout, this, [this] {
        if (!std::exchange(waiting_, false)) return;
        call_();
        interval_.start();
    });
}

void PacedCall::request() {
    if (interval_.isActive()) {
        waiting_ = true;
        return;
    }
    call_();
    interval_.start();
}

}  // namespace dorvik
