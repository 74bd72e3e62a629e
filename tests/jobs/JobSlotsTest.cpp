// The process-wide limit on heavy work: at most `capacity` leases at once, waiters served in order, and a
// waiter whose token turns hard leaves the queue.
#include "jobs/JobSlots.h"

#include "platform/Background.h"
#include "platform/base/TaskCancelled.h"

#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorvik {
namespace {

// Takes a slot, notes it, and holds it until `release` is set.
QCoro::Task<> take(JobSlots& limit, std::shared_ptr<CancelToken> token, std::string name, std::vector<std::string>& log,
                   const bool& release) {
    // The limit, the log and the release flag are references, so the test's locals must outlive
    // this coroutine. That is why both tests end by waiting until no slot is in use.
    try {
        // The lease belongs to the try block, so the slot is held for as long as the loop below
        // runs and goes back when it ends.
        JobSlots::Lease lease = co_await limit.acquire(std::move(token));
        log.push_back(name);
        while (!release) {
            auto pause = [] {};
            // Awaiting an empty background job gives control back to the event loop between two
            // looks at the flag. A plain loop would block the thread that has to set it.
            co_await background::run(std::move(pause));
        }
    } catch (const TaskCancelled&) {
        log.push_back(name + " cancelled");
    }
}

TEST(JobSlots, ServesWaitersInOrderOneAtATime) {
    JobSlots limit(1);
    std::vector<std::string> log;
    bool releaseA = false, releaseB = false, releaseC = false;
    background::detach(take(limit, std::make_shared<CancelToken>(), "A", log, releaseA), "test");
    background::detach(take(limit, std::make_shared<CancelToken>(), "B", log, releaseB), "test");
    background::detach(take(limit, std::make_shared<CancelToken>(), "C", log, releaseC), "test");
    // The event loop has not run since the three calls: each coroutine ran straight to its first
    // suspension, so A already has its slot and B and C are queued.
    EXPECT_EQ(log, std::vector<std::string>{"A"});
    EXPECT_EQ(limit.inUse(), 1);
    EXPECT_EQ(limit.waiting(), 2u);
    releaseA = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log.back(), "B");
    EXPECT_EQ(limit.inUse(), 1);
    // C is released before it has a slot, so it logs its name and leaves without pausing once.
    releaseB = releaseC = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 3 && limit.inUse() == 0; }));
    EXPECT_EQ(log.back(), "C");
}

TEST(JobSlots, AHardTokenLeavesTheQueue) {
    JobSlots limit(1);
    std::vector<std::string> log;
    bool releaseA = false, releaseB = true;
    auto tokenB = std::make_shared<CancelToken>();
    background::detach(take(limit, std::make_shared<CancelToken>(), "A", log, releaseA), "test");
    background::detach(take(limit, tokenB, "B", log, releaseB), "test");
    // The first request makes the token graceful and the second, below, makes it hard. Waking the
    // queue after each one shows that the stage decides, not the wake.
    tokenB->requestCancel();
    limit.wakeCancelled();
    QTest::qWait(20);
    EXPECT_EQ(log, std::vector<std::string>{"A"}) << "graceful still waits";
    tokenB->requestCancel();
    limit.wakeCancelled();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.size() == 2; }));
    EXPECT_EQ(log.back(), "B cancelled");
    EXPECT_EQ(limit.waiting(), 0u);
    auto hard = std::make_shared<CancelToken>();
    hard->escalate(CancelStage::hard);
    background::detach(take(limit, hard, "C", log, releaseB), "test");
    EXPECT_EQ(log.back(), "C cancelled") << "a hard token never waits";
    releaseA = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return limit.inUse() == 0; }));
}

}  // namespace
}  // namespace dorvik
