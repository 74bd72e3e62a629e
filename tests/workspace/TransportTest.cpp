/*
 * Runs transport actions and timeline controls against a fake player and reads back its rate, its
 * time and the moves it recorded. The shuttle tests depend on the rate left by the previous
 * action, because the next speed is worked out from it. Jumps are sent to the player unlimited,
 * and it is the player that keeps the time in range.
 */
#include "workspace/Transport.h"

#include "FakeKeyPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace dorvik;

TEST(Transport, ShuttleDoublesUpToEightAndTurnsAroundAtOnce) {
    test::FakeKeyPlayer player;
    std::vector<float> rates;
    for (int i = 0; i < 5; ++i) {
        transport::run(TransportAction::shuttleForward, player);
        rates.push_back(player.rate);
    }
    EXPECT_EQ(rates, (std::vector<float>{1, 2, 4, 8, 8}));

    rates.clear();
    // Starts again from rest, so the first -1 is a start and not a turn from 8.
    player.rate = 0;
    for (int i = 0; i < 5; ++i) {
        transport::run(TransportAction::shuttleBack, player);
        rates.push_back(player.rate);
    }
    EXPECT_EQ(rates, (std::vector<float>{-1, -2, -4, -8, -8}));

    struct Case {
        TransportAction action;
        float from, to;
    };
    // Against the direction of play the rate becomes 1 or -1 whatever the speed was; along it the
    // rate doubles up to eight, so -6 gives -8 and not -12. NaN is unequal to 0 and so counts as
    // playing.
    const Case cases[] = {
        {TransportAction::shuttleBack, 2, -1},      // J while playing forward reverses at once
        {TransportAction::shuttleForward, -4, 1},   // L while playing backward plays forward
        {TransportAction::shuttleForward, 0.5f, 1}, // a slow rate set elsewhere doubles
        {TransportAction::shuttleBack, -6, -8},     // doubling stops at eight
        {TransportAction::stop, 4, 0},
        {TransportAction::playPause, 0, 1},
        {TransportAction::playPause, 1, 0},
        {TransportAction::playPause, 0.5f, 0},      // any rate but 0 counts as playing
        {TransportAction::playPause, -2, 0},
        {TransportAction::playPause, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        player.rate = c.from;
        transport::run(c.action, player);
        EXPECT_EQ(player.rate, c.to) << "from " << c.from;
    }
}

// From 3 a jump back asks for 3 - 5 = -2, which the player records and then holds at 0. One step
// forward and two back leave the time one frame of 1/30 s before 5.
TEST(Transport, StepsAndJumpsGoThroughThePlayersClamps) {
    test::FakeKeyPlayer player;
    player.time = 3;
    transport::run(TransportAction::jumpBack, player);
    EXPECT_EQ(player.time, 0);
    transport::run(TransportAction::jumpForward, player);
    EXPECT_EQ(player.time, 5);
    transport::run(TransportAction::stepForward, player);
    transport::run(TransportAction::stepBack, player);
    transport::run(TransportAction::stepBack, player);
    EXPECT_EQ(player.moves, (std::vector<std::string>{"seek -2.000000", "seek 5.000000", "step 1", "step -1", "step -1"}));
    EXPECT_NEAR(player.time, 5 - 1.0 / 30, 1e-9);
}

// A filmstrip fraction is multiplied by the duration, so 0.75 of 40 s is 30, and 1.5 ends at 40.
// The scrubber passes seconds.
TEST(Transport, TheTimelineControlsSeekThroughThePlayer) {
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*move)(KeyPlayer&);
        double to;
    };
    const Case cases[] = {
        {"filmstrip at three quarters", [](KeyPlayer& p) { transport::seekToFilmstripFraction(p, 0.75); }, 30},
        {"filmstrip past its end", [](KeyPlayer& p) { transport::seekToFilmstripFraction(p, 1.5); }, 40},
        {"scrubber", [](KeyPlayer& p) { transport::seekFromScrubber(p, 12.5); }, 12.5},
        {"step button", [](KeyPlayer& p) { transport::stepPlayerFrames(p, -1); }, 10 - 1.0 / 30},
    };
    for (const Case& c : cases) {
        test::FakeKeyPlayer player;
        player.duration = 40;
        player.time = 10;
        c.move(player);
        EXPECT_NEAR(player.time, c.to, 1e-9) << c.what;
    }
}
