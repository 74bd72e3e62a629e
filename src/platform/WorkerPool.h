#pragma once
// Parallel loops. WorkerPool keeps worker threads for short CPU-bound loops that run often (grading a
// picture); forEach fans a one-off list of items out over a few threads of its own, for work that mostly waits
// (stat, fsync, small copies). Nothing else in the application starts threads for a loop.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dorvik {

class StopFlag;

// Runs `body(i)` for every i in [0, count), each item once, on at most `maxThreads` threads (the caller's
// included; fewer when the system refuses more), and returns when every started item is done. Once `stop` is
// requested or an item has thrown, no further item starts; the first exception thrown is rethrown here.
void forEach(std::size_t count, std::size_t maxThreads, const std::function<void(std::size_t)>& body,
             const StopFlag* stop = nullptr);

// A pool of worker threads for data-parallel loops. Several callers may run loops at once;
// each caller works on its own loop too, so a loop never waits for a free worker to make progress.
class WorkerPool {
public:
    // One worker per hardware thread besides the caller's.
    WorkerPool();
    explicit WorkerPool(int workerCount);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Threads a loop can use: the workers plus the caller.
    int concurrency() const { return static_cast<int>(workers_.size()) + 1; }

    // Runs `body(begin, end)` over [0, count) split into `chunks` ranges, on at most `maxThreads` threads
    // (0: all), and returns when every range is done. `body` must not throw.
    void parallelFor(int count, int chunks, int maxThreads, const std::function<void(int, int)>& body);

private:
    struct Job;
    void workerLoop();
    static bool runChunks(Job& job);

    // How long a caller waits awake for its helpers' last ranges, and a worker that just helped for the next
    // job, before sleeping: waking a sleeping thread takes about 60 µs here, a tenth of a thumbnail's grade. The
    // workers' wait outlasts decoding a thumbnail, so a run of thumbnails keeps them awake; an idle pool sleeps.
    static constexpr std::chrono::microseconds kFinishSpin{50};
    static constexpr std::chrono::microseconds kIdleSpin{1000};

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    int idle_ = 0;                    // workers asleep, waiting for a job
    std::atomic<int> watching_{0};    // workers awake, watching for the next job
    std::atomic<unsigned> posted_{0};  // jobs posted so far
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace dorvik
