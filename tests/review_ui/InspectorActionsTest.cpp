/*
 * Checks the edits that the inspector's flags and actions make to a clip. Each action returns a
 * ProjectEdit, which the helper runs on a small project so that the tests can look at the
 * resulting clip instead of the edit itself. The flags are addressed by position, so their order
 * is part of what is tested.
 */
#include "review_ui/InspectorActions.h"

#include "review/ReviewTestClips.h"
#include "model/Project.h"

#include <gtest/gtest.h>

using namespace dorvik;

namespace {

// The clip after running `edit` on a project that holds `before` and a bystander.
VideoItem after(const VideoItem& before, const ProjectEdit<>& edit) {
    Project p;
    // The bystander goes first and the clip second. An edit that ignores the clip's id and changes
    // the first video is caught by the comparison below.
    VideoItem other = review_test::clip("other.mov");
    p.videos = ClipList{other, before};
    // The edit changes the project in place; a fixed sample date keeps the result repeatable.
    edit.change(p, test::sampleDate());
    EXPECT_EQ(p.videos[0], other) << "only the shown clip changes";
    return p.videos[1];
}

}  // namespace

// The rows must stand in the order of inspectorFlags(), and there must be one for each flag,
// because the loop runs over the flags and indexes this table.
TEST(InspectorActions, FlagsInOrderWithTheirKeysColoursAndEdits) {
    struct Expected {
        const char *title, *symbol, *shortcut;
        InspectorFlag::Tint tint;
    } expected[] = {
        {"Favorite", "heart.fill", "F", InspectorFlag::Tint::accent},
        {"Selected", "checkmark.circle.fill", "S", InspectorFlag::Tint::accent},
        {"Reviewed", "eye.fill", "R", InspectorFlag::Tint::accent},
        {"Rejected", "xmark.circle.fill", "X", InspectorFlag::Tint::red},
        {"Speech", "waveform", "W", InspectorFlag::Tint::accent},
    };
    const auto& flags = inspectorFlags();
    const VideoItem clip = review_test::clip("a.mov");
    for (std::size_t i = 0; i < flags.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(flags[i].title, expected[i].title);
        EXPECT_EQ(flags[i].symbol, expected[i].symbol);
        EXPECT_EQ(flags[i].shortcut, expected[i].shortcut);
        EXPECT_EQ(flags[i].tint, expected[i].tint);
        // Off on a fresh clip; its toggle turns this flag on (and, for a favourite or a select, the
        // store's mark-reviewed rule turns Reviewed on as well).
        EXPECT_FALSE(flags[i].isOn(clip));
        const VideoItem toggled = after(clip, flags[i].toggle(clip.id));
        // Positions 0 and 1 are Favorite and Selected, and position 2 is Reviewed. Toggling
        // Favorite must therefore leave flags 0 and 2 on and the other three off, while toggling
        // Rejected leaves just flag 3 on.
        const bool marksReviewed = i == 0 || i == 1;
        for (std::size_t j = 0; j < flags.size(); ++j)
            EXPECT_EQ(flags[j].isOn(toggled), i == j || (marksReviewed && j == 2)) << flags[j].title.toStdString();
    }
}

// The field is optional, so absent and false are separate stored values that both read as off.
// Position 4 is the Speech row of the flags test.
TEST(InspectorActions, SpeechCountsAbsentAsOffAndPressingSetsIt) {
    const InspectorFlag& speech = inspectorFlags()[4];
    VideoItem clip = review_test::clip("a.mov");
    ASSERT_FALSE(clip.hasSpeech.has_value());
    EXPECT_FALSE(speech.isOn(clip));
    EXPECT_EQ(after(clip, speech.toggle(clip.id)).hasSpeech, true);
    clip.hasSpeech = false;
    EXPECT_FALSE(speech.isOn(clip));
}

TEST(InspectorActions, RatingRotationNotesAndTagsEditTheShownClip) {
    // Starting with old notes and two tags shows whether an edit replaces, appends or removes.
    // Each result comes from this same clip, so the checks up to the rotation loop do not build on
    // each other.
    VideoItem clip = review_test::clip("a.mov");
    clip.notes = "old";
    clip.tags = {"b-roll", "drone"};

    EXPECT_EQ(after(clip, inspector_actions::rate(clip, 4)).rating, 4);
    EXPECT_EQ(after(clip, inspector_actions::setNotes(clip, QStringLiteral("new take"))).notes, "new take");
    // Deleting all the text clears the notes.
    EXPECT_EQ(after(clip, inspector_actions::setNotes(clip, QString())).notes, std::nullopt);
    EXPECT_EQ(after(clip, inspector_actions::addTag(clip, QStringLiteral("night"))).tags,
              (std::vector<std::string>{"b-roll", "drone", "night"}));
    EXPECT_EQ(after(clip, inspector_actions::removeTag(clip, QStringLiteral("b-roll"))).tags,
              (std::vector<std::string>{"drone"}));

    // The rotation button walks none → 0 → 90 → 180 → 270 → none; Reset clears from anywhere.
    std::vector<std::optional<int64_t>> seen;
    for (int i = 0; i < 5; ++i) {
        // The clip is replaced by the result each time, because the next step is worked out from
        // the clip handed in.
        clip = after(clip, inspector_actions::cycleRotation(clip));
        seen.push_back(clip.manualRotationDegrees);
    }
    EXPECT_EQ(seen, (std::vector<std::optional<int64_t>>{0, 90, 180, 270, std::nullopt}));
    // Zero degrees is an override in its own right, so Reset has to remove the value, not set it
    // to 0.
    clip.manualRotationDegrees = 0;
    EXPECT_EQ(after(clip, inspector_actions::resetRotation(clip)).manualRotationDegrees, std::nullopt);
}
