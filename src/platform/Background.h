#pragma once
// The one way off the GUI thread and back.
//
// run() sends a blocking job to the shared pool; the awaiting coroutine resumes on its own thread (which
// must run a Qt event loop, as the GUI thread does) with the job's result, or with the job's exception
// rethrown there. Failures are exceptions on both sides of the hop, never result structs or nulls:
//
//     QCoro::Task<MediaAsset> load(std::filesystem::path path) {
//         auto open = [path] { return MediaAsset::open(path); };  // a named local (GCC 12, docs/coroutines.md)
//         co_return co_await background::run(std::move(open));
//     }
//
// detach() is for a task that nobody awaits (a menu command, a timer's save): whatever it throws is logged
// in the given category instead of vanishing with the task; TaskCancelled is not an error and is not
// logged as one. Actors own a SerialExecutor, which hops the same way onto its one worker thread.
#include "platform/Log.h"
#include "platform/base/TaskCancelled.h"

#include <QCoro/QCoroTask>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace dorvik::background {

namespace detail {

// Hands a job to some other thread.
using Post = std::function<void(std::function<void()>)>;

// Posts the job to the shared pool.
void postToPool(std::function<void()> job);

// Awaitable that runs `work` through `post` and then resumes the awaiting coroutine on the thread that
// awaited. A class with a constructor, not an aggregate: GCC 12 destroys an aggregate's members twice when
// it is built inside a co_await expression.
class Hop {
public:
    Hop(Post post, std::function<void()> work) : post_(std::move(post)), work_(std::move(work)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting);
    void await_resume() const noexcept {}

private:
    Post post_;
    std::function<void()> work_;
};

// What a job produced: its value or its exception, carried from the worker to the awaiting thread.
template <typename R>
class Outcome {
public:
    template <typename F>
    void capture(F& job) noexcept {
        try {
            if constexpr (std::is_void_v<R>) {
                job();
                value_.emplace(true);
            } else {
                value_.emplace(job());
            }
        } catch (...) {
            error_ = std::current_exception();
        }
    }
    R take() {
        if (error_) std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<R>) return std::move(*value_);
    }

private:
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value_;
    std::exception_ptr error_;
};

template <typename F>
QCoro::Task<std::invoke_result_t<F&>> runVia(Post post, F job) {
    using R = std::invoke_result_t<F&>;
    Outcome<R> outcome;
    // The coroutine frame outlives the hop, so the work may refer to it.
    std::function<void()> work = [&outcome, &job] { outcome.capture(job); };
    Hop hop(std::move(post), std::move(work));
    co_await hop;
    co_return outcome.take();
}

// Logs what a detached task threw; TaskCancelled only at debug level.
void logFailure(const char* category, std::exception_ptr error);

// Detached tasks not yet finished (settleDetached).
std::atomic<int>& detachedRunning();

template <typename T>
QCoro::Task<> watch(QCoro::Task<T> task, const char* category) {
    ++detachedRunning();
    try {
        co_await task;
    } catch (...) {
        logFailure(category, std::current_exception());
    }
    --detachedRunning();
}

}  // namespace detail

// Runs `job` on the shared pool; the task completes on the caller's thread with its result or rethrows
// what it threw.
template <typename F>
QCoro::Task<std::invoke_result_t<F&>> run(F job) {
    return detail::runVia(&detail::postToPool, std::move(job));
}

// Lets `task` run on by itself; anything it throws is logged in `category` (a string literal).
template <typename T>
void detach(QCoro::Task<T> task, const char* category) {
    // The watching task is dropped on purpose: a QCoro task frees itself when it finishes unawaited.
    detail::watch(std::move(task), category);
}

// Blocks until every job posted to the shared pool so far has run; their results are not delivered. For tests and
// benchmarks that look at what the jobs did, never for the GUI thread of the application.
void waitForPool();

// Waits for the jobs on the shared pool and delivers the results they posted home, until none are left.
// Called on the GUI thread before the objects that awaited them go (at quit), so no task is left
// suspended, holding its frame, when the process ends.
void settle();

// Runs the calling thread's events until every detached task has finished, or `timeout` has passed; whether they
// all did. For tests whose objects go while a detached task waits on a thread of its own (a SerialExecutor), which
// settle() does not wait for.
bool settleDetached(std::chrono::milliseconds timeout);

}  // namespace dorvik::background
