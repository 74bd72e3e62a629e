/*
 * Checks that background::run does its job on another thread and comes back to the caller's thread
 * with the value or the exception, and that background::detach logs what a task throws unless it
 * is a cancellation. The first test waits for its coroutine through test::await, the second
 * watches the captured log.
 */
#include "platform/Background.h"

#include "platform/Log.h"
#include "store/LogCapture.h"
#include "support/Await.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace dorvik {
namespace {

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST(BackgroundTest, RunsOffTheCallersThreadAndResumesOnItWithTheResultOrTheException) {
    QThread* caller = QThread::currentThread();
    for (const bool fails : {false, true}) {
        QThread* ranOn = nullptr;
        QThread* resumedOn = nullptr;
        auto task = [&]() -> QCoro::Task<std::string> {
            // Holds references to locals of the loop body, which is sound because test::await
            // returns only after the task has finished.
            auto job = [&] {
                ranOn = QThread::currentThread();
                if (fails) throw Refused("Disk full");
                return std::string("done");
            };
            std::string outcome;
            try {
                outcome = co_await background::run(std::move(job));
            } catch (const Refused& e) {
                outcome = std::string("threw: ") + e.what();
            }
            // Set after the catch, so the return to the caller's thread is checked for both
            // outcomes.
            resumedOn = QThread::currentThread();
            co_return outcome;
        };
        EXPECT_EQ(test::await(task()), fails ? "threw: Disk full" : "done");
        EXPECT_NE(ranOn, caller);
        EXPECT_EQ(resumedOn, caller);
    }
}

TEST(BackgroundTest, DetachedTasksLogWhatTheyThrowButNotCancellation) {
    const char* category = "BackgroundTest";
    test::LogCapture capture(log::categoryName(QString::fromUtf8(category)));

    auto cancelled = []() -> QCoro::Task<> {
        throw TaskCancelled();
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself, before detach() had a task.
        co_return;
    };
    background::detach(cancelled(), category);
    EXPECT_TRUE(capture.messages().isEmpty()) << capture.messages().join(u'\n').toStdString();

    // Thrown after the task has suspended and resumed, long after detach() returned.
    auto failing = []() -> QCoro::Task<int> {
        auto job = []() -> int { throw Refused("Disk full"); };
        co_return co_await background::run(std::move(job));
    };
    background::detach(failing(), category);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !capture.messages().isEmpty(); }));
    EXPECT_EQ(capture.messages(), QStringList{QStringLiteral("task failed: Disk full")});
}

}  // namespace
}  // namespace dorvik
