/*
 * Pins down the small rules of the transcript player's transport: the time text, which duration
 * counts, when the overlay shows and what a subclip id allows. The functions are called directly
 * with plain values and clips built on the spot, so no player or screen model takes part. The
 * tests share no state and can run in any order.
 */
#include "transcript_ui/TranscriptTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dorvik {
namespace {

namespace tt = transcript_transport;

TEST(TranscriptTransport, PlaybackTimeReadsMinutesThenHours) {
    struct Case {
        double seconds;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Seconds are cut, not rounded: 3599.9 reads 59:59 and does not tip over into 1:00:00.
    // Negative and non-finite input gives 00:00, with two minute digits, which tells it apart from
    // a real 0:00.
    for (const Case& c : {Case{0, "0:00"}, Case{0.99, "0:00"}, Case{65, "1:05"}, Case{65.9, "1:05"}, Case{599, "9:59"},
                          Case{3599.9, "59:59"}, Case{3600, "1:00:00"}, Case{3725, "1:02:05"}, Case{36000, "10:00:00"},
                          Case{-0.5, "00:00"}, Case{std::nan(""), "00:00"}, Case{inf, "00:00"}, Case{-inf, "00:00"}})
        EXPECT_EQ(tt::formatPlaybackTime(c.seconds).toStdString(), c.text) << c.seconds;
    EXPECT_EQ(tt::readout(65, 3725), "1:05 / 1:02:05");
}

TEST(TranscriptTransport, TheClipsDurationWinsWhenItKnowsOne) {
    VideoItem clip;
    clip.durationSeconds = 12.5;
    EXPECT_EQ(tt::duration(&clip, 30), 12.5);
    clip.durationSeconds = 0;
    EXPECT_EQ(tt::duration(&clip, 30), 30) << "unknown: the player's";
    EXPECT_EQ(tt::duration(nullptr, 30), 30);
}

TEST(TranscriptTransport, OverlayShowsWhilePausedOrUnderThePointer) {
    EXPECT_TRUE(tt::overlayVisible(0, false));
    EXPECT_TRUE(tt::overlayVisible(0, true));
    EXPECT_FALSE(tt::overlayVisible(1, false));
    EXPECT_TRUE(tt::overlayVisible(1, true));
    EXPECT_EQ(tt::playPauseSymbol(0), "play.fill");
    EXPECT_EQ(tt::playPauseSymbol(1), "pause.fill");
}

// "Exit subclip" and the bracket drags follow the id; the badge and the trim bar need the subclip itself.
TEST(TranscriptTransport, TheActiveSubclipIdAndTheSubclipItself) {
    VideoItem clip;
    Subclip named;
    named.id = "s1";
    named.label = "Intro";
    named.creationIndex = 1;
    Subclip plain;
    plain.id = "s2";
    plain.creationIndex = 4;
    // An empty label differs from an unset one: plain has none and gets its creation index, 4, in
    // the badge, while blank keeps its empty text.
    Subclip blank;
    blank.id = "s3";
    blank.label = "";
    clip.subclips = {named, plain, blank};

    EXPECT_EQ(tt::activeSubclip(clip, std::nullopt), nullptr);
    EXPECT_FALSE(tt::showsExitSubclip(std::nullopt));
    EXPECT_FALSE(tt::bracketsDraggable(std::nullopt)) << "left-over drafts show but do not move";

    const std::optional<std::string> gone = "elsewhere";
    EXPECT_EQ(tt::activeSubclip(clip, gone), nullptr);
    EXPECT_TRUE(tt::showsExitSubclip(gone));
    EXPECT_TRUE(tt::bracketsDraggable(gone));

    // The ASSERT ends the test before the next line could dereference null.
    ASSERT_NE(tt::activeSubclip(clip, std::string("s2")), nullptr);
    EXPECT_EQ(tt::activeSubclip(clip, std::string("s2"))->id, "s2");
    EXPECT_EQ(tt::badgeText(named), "Constrained: Intro");
    EXPECT_EQ(tt::badgeText(plain), "Constrained: Subclip 4");
    EXPECT_EQ(tt::badgeText(blank), "Constrained: ") << "an empty label is still a label";
}

}  // namespace
}  // namespace dorvik
