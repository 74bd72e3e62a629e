#include "platform/SerialExecutor.h"
#include "support/Await.h"

#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace dorvik {
namespace {

TEST(SerialExecutorTest, RunsOnTheWorkerAndResumesOnTheCallersThread) {
    SerialExecutor executor("test");
    QThread* caller = QThread::currentThread();
    QThread* resumedOn = nullptr;
    bool ranOnWorker = false;
    auto task = [&]() -> QCoro::Task<int> {
        auto job = [&] {
            ranOnWorker = executor.isCurrent() && QThread::currentThread() != caller;
            return 42;
        };
        const int value = co_await executor.run(job);
        resumedOn = QThread::currentThread();
        co_return value;
    };
    EXPECT_EQ(test::await(task()), 42);
    EXPECT_TRUE(ranOnWorker);
    EXPECT_EQ(resumedOn, caller);
}

TEST(SerialExecutorTest, JobsRunOneAtATimeInOrder) {
    SerialExecutor executor("test");
    std::vector<int> order;  // touched only on the worker
    std::atomic<int> running{0};
    bool overlapped = false;
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 20; ++i)
        tasks.push_back(executor.run([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            QThread::usleep(200);
            order.push_back(i);
            running.fetch_sub(1);
        }));
    for (auto& t : tasks) test::await(std::move(t));
    EXPECT_FALSE(overlapped);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
}

TEST(SerialExecutorTest, ExceptionsReachTheAwaitingCaller) {
    SerialExecutor executor("test");
    struct Refused : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    auto task = [&]() -> QCoro::Task<std::string> {
        auto refuse = []() -> int { throw Refused("no"); };
        try {
            co_await executor.run(refuse);
        } catch (const Refused& e) {
            co_return e.what();
        }
        co_return "not thrown";
    };
    EXPECT_EQ(test::await(task()), "no");
}

}  // namespace
}  // namespace dorvik
