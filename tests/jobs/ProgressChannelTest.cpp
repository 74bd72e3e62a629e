// Reports from worker threads reach the owner's thread, coalesced, and none after the channel closes.
#include "jobs/ProgressChannel.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace dorvik {
namespace {

TEST(ProgressChannel, DeliversOnTheOwnersThreadTheLatestReportOnce) {
    QObject owner;
    std::vector<int> delivered;
    std::vector<bool> onOwnerThread;
    ProgressChannel<int> channel(&owner, [&](const int& report) {
        delivered.push_back(report);
        onOwnerThread.push_back(QThread::currentThread() == owner.thread());
    });
    // The worker posts through its own copy of the channel, which still reaches the same callback.
    // The join keeps the owner's thread from handling events until all 100 posts are in, so a
    // single delivery of 100 is certain and not a matter of timing.
    std::thread worker([channel] {
        for (int i = 1; i <= 100; ++i) channel.post(i);
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, std::vector<int>{100});
    EXPECT_EQ(onOwnerThread, std::vector<bool>{true});

    // A delivery must leave the channel ready to schedule the next one.
    channel.post(101);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, (std::vector<int>{100, 101}));
}

TEST(ProgressChannel, DropsWhatWaitsOnceClosedOrTheOwnerIsGone) {
    std::vector<int> delivered;
    {
        QObject owner;
        ProgressChannel<int> channel(&owner, [&](const int& report) { delivered.push_back(report); });
        // Report 1 is already waiting when the channel closes and 2 comes after it; 3 and 4 do the
        // same around the owner's destruction.
        channel.post(1);
        channel.close();
        channel.post(2);
        QCoreApplication::processEvents();
    }
    auto owner = std::make_unique<QObject>();
    ProgressChannel<int> orphan(owner.get(), [&](const int& report) { delivered.push_back(report); });
    orphan.post(3);
    owner.reset();
    orphan.post(4);
    QCoreApplication::processEvents();
    EXPECT_TRUE(delivered.empty());
}

}  // namespace
}  // namespace dorvik
