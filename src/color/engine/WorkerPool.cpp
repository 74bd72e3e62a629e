/*
 * Splits a range of indices into chunks that the calling thread and the pool's workers run
 * together. parallelFor queues a shared Job, wakes the workers and claims chunks itself, so a job
 * finishes even when no worker is free. Chunks are handed out by an atomic counter; mutex_ guards
 * the job queue and the stop flag, and each job has its own mutex and condition for its end.
 */
#include "color/engine/WorkerPool.h"

#include <algorithm>
#include <atomic>

namespace dorvik {

struct WorkerPool::Job {
    int count = 0;
    int chunks = 0;
    int maxHelpers = 0;  // workers that may join besides the caller
    // Points at the caller's function, which stays valid because parallelFor returns only once
    // remaining is 0; a helper arriving later finds no chunk and never calls it.
    const std::function<void(int, int)>* body = nullptr;
    std::atomic<int> nextChunk{0};
    std::atomic<int> helpers{0};
    std::atomic<int> remaining{0};
    std::mutex doneMutex;
    std::condition_variable done;
};

// One worker fewer than the hardware threads, since the caller works too: 8 threads give 7
// workers, and an unknown count (0) gives none.
WorkerPool::WorkerPool() : WorkerPool(std::max(1, static_cast<int>(std::thread::hardware_concurrency())) - 1) {}

WorkerPool::WorkerPool(int workerCount) {
    for (int i = 0; i < workerCount; ++i) workers_.emplace_back([this] { workerLoop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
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
        // Multiplying before dividing spreads the remainder: 10 items in 4 chunks give 0-2, 2-5,
        // 5-7 and 7-10, ends excluded. The product is taken in long long because it can exceed
        // int.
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
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
    }
    wake_.notify_all();
    runChunks(*job);
    {
        // Removed by the caller whether or not a worker ever joined; workers still holding the job
        // keep it alive through their shared_ptr.
        std::unique_lock lock(mutex_);
        jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
    }
    std::unique_lock lock(job->doneMutex);
    job->done.wait(lock, [&] { return job->remaining.load() == 0; });
}

void WorkerPool::workerLoop() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(mutex_);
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
            if (stopping_) return;
            // Claimed under the lock, so a job never gets more helpers than it allows.
            job->helpers.fetch_add(1);
        }
        // Notifying under doneMutex means the wake-up cannot fall between the caller's check of
        // remaining and its wait. When the caller itself ran the last chunk, its check succeeds at
        // once and no signal is needed.
        if (runChunks(*job)) {
            std::lock_guard lock(job->doneMutex);
            job->done.notify_all();
        }
    }
}

}  // namespace dorvik
