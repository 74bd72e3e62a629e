/*
 * Checks that requests move a cancel token from none through graceful to hard and never back, even
 * from eight threads at once, and that its hard-stop flag rises with the hard stage. It also
 * checks that an ErrorBox keeps the last exception put into it.
 */
#include "platform/base/CancelToken.h"
#include "export/ErrorBox.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

using namespace dorvik;

TEST(CancelTokenTest, StagesOnlyRise) {
    CancelToken token;
    EXPECT_EQ(token.stage(), CancelStage::none);
    token.escalate(CancelStage::none);
    EXPECT_EQ(token.stage(), CancelStage::none);
    token.escalate(CancelStage::hard);
    // Escalating to a lower stage is ignored, not an error.
    token.escalate(CancelStage::graceful);
    EXPECT_EQ(token.stage(), CancelStage::hard);
    EXPECT_LT(CancelStage::none, CancelStage::graceful);
    EXPECT_LT(CancelStage::graceful, CancelStage::hard);
    EXPECT_EQ(cancelStageFromRaw(1), CancelStage::graceful);
    EXPECT_EQ(cancelStageFromRaw(3), std::nullopt);
    EXPECT_EQ(cancelStageFromRaw(-1), std::nullopt);
}

TEST(CancelTokenTest, TwoStepRequestAndHardStopFlag) {
    CancelToken token;
    // Taken before the first request, the flag still sees the later stop: it shares its state with
    // the token.
    const auto flag = token.hardStopFlag();
    token.requestCancel();
    EXPECT_EQ(token.stage(), CancelStage::graceful);
    EXPECT_FALSE(flag->stopRequested());
    token.requestCancel();
    EXPECT_EQ(token.stage(), CancelStage::hard);
    EXPECT_TRUE(flag->stopRequested());
    token.requestCancel();
    EXPECT_EQ(token.stage(), CancelStage::hard);
}

TEST(CancelTokenTest, ConcurrentRequestsNeverLowerTheStage) {
    CancelToken token;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 1000; ++j) {
                token.requestCancel();
                // A thread's own request has been made by now, so no interleaving may show none
                // again.
                EXPECT_NE(token.stage(), CancelStage::none);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(token.stage(), CancelStage::hard);
}

TEST(ErrorBoxTest, EmptyUntilSetAndLastWins) {
    ErrorBox box;
    EXPECT_FALSE(box.value());
    box.set(std::runtime_error("first"));
    box.set(std::runtime_error("second"));
    try {
        std::rethrow_exception(box.value());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
}
