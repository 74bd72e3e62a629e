// Linked tokens: a batch's cancel reaches its rows and their media pumps; a row's reaches only itself.
#include "platform/base/CancelToken.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

// Three tokens hang in a chain, and each case raises one of them and then reads all three. Raising
// the row to hard must read none, hard, hard: the pump follows the row while the batch stays as it
// was.
TEST(CancelTokenLink, ARiseReachesEveryChildBelowAndNoParentAbove) {
    struct Case {
        const char* what;
        int raised;  // 0 the batch, 1 the row, 2 the row's own child
        CancelStage stage;
        CancelStage batch, row, pump;  // what each level reads afterwards
    };
    const Case cases[] = {
        {"batch graceful", 0, CancelStage::graceful, CancelStage::graceful, CancelStage::graceful,
         CancelStage::graceful},
        {"batch hard", 0, CancelStage::hard, CancelStage::hard, CancelStage::hard, CancelStage::hard},
        {"row hard", 1, CancelStage::hard, CancelStage::none, CancelStage::hard, CancelStage::hard},
        {"pump graceful", 2, CancelStage::graceful, CancelStage::none, CancelStage::none, CancelStage::graceful},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto batch = std::make_shared<CancelToken>();
        auto row = batch->child();
        auto pump = row->child();
        const CancelToken* levels[] = {batch.get(), row.get(), pump.get()};
        // The array holds pointers to const, so calling escalate needs the cast; the tokens
        // themselves were not created const, which keeps it legal.
        const_cast<CancelToken*>(levels[c.raised])->escalate(c.stage);
        EXPECT_EQ(batch->stage(), c.batch);
        EXPECT_EQ(row->stage(), c.row);
        EXPECT_EQ(pump->stage(), c.pump);
        // The flag stands for the hard stage alone, so a graceful cancel must leave it unset.
        EXPECT_EQ(pump->hardStopFlag()->stopRequested(), c.pump == CancelStage::hard);
    }
}

TEST(CancelTokenLink, AChildStartsAtItsParentsStageAndAHigherChildKeepsItsOwn) {
    CancelToken batch;
    batch.requestCancel();
    auto late = batch.child();
    EXPECT_EQ(late->stage(), CancelStage::graceful);
    EXPECT_TRUE(late->cancelRequested());

    CancelToken other;
    auto row = other.child();
    row->escalate(CancelStage::hard);
    // A stage passed down may raise a child but not lower it, so the row stays hard.
    other.escalate(CancelStage::graceful);
    EXPECT_EQ(row->stage(), CancelStage::hard);
}

TEST(CancelTokenLink, ADroppedChildIsForgotten) {
    CancelToken batch;
    std::weak_ptr<CancelToken> weak;
    {
        auto row = batch.child();
        // Just a weak pointer outlives the block, so it expires at the closing brace unless the
        // parent keeps its child alive.
        weak = row;
    }
    EXPECT_TRUE(weak.expired());
    batch.escalate(CancelStage::hard);  // nothing left to reach
    EXPECT_TRUE(batch.hardStopFlag()->stopRequested());
}

}  // namespace
}  // namespace dorvik
