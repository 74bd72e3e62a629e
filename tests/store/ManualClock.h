#pragma once
// A clock for tests: time moves only when the test says so, and waits fire in order of their due time.
#include "store/DebounceClock.h"

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace dorvik::test {

class ManualClock : public DebounceClock {
public:
    using Duration = std::chrono::nanoseconds;

    std::chrono::system_clock::time_point now() const override { return start_ + elapsed_; }
    // Time since the clock was made.
    Duration elapsed() const { return elapsed_; }

    std::unique_ptr<Wait> after(Duration delay, std::function<void()> fire) override {
        auto entry = std::make_shared<Entry>(Entry{elapsed_ + delay, std::move(fire)});
        entries_.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Moves time forward to `elapsed`, firing every wait that falls due on the way, in order.
    void advanceTo(Duration elapsed) {
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& e : entries_)
                if (e->fire && e->due <= elapsed && (!next || e->due < next->due)) next = e;
            if (!next) break;
            elapsed_ = std::max(elapsed_, next->due);
            auto fire = std::move(next->fire);
            next->fire = nullptr;
            fire();
        }
        elapsed_ = std::max(elapsed_, elapsed);
        std::erase_if(entries_, [](const auto& e) { return !e->fire; });
    }
    void advanceBy(Duration d) { advanceTo(elapsed_ + d); }
    // Moves the wall clock without firing anything, as when the GUI thread was busy.
    void jump(Duration d) { elapsed_ += d; }
    std::size_t pendingWaits() const {
        std::size_t n = 0;
        for (const auto& e : entries_) n += e->fire ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        Duration due;
        std::function<void()> fire;
    };
    struct Handle : Wait {
        explicit Handle(std::weak_ptr<Entry> e) : entry(std::move(e)) {}
        ~Handle() override {
            if (auto e = entry.lock()) e->fire = nullptr;
        }
        std::weak_ptr<Entry> entry;
    };

    std::chrono::system_clock::time_point start_ = std::chrono::system_clock::time_point(std::chrono::hours(480000));
    Duration elapsed_{0};
    std::vector<std::shared_ptr<Entry>> entries_;
};

// An awaitable that holds its awaiters until released (a save that takes as long as the test wants).
class Gate {
public:
    auto wait() {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const noexcept { return gate.open_; }
            void await_suspend(std::coroutine_handle<> h) { gate.waiting_.push_back(h); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }
    // Opens the gate and resumes everything that waits at it.
    void release() {
        open_ = true;
        for (auto h : std::exchange(waiting_, {})) h.resume();
    }
    void close() { open_ = false; }

private:
    bool open_ = true;
    std::vector<std::coroutine_handle<>> waiting_;
};

}  // namespace dorvik::test
