#include "jobs/JobSlots.h"

#include "platform/base/TaskCancelled.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace dorvik {

// Suspends the acquiring coroutine until a slot is granted or its wait is called off.
class JobSlots::Wait {
public:
    explicit Wait(std::shared_ptr<Waiter> waiter) : waiter_(std::move(waiter)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter_->handle = handle; }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<Waiter> waiter_;
};

JobSlots::Lease& JobSlots::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        owner_ = other.owner_;
        other.owner_.clear();
    }
    return *this;
}

void JobSlots::Lease::release() {
    if (JobSlots* owner = owner_.data()) {
        owner_.clear();
        owner->release();
    }
}

JobSlots::JobSlots(int capacity, QObject* parent) : QObject(parent), capacity_(std::max(capacity, 1)) {}

// Waiters still queued belong to jobs that outlive the limit; they stay suspended and are dropped with it.
JobSlots::~JobSlots() = default;

QCoro::Task<JobSlots::Lease> JobSlots::acquire(std::shared_ptr<CancelToken> token) {
    if (token && token->stage() == CancelStage::hard) throw TaskCancelled();
    if (inUse_ < capacity_ && waiters_.empty()) {
        ++inUse_;
        co_return Lease(this);
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->token = std::move(token);
    waiters_.push_back(waiter);
    Wait wait(waiter);
    co_await wait;
    if (!waiter->granted) throw TaskCancelled();
    co_return Lease(this);
}

void JobSlots::wakeCancelled() {
    for (auto it = waiters_.begin(); it != waiters_.end();) {
        if ((*it)->token && (*it)->token->stage() == CancelStage::hard) {
            resumeLater(*it);
            it = waiters_.erase(it);
        } else {
            ++it;
        }
    }
}

void JobSlots::release() {
    if (inUse_ > 0) --inUse_;
    grantNext();
}

void JobSlots::grantNext() {
    while (inUse_ < capacity_ && !waiters_.empty()) {
        std::shared_ptr<Waiter> next = waiters_.front();
        waiters_.pop_front();
        next->granted = next->token == nullptr || next->token->stage() != CancelStage::hard;
        if (next->granted) ++inUse_;
        resumeLater(std::move(next));
    }
}

// Resumes from the event loop, never from inside the releasing job's own code.
void JobSlots::resumeLater(std::shared_ptr<Waiter> waiter) {
    QMetaObject::invokeMethod(
        this,
        [waiter = std::move(waiter)] {
            if (waiter->handle) waiter->handle.resume();
        },
        Qt::QueuedConnection);
}

}  // namespace dorvik
