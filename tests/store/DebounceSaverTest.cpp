/*
 * Checks when a saver that gathers requests actually saves: 0.25 s after the last request, but no
 * later than 2 s after the first of a burst. A hand-driven clock makes the start times exact, and
 * a gate can hold a save open to show what happens while one is running. Tests call schedule() or
 * flush(), move the clock and compare the recorded times. The last test uses the system clock
 * instead.
 */
#include "store/DebounceSaver.h"

#include "store/ManualClock.h"
#include "support/Await.h"

#include <QTest>
#include <gtest/gtest.h>

#include <vector>

namespace dorvik {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::ManualClock;
using Ms = std::chrono::milliseconds;

// The save callback captures this, so a Fixture must stay where it was built. The clock is a
// member, hence the deleter that does nothing. The saver is declared last and so its reference is
// released first, while the clock, gate and vectors still exist.
struct Fixture {
    ManualClock clock;
    Gate gate;
    std::vector<Ms> starts;    // when each save began
    std::vector<Ms> finishes;  // when each save ended
    std::shared_ptr<DebounceSaver> saver = DebounceSaver::create(
        [this]() -> QCoro::Task<> {
            starts.push_back(std::chrono::duration_cast<Ms>(clock.elapsed()));
            co_await gate.wait();
            finishes.push_back(std::chrono::duration_cast<Ms>(clock.elapsed()));
        },
        std::shared_ptr<DebounceClock>(&clock, [](DebounceClock*) {}));
};

TEST(DebounceSaverTest, SingleRequestSavesOnceAfterTheQuietWait) {
    Fixture f;
    EXPECT_DOUBLE_EQ(f.saver->quietWait(), 0.25);
    EXPECT_DOUBLE_EQ(f.saver->maxWait(), 2.0);
    f.saver->schedule();
    f.clock.advanceTo(249ms);
    EXPECT_TRUE(f.starts.empty());
    f.clock.advanceTo(10s);
    EXPECT_EQ(f.starts, std::vector<Ms>{250ms});
    EXPECT_FALSE(f.saver->isPending());
}

TEST(DebounceSaverTest, SteadyRequestsSaveEveryTwoSecondsThenAfterTheLast) {
    Fixture f;
    // The burst opened at 0 saves at 2000 ms, and the request made at that moment opens the next,
    // which saves at 4000. The third ends with the last request at 4900, so 4900 + 250 = 5150
    // comes before its limit of 6000.
    for (int i = 0; i < 50; ++i) {  // every 0.1 s for 5 s
        f.clock.advanceTo(Ms(i * 100));
        f.saver->schedule();
    }
    f.clock.advanceTo(20s);
    EXPECT_EQ(f.starts, (std::vector<Ms>{2000ms, 4000ms, 5150ms}));
}

TEST(DebounceSaverTest, LateRequestsInABurstWaitOnlyForWhatIsLeft) {
    Fixture f;
    for (int i = 0; i <= 9; ++i) {  // 0.0 … 1.8 s
        f.clock.advanceTo(Ms(i * 200));
        f.saver->schedule();
    }
    f.clock.advanceTo(1900ms);
    f.saver->schedule();  // 1.9 s into the burst: 0.1 s left
    f.clock.advanceTo(1999ms);
    EXPECT_TRUE(f.starts.empty());
    f.clock.advanceTo(2000ms);
    EXPECT_EQ(f.starts, std::vector<Ms>{2000ms});

    // A request found 2.0 s or more into its burst (the GUI thread was busy) does not wait at all.
    f.saver->schedule();
    // The burst opened at 2000 ms, and the jump to 5000 passes its deadline without a save. The
    // next request finds 3 s gone, and advancing by 0 ms is enough to start the save.
    f.clock.jump(3s);
    f.saver->schedule();
    f.clock.advanceBy(0ms);
    EXPECT_EQ(f.starts, (std::vector<Ms>{2000ms, 5000ms}));
}

TEST(DebounceSaverTest, RequestDuringARunningSaveOpensANewBurst) {
    Fixture f;
    f.gate.close();
    f.saver->schedule();
    f.clock.advanceTo(250ms);
    ASSERT_EQ(f.starts.size(), 1u);  // first save running, held by the gate
    f.clock.advanceTo(300ms);
    f.saver->schedule();
    // 300 + 250 = 550: the second save starts although the first is still held at the gate, so
    // saves may overlap.
    f.clock.advanceTo(550ms);
    EXPECT_EQ(f.starts, (std::vector<Ms>{250ms, 550ms}));
    EXPECT_TRUE(f.finishes.empty());
    f.gate.release();  // the first save was never cancelled
    EXPECT_EQ(f.finishes.size(), 2u);
}

TEST(DebounceSaverTest, FlushSavesAPendingRequestAtOnceAndOnlyThen) {
    Fixture f;
    auto idle = f.saver->flush();
    EXPECT_TRUE(idle.isReady());
    EXPECT_TRUE(f.starts.empty());

    f.saver->schedule();
    f.clock.advanceTo(100ms);
    f.gate.close();
    auto flushing = f.saver->flush();
    EXPECT_EQ(f.starts, std::vector<Ms>{100ms});
    EXPECT_FALSE(flushing.isReady());  // returns only once the save has finished
    f.gate.release();
    EXPECT_TRUE(flushing.isReady());
    f.clock.advanceTo(10s);  // the cancelled wait never saves
    EXPECT_EQ(f.starts.size(), 1u);
    EXPECT_EQ(f.clock.pendingWaits(), 0u);
}

TEST(DebounceSaverTest, ADroppedSaverStillSavesItsWaitingRequest) {
    Fixture f;
    std::weak_ptr<DebounceSaver> weak = f.saver;
    f.saver->schedule();
    // Drops the fixture's own reference. The waiting request keeps the saver alive until its save
    // is done, after which nothing holds it.
    f.saver.reset();
    EXPECT_FALSE(weak.expired());
    f.clock.advanceTo(250ms);
    EXPECT_EQ(f.starts, std::vector<Ms>{250ms});
    EXPECT_TRUE(weak.expired());
}

TEST(DebounceSaverTest, StoreFactorySaverRunsOnTheSystemClock) {
    int saves = 0;
    auto factory = DebounceSaver::storeFactory();
    auto saver = factory([&]() -> QCoro::Task<> {
        ++saves;
        co_return;
    });
    saver->schedule();
    test::await(saver->flush());
    EXPECT_EQ(saves, 1);
    saver->schedule();
    // The save is due after about a quarter of a second; 5000 ms is only an upper limit for slow
    // machines. qWaitFor keeps the event loop running in the meantime.
    EXPECT_TRUE(QTest::qWaitFor([&] { return saves == 2; }, 5000));
}

}  // namespace
}  // namespace dorvik
