#pragma once
// Private to the media layer: a bounded queue between two threads of the player. Both ends wait while the
// queue is full or empty and give up with TaskCancelled when the stop flag is raised (close() wakes them).
#include "platform/base/StopFlag.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace dorvik {

template <typename T>
class BlockingQueue {
public:
    explicit BlockingQueue(size_t capacity) : capacity_(capacity) {}

    void push(T item, const StopFlag& stop) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return items_.size() < capacity_ || closed_ || stop.stopRequested(); });
        stop.throwIfStopRequested();
        if (closed_) throw TaskCancelled();
        items_.push_back(std::move(item));
        changed_.notify_all();
    }
    // Adds without waiting, past the capacity if need be (for items put back at the start of a run).
    void pushFront(T item) {
        std::lock_guard lock(mutex_);
        items_.push_front(std::move(item));
        changed_.notify_all();
    }
    T pop(const StopFlag& stop) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !items_.empty() || closed_ || stop.stopRequested(); });
        stop.throwIfStopRequested();
        if (items_.empty()) throw TaskCancelled();
        T item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return item;
    }
    // The front item without taking it; nothing when empty.
    template <typename F>
    auto peek(F&& read) -> std::optional<decltype(read(std::declval<const T&>()))> {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        return read(items_.front());
    }
    // Wakes every waiter; waits after this throw TaskCancelled.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }
    size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    size_t capacity_;
    bool closed_ = false;
};

}  // namespace dorvik
