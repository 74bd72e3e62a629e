/*
 * Checks the progress callbacks that a HandoffRunState hands out for the row being run, stamped
 * with its index, the total and a file name. The export and extraction reporters call `progress`
 * at once, on the caller's thread. The byte-copy reporter instead queues each report for the
 * thread of `context`, so nothing arrives until that thread processes events.
 */
#include "handoff/HandoffRunState.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <thread>

using namespace dorvik;
using Phase = HandoffProgress::Phase;

TEST(HandoffRunStateTest, AdaptersReportTheRunningRow) {
    std::vector<HandoffProgress> reports;
    HandoffRunState state;
    state.total = 5;
    state.rowIndex = 2;
    state.progress = [&](const HandoffProgress& p) { reports.push_back(p); };

    state.exportReporter("A.mov")(0.5);
    state.extractionReporter("S.mp4")(0.5);
    // Extraction fills only the first 0.6 of the fraction: 0.5 arrives as 0.3 and a finished 1.0
    // as 0.6, while the export's 0.5 passes unchanged.
    state.extractionReporter("S.mp4")(1.0);
    EXPECT_EQ(reports, (std::vector<HandoffProgress>{{2, 5, "A.mov", Phase::copyingMedia, 0, 0, 0.5},
                                                     {2, 5, "S.mp4", Phase::extractingSubclip, 0, 0, 0.3},
                                                     {2, 5, "S.mp4", Phase::extractingSubclip, 0, 0, 0.6}}));
}

TEST(HandoffRunStateTest, ByteCopyReportsHopToTheContextThread) {
    QObject context;
    std::vector<HandoffProgress> reports;
    std::vector<bool> onContextThread;
    HandoffRunState state;
    state.total = 3;
    state.rowIndex = 1;
    state.context = &context;
    state.progress = [&](const HandoffProgress& p) {
        reports.push_back(p);
        onContextThread.push_back(QThread::currentThread() == context.thread());
    };
    auto reporter = state.byteCopyReporter("A.mov", 4096);
    std::thread worker([&] {
        reporter(1024);
        reporter(4096);
    });
    worker.join();
    EXPECT_TRUE(reports.empty());  // nothing is delivered on the copier's thread
    // Runs the event loop until both queued reports are in, or gives up after a timeout.
    QTRY_COMPARE(reports.size(), 2u);
    EXPECT_EQ(reports[0], (HandoffProgress{1, 3, "A.mov", Phase::copyingMedia, 1024, 4096, 0.0}));
    EXPECT_EQ(reports[1], (HandoffProgress{1, 3, "A.mov", Phase::copyingMedia, 4096, 4096, 0.0}));
    EXPECT_EQ(onContextThread, (std::vector<bool>{true, true}));
}

TEST(HandoffRunStateTest, ByteCopyReportsAfterTheEngineIsGoneAreDropped) {
    int delivered = 0;
    HandoffRunState state;
    state.progress = [&](const HandoffProgress&) { ++delivered; };
    auto context = std::make_unique<QObject>();
    state.context = context.get();
    auto reporter = state.byteCopyReporter("A.mov", 10);
    reporter(5);
    // The first report is still queued here and goes with its receiver; the second is made when no
    // receiver is left.
    context.reset();
    reporter(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}
