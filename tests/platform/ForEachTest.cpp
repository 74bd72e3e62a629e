/*
 * Checks how forEach spreads indexed items over threads, and how a failure or a stop request ends
 * the run early. The functions passed in record their calls in local variables captured by
 * reference, so forEach must not return while a call is still running. Exact orders are expected
 * only where one thread is allowed.
 */
#include "platform/WorkerPool.h"
#include "platform/base/StopFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace dorvik {
namespace {

TEST(ForEachTest, RunsEveryItemOnceOnAtMostTheThreadsAllowed) {
    struct Case {
        std::size_t count, maxThreads;
    };
    // The cases cover no items, a thread limit of 0, which still runs the items on one thread, and
    // more threads than items.
    for (const Case c : {Case{0, 4}, Case{1, 8}, Case{5, 0}, Case{1000, 3}, Case{3, 16}}) {
        std::vector<std::atomic<int>> runs(c.count);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        forEach(c.count, c.maxThreads, [&](std::size_t i) {
            ++runs[i];
            // The counters are atomic, but the set is shared and needs the lock.
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i], 1) << c.count << " item " << i;
        EXPECT_LE(threads.size(), std::max<std::size_t>(1, c.maxThreads)) << c.count;
    }
}

TEST(ForEachTest, RethrowsTheFirstFailureAndStartsNothingAfterIt) {
    std::vector<std::size_t> ran;
    try {
        forEach(10, 1, [&](std::size_t i) {
            ran.push_back(i);
            if (i == 3) throw std::runtime_error("item 3");
            // A logic_error is not a runtime_error, so if item 4 ran and its failure won, the
            // handler below would not catch it.
            if (i == 4) throw std::logic_error("item 4");
        });
        ADD_FAILURE() << "nothing thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 3");
    }
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2, 3}));

    // With several threads every item still runs at most once and the failure arrives.
    std::atomic<int> started{0};
    EXPECT_THROW(forEach(200, 4,
                         [&](std::size_t i) {
                             ++started;
                             if (i == 0) throw std::runtime_error("first");
                         }),
                 std::runtime_error);
    // Other threads may have started items before the failure of item 0 is noticed, so only the
    // upper bound is certain.
    EXPECT_LE(started.load(), 200);
}

TEST(ForEachTest, AStopRequestStartsNoFurtherItem) {
    StopFlag stop;
    std::vector<std::size_t> ran;
    forEach(
        10, 1,
        [&](std::size_t i) {
            ran.push_back(i);
            // The request does not interrupt item 2, which finishes; item 3 is the first one not
            // started.
            if (i == 2) stop.requestStop();
        },
        &stop);
    EXPECT_EQ(ran, (std::vector<std::size_t>{0, 1, 2}));

    int calls = 0;
    // The flag is still set from above, so this run ends before its first item.
    forEach(5, 3, [&](std::size_t) { ++calls; }, &stop);
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace dorvik
