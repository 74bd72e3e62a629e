#pragma once
// A limit on how many jobs do one kind of heavy work at once, for the whole process (a speech model takes
// gigabytes: two clips' jobs must not each load one). A job awaits a slot before the work and holds the
// lease while it runs; the others wait their turn, first come first served. GUI thread only.
#include "platform/base/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <memory>

namespace dorvik {

class JobSlots : public QObject {
    Q_OBJECT
public:
    // Holds one slot until it goes.
    class Lease {
    public:
        Lease() = default;
        explicit Lease(JobSlots* owner) : owner_(owner) {}
        Lease(Lease&& other) noexcept : owner_(other.owner_) { other.owner_.clear(); }
        Lease& operator=(Lease&& other) noexcept;
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        ~Lease() { release(); }
        void release();

    private:
        QPointer<JobSlots> owner_;
    };

    explicit JobSlots(int capacity, QObject* parent = nullptr);
    ~JobSlots() override;

    // Waits for a free slot. Throws TaskCancelled when `token` is hard, before or while waiting (see
    // wakeCancelled).
    QCoro::Task<Lease> acquire(std::shared_ptr<CancelToken> token);
    // Lets every waiter whose token has reached hard stop waiting. Call after raising tokens.
    void wakeCancelled();

    int capacity() const { return capacity_; }
    int inUse() const { return inUse_; }
    std::size_t waiting() const { return waiters_.size(); }

private:
    struct Waiter {
        std::shared_ptr<CancelToken> token;
        std::coroutine_handle<> handle;
        bool granted = false;
    };
    class Wait;

    void release();
    void grantNext();
    void resumeLater(std::shared_ptr<Waiter> waiter);

    int capacity_;
    int inUse_ = 0;
    std::deque<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace dorvik
