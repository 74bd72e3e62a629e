#pragma once
// Wall-clock time and one-shot waits for the debounced saver. The application uses system();
// tests pass a manual clock so that timing is checked without sleeping.
#include <chrono>
#include <functional>
#include <memory>

namespace dorvik {

class DebounceClock {
public:
    // A running one-shot wait. Destroying it before it fires cancels it; afterwards it does nothing.
    class Wait {
    public:
        virtual ~Wait() = default;
    };

    virtual ~DebounceClock() = default;

    // The current date and time.
    virtual std::chrono::system_clock::time_point now() const = 0;

    // Calls `fire` once, on the calling thread's event loop, after `delay` has passed. The clock keeps
    // `fire` (and what it holds) until it has been called or the wait has been cancelled.
    virtual std::unique_ptr<Wait> after(std::chrono::nanoseconds delay, std::function<void()> fire) = 0;

    // Dates from the system clock; waits measured by Qt's precise monotonic timers.
    static std::shared_ptr<DebounceClock> system();
};

}  // namespace dorvik
