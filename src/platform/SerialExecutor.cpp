/*
 * Runs queued functions on one thread: post adds to jobs_ under mutex_ and wakes loop, which takes
 * the front job and runs it with the lock released, so a job may itself post.
 */
#include "platform/SerialExecutor.h"

#include "platform/Log.h"

#include <pthread.h>

namespace dorvik {

SerialExecutor::SerialExecutor(std::string name) : name_(std::move(name)) {
    worker_ = std::thread([this] { loop(); });
}

SerialExecutor::~SerialExecutor() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
}

void SerialExecutor::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialExecutor::loop() {
    // Linux allows 16 bytes with the closing null; a longer name would be rejected whole, leaving
    // the thread without it.
    pthread_setname_np(pthread_self(), name_.substr(0, 15).c_str());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;  // stopping, and everything queued has run
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // An exception leaving the thread's function would terminate the program; caught here, the
        // next job still runs.
        try {
            job();
        } catch (const std::exception& e) {
            DORVIK_LOG_ERROR("SerialExecutor").noquote()
                << QStringLiteral("job on %1 failed: %2").arg(QString::fromStdString(name_), QString::fromUtf8(e.what()));
        } catch (...) {
            DORVIK_LOG_ERROR("SerialExecutor").noquote()
                << QStringLiteral("job on %1 failed").arg(QString::fromStdString(name_));
        }
    }
}

}  // namespace dorvik
