#pragma once
// A serial executor: one worker thread that runs jobs one at a time, in the order they were given.
//
// A service that behaves as an actor owns one and sends every operation that touches its state
// through run(); the state is then only ever used on the worker, so it needs no lock. The awaiting
// coroutine resumes as after background::run(): on the thread that awaited, with the job's result or
// with the exception the job threw.
//
//     class Registry {
//     public:
//         QCoro::Task<int> count() { return executor_.run([this] { return int(rows_.size()); }); }
//     private:
//         std::vector<Row> rows_;
//         SerialExecutor executor_{"Registry"};  // declared last: destroyed first, so jobs never outlive the state
//     };
#include "platform/Background.h"

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace dorvik {

class SerialExecutor {
public:
    // `name` names the worker thread (shown by debuggers; the first 15 bytes are kept).
    explicit SerialExecutor(std::string name);
    // Runs the jobs already queued, then ends the worker. Awaiting callers still resume afterwards.
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    // Runs `job` on the worker after every job given before it; the returned task completes on the
    // caller's thread with the job's result, or rethrows what the job threw.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F&>> run(F job);

    // Queues a job without waiting for it. Exceptions it throws are logged and dropped.
    void post(std::function<void()> job);

    // True on the worker thread (for assertions).
    bool isCurrent() const { return std::this_thread::get_id() == worker_.get_id(); }

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::string name_;
    std::thread worker_;
};

template <typename F>
QCoro::Task<std::invoke_result_t<F&>> SerialExecutor::run(F job) {
    return background::detail::runVia([this](std::function<void()> work) { post(std::move(work)); }, std::move(job));
}

}  // namespace dorvik
