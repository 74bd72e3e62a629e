/*
 * Checks how the strip's inputs (the chosen clip, the active subclip, draft marks and player
 * times) become the values its rows display. A table covers which parts appear, then one full
 * example follows the times through.
 */
#include "workspace/ScrubberStrip.h"

#include <gtest/gtest.h>

using namespace dorvik;

namespace {

Subclip subclip(const std::string& id, double in, double out) {
    Subclip s;
    s.id = id;
    s.inSeconds = in;
    s.outSeconds = out;
    return s;
}

}  // namespace

TEST(ScrubberStrip, RowsFollowTheSelectionTheActiveSubclipAndThePlayer) {
    VideoItem bare;
    bare.id = "bare";
    VideoItem cut = bare;
    cut.id = "cut";
    // Stored order, not creation order: the markers keep it.
    cut.subclips = {subclip("s2", 20, 20), subclip("s1", 10, 14)};
    // Refers to an element inside the clip's own vector, so the subclips must not be added to or
    // replaced after this point.
    const Subclip& active = cut.subclips[1];

    struct Case {
        const char* name;
        const VideoItem* clip;
        const Subclip* active;
        bool editingBar, markers, outDraggable;
    };
    const Case cases[] = {
        {"no clip", nullptr, nullptr, false, false, false},
        {"clip without subclips", &bare, nullptr, false, false, true},
        {"clip with subclips", &cut, nullptr, false, true, true},
        {"editing a subclip", &cut, &active, true, true, true},
    };
    for (const Case& c : cases) {
        // Starts from default inputs in each round, so the two pointers alone decide the three
        // flags.
        scrubber_strip::Inputs in;
        in.selectedVideo = c.clip;
        in.activeSubclip = c.active;
        const scrubber_strip::Rows rows = scrubber_strip::rows(in);
        EXPECT_EQ(rows.showEditingBar, c.editingBar) << c.name;
        EXPECT_EQ(rows.showMarkers, c.markers) << c.name;
        EXPECT_EQ(rows.outBracketDraggable, c.outDraggable) << c.name;
    }

    // Editing 10…14 s with the playhead at 12 s: the scrubber spans the clip, the readout the subclip.
    scrubber_strip::Inputs in;
    in.selectedVideo = &cut;
    in.activeSubclip = &active;
    in.activeSubclipId = "s1";
    in.draftIn = 10;
    in.draftOut = 14;
    in.currentTime = 12;
    in.duration = 60;
    // Position and length within the subclip: 12 - 10 = 2 and 14 - 10 = 4. They feed the readout,
    // while the scrubber keeps 12 of 60.
    in.activeRangePosition = 2;
    in.activeRangeDuration = 4;
    in.rate = 0.5f;  // set elsewhere; any rate but 0 is playing
    const scrubber_strip::Rows rows = scrubber_strip::rows(in);
    EXPECT_EQ(rows.scrubber.currentTime, 12);
    EXPECT_EQ(rows.scrubber.duration, 60);
    EXPECT_EQ(rows.scrubber.draftInSeconds, 10);
    EXPECT_EQ(rows.scrubber.draftOutSeconds, 14);
    EXPECT_EQ(rows.transportTime, 2);
    EXPECT_EQ(rows.transportDuration, 4);
    EXPECT_TRUE(rows.isPlaying);
    // Guards the index below. Both subclips get a marker, even s2, whose in and out are equal.
    ASSERT_EQ(rows.markers.size(), 2u);
    EXPECT_EQ(rows.markers[0].id, "s2");
    // Markers are placed on the clip's 60 seconds, not the subclip's 4.
    EXPECT_EQ(rows.markerDuration, 60);
    EXPECT_EQ(rows.activeSubclipId, "s1");
}

