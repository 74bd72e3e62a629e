#include "platform/WorkerPool.h"

#include "platform/base/StopFlag.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dorvik {

struct WorkerPool::Job {
    int count = 0;
    int chunks = 0;
    int maxHelpers = 0;  // workers that may join besides the caller
    const std::function<void(int, int)>* body = nullptr;
    std::atomic<int> nextChunk{0};
    std::atomic<int> helpers{0};
    std::atomic<int> remaining{0};
    std::mutex doneMutex;
    std::condition_variable done;
};

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// True once `done` holds, checked for at most `limit`. A thread put to sleep takes tens of microseconds to
// run again, as long as a short loop's whole last range.
template <typename Done>
bool spinUntil(Done done, std::chrono::microseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            cpuRelax();
        }
        if (std::chrono::steady_clock::now() >= deadline) return done();
    }
}

}  // namespace

void forEach(std::size_t count, std::size_t maxThreads, const std::function<void(std::size_t)>& body,
             const StopFlag* stop) {
    if (count == 0) return;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex failureMutex;
    std::exception_ptr firstFailure;
    const auto work = [&] {
        while (!failed.load(std::memory_order_acquire) && !(stop && stop->stopRequested())) {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return;
            try {
                body(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!firstFailure) firstFailure = std::current_exception();
                failed.store(true, std::memory_order_release);
            }
        }
    };
    {
        std::vector<std::jthread> helpers;
        const std::size_t threads = std::min(count, std::max<std::size_t>(1, maxThreads));
        try {
            for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // Without more threads, the ones there are do the rest.
        }
        work();
    }
    if (firstFailure) std::rethrow_exception(firstFailure);
}

WorkerPool::WorkerPool() : WorkerPool(std::max(1, static_cast<int>(std::thread::hardware_concurrency())) - 1) {}

WorkerPool::WorkerPool(int workerCount) {
    for (int i = 0; i < workerCount; ++i) workers_.emplace_back([this] { workerLoop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        posted_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
}

// Claims and runs ranges until none is left; true when this call finished the job's last range.
bool WorkerPool::runChunks(Job& job) {
    bool finishedLast = false;
    for (;;) {
        const int chunk = job.nextChunk.fetch_add(1);
        if (chunk >= job.chunks) break;
        const int begin = static_cast<int>(static_cast<long long>(job.count) * chunk / job.chunks);
        const int end = static_cast<int>(static_cast<long long>(job.count) * (chunk + 1) / job.chunks);
        if (begin < end) (*job.body)(begin, end);
        if (job.remaining.fetch_sub(1) == 1) finishedLast = true;
    }
    return finishedLast;
}

void WorkerPool::parallelFor(int count, int chunks, int maxThreads, const std::function<void(int, int)>& body) {
    if (count <= 0) return;
    chunks = std::clamp(chunks, 1, count);
    const int threads = maxThreads > 0 ? std::min(maxThreads, concurrency()) : concurrency();
    if (chunks == 1 || threads == 1) {
        body(0, count);
        return;
    }
    auto job = std::make_shared<Job>();
    job->count = count;
    job->chunks = chunks;
    job->maxHelpers = threads - 1;
    job->body = &body;
    job->remaining = chunks;
    int wakes;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
        // Only as many sleepers as the awake workers cannot cover: a wake costs the caller tens of microseconds
        // here, and a worker woken for a job it cannot join only goes back to sleep.
        const int wanted = std::min(job->maxHelpers, chunks - 1);
        wakes = std::min(idle_, std::max(0, wanted - watching_.load(std::memory_order_relaxed)));
    }
    // Ends the wait of workers that are awake. Told after the lock is released: workers that saw it while the
    // lock was still held would block on it, and releasing it would then have to wake them.
    posted_.fetch_add(1, std::memory_order_release);
    for (int i = 0; i < wakes; ++i) wake_.notify_one();
    runChunks(*job);
    {
        std::unique_lock lock(mutex_);
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
    }
    // The helpers still at work each finish one range at most: waiting awake for them is cheaper than a wake.
    if (spinUntil([&] { return job->remaining.load(std::memory_order_acquire) == 0; }, kFinishSpin)) return;
    std::unique_lock lock(job->doneMutex);
    job->done.wait(lock, [&] { return job->remaining.load() == 0; });
}

void WorkerPool::workerLoop() {
    bool helped = false;
    unsigned seen = 0;  // jobs posted when this worker took its last one
    for (;;) {
        std::shared_ptr<Job> job;
        if (helped) {
            // A worker counted here that stops watching just as a job comes still finds it under the lock below.
            watching_.fetch_add(1, std::memory_order_relaxed);
            spinUntil([&] { return posted_.load(std::memory_order_acquire) != seen; }, kIdleSpin);
            watching_.fetch_sub(1, std::memory_order_relaxed);
        }
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [&] {
                if (stopping_) return true;
                for (auto& candidate : jobs_) {
                    if (candidate->nextChunk.load() < candidate->chunks &&
                        candidate->helpers.load() < candidate->maxHelpers) {
                        job = candidate;
                        return true;
                    }
                }
                return false;
            });
            --idle_;
            if (stopping_) return;
            // Claimed under the lock, so a job never gets more helpers than it allows.
            job->helpers.fetch_add(1);
            seen = posted_.load(std::memory_order_relaxed);
        }
        helped = true;
        if (runChunks(*job)) {
            std::lock_guard lock(job->doneMutex);
            job->done.notify_all();
        }
    }
}

}  // namespace dorvik
