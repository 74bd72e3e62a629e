#pragma once
// A one-way stop request shared between whoever owns a long job and the threads doing it. The work
// polls it between steps (chunks, packets, frames; FFmpeg's blocking reads poll it too) and stops by
// throwing TaskCancelled.
#include "platform/base/TaskCancelled.h"

#include <atomic>
#include <memory>

namespace dorvik {

class StopFlag {
public:
    void requestStop() { stop_.store(true, std::memory_order_release); }
    bool stopRequested() const { return stop_.load(std::memory_order_acquire); }
    void throwIfStopRequested() const {
        if (stopRequested()) throw TaskCancelled();
    }
    const std::atomic<bool>& flag() const { return stop_; }

    static std::shared_ptr<StopFlag> make() { return std::make_shared<StopFlag>(); }

private:
    std::atomic<bool> stop_{false};
};

using StopFlagPtr = std::shared_ptr<StopFlag>;

}  // namespace dorvik
