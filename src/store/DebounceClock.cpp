/*
 * Builds one-shot waits on self-deleting QTimers: after() starts a timer that holds the callback,
 * and the handle it returns stops that timer on destruction if it still exists.
 */
#include "store/DebounceClock.h"

#include <QPointer>
#include <QTimer>

namespace dorvik {
namespace {

class TimerWait : public DebounceClock::Wait {
public:
    explicit TimerWait(QTimer* timer) : timer_(timer) {}
    ~TimerWait() override {
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

class SystemClock : public DebounceClock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }

    std::unique_ptr<Wait> after(std::chrono::nanoseconds delay, std::function<void()> fire) override {
        // The timer owns `fire`; it deletes itself once it has fired or been cancelled.
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
            // Deletion is deferred to the event loop, so the callback may destroy its own wait
            // while this lambda still runs.
            timer->deleteLater();
            fire();
        });
        // The timer counts whole milliseconds; rounding up keeps a wait from being cut short:
        // 250.4 ms becomes 251.
        timer->start(std::chrono::ceil<std::chrono::milliseconds>(delay));
        return std::make_unique<TimerWait>(timer);
    }
};

}  // namespace

std::shared_ptr<DebounceClock> DebounceClock::system() { return std::make_shared<SystemClock>(); }

}  // namespace dorvik
