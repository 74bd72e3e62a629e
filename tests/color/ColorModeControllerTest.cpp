/*
 * Runs the colour screen's controller over a project, the review state, a player and the window's
 * selection, and checks how they stay in step. Appearing connects the view model to the store and
 * settles the focused clip; clicks then change the selection sets, the focus and the playback
 * range. Edits travel from the draft through a commit into the store, and store changes made
 * elsewhere come back into the draft while the screen is showing. After it disappears they no
 * longer do, until it appears again.
 */
#include "color/ui/ColorModeController.h"

#include "color/ColorRig.h"
#include "color/ui/ColorViewModel.h"
#include "platform/Settings.h"
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "store/AppPreferences.h"
#include "store/ClipEdits.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using color_test::ColorRig;
using color_test::clip;
using color_test::grade;
using color_test::sub;

// Lets the tests build a real player without opening an audio output.
MediaPlayer::Options silent() {
    MediaPlayer::Options o;
    o.audioOutput = false;
    return o;
}

// The window's clip and subclip sets, which the screen binds to.
struct WindowSelection : ObservedState {
    Observed<std::set<std::string>> clipIds{this};
    Observed<std::set<std::string>> subclipIds{this};
};

struct ScreenRig {
    // The view model starts without a store, so a test can see that onAppear is what connects it.
    explicit ScreenRig(std::vector<VideoItem> clips) : colour(std::move(clips)) { colour.vm.setStore(nullptr); }
    ColorModeController& screen() {
        // Built on first use, so the tests can prepare the review state, focus or selection first.
        if (!made) made = std::make_unique<ColorModeController>(colour.rig.store, review, engine, colour.vm, selection,
                                                                preferences, nullptr);
        return *made;
    }
    ColorViewModel& vm() { return colour.vm; }
    // Looks the clip up anew on each call, so a check after an edit or an undo reads what the
    // project holds then.
    const VideoItem& at(const std::string& id) { return colour.clipById(id); }

    test::TempDir dir;
    ColorRig colour;
    ReviewState review;
    PlayerEngine engine{silent()};
    WindowSelection window;
    // The selection is built from the window's two sets, so window has to be declared before it;
    // in the same way settings needs dir, and preferences needs settings.
    ColorSelection selection{window, window.clipIds, window.subclipIds};
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
    AppPreferences preferences{settings};
    // Declared last and so destroyed first, while the objects passed to its constructor are still
    // alive.
    std::unique_ptr<ColorModeController> made;
};

// The project order is A, R, B, C, D, and the sidebar leaves out the rejected R. The subclip a1
// runs from 2 to 4, the limits that the playback test looks for.
std::vector<VideoItem> shoot() {
    VideoItem rejected = clip("R");
    rejected.rejected = true;
    return {clip("A", {sub("a1", 1, 2, 4), sub("a2", 2)}), rejected, clip("B", {sub("b1", 1)}), clip("C"), clip("D")};
}

TEST(ColorModeController, AppearingFocusesTheFocusedTheSelectedOrTheFirstListedClip) {
    struct Case {
        const char* name;
        std::optional<std::string> focused;
        std::optional<std::string> selected;
        // The order of preference is the existing focus, then the review selection, then the first
        // listed clip. An existing focus wins even when the project has no such clip: Z stays
        // focused and the screen is empty, rather than falling back to C.
        std::optional<std::string> expected;
        bool empty;
    };
    const std::vector<Case> cases = {
        {"nothing: the first listed clip", std::nullopt, std::nullopt, "A", false},
        {"the review selection", std::nullopt, "C", "C", false},
        {"a rejected selection is focused though not listed", std::nullopt, "R", "R", false},
        {"the focus wins", "D", "C", "D", false},
        {"a focus the project lacks: the empty state", "Z", "C", "Z", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRig r(shoot());
        r.review.setSelectedVideoId(c.selected);
        if (c.focused) r.vm().focus(c.focused, &r.colour.project());
        r.screen().onAppear();
        EXPECT_EQ(r.vm().store(), &r.colour.rig.store);
        EXPECT_EQ(r.vm().focusedVideoId(), c.expected);
        EXPECT_EQ(r.screen().focusedVideo() == nullptr, c.empty);
        // The review selection follows the clip that was settled on, so both screens show the same
        // one.
        if (!c.empty) { EXPECT_EQ(r.review.selectedVideoId(), c.expected); }
    }
    ScreenRig r(shoot());
    std::vector<std::string> listed;
    for (const auto& c : r.screen().sidebarClips()) listed.push_back(c->id);
    EXPECT_EQ(listed, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST(ColorModeController, ClicksReplaceToggleAndExtendTheSelection) {
    ScreenRig r(shoot());
    auto& s = r.screen();
    s.onAppear();
    using Ids = std::set<std::string>;

    // D is toggled twice and drops out again, which leaves C alone.
    s.selectClip(r.at("C"), TapModifier::toggle);
    s.selectClip(r.at("D"), TapModifier::toggle);
    s.selectClip(r.at("D"), TapModifier::toggle);
    EXPECT_EQ(r.selection.clipIds(), Ids{"C"});
    EXPECT_EQ(r.vm().focusedVideoId(), "A") << "toggling keeps the focus";

    s.selectSubclip(r.at("B"), r.at("B").subclips[0], TapModifier::toggle);
    EXPECT_EQ(r.selection.subclipIds(), Ids{"b1"});

    // A plain click empties both sets instead of putting B into one; the clicked clip is known by
    // the focus and the review selection.
    s.selectClip(r.at("B"), TapModifier::replace);
    EXPECT_TRUE(r.selection.clipIds().empty());
    EXPECT_TRUE(r.selection.subclipIds().empty());
    EXPECT_EQ(r.vm().focusedVideoId(), "B");
    EXPECT_EQ(r.review.selectedVideoId(), "B");

    // A range from the review selection (B) to D, the rejected clip between them not being listed.
    s.selectClip(r.at("D"), TapModifier::range);
    EXPECT_EQ(r.selection.clipIds(), (Ids{"B", "C", "D"}));
    // A range click extends the selection only, and the focus stays on the clip it started from.
    EXPECT_EQ(r.vm().focusedVideoId(), "B");

    // A replace click on a subclip focuses its clip and limits playback to it.
    s.selectSubclip(r.at("A"), r.at("A").subclips[0], TapModifier::replace);
    EXPECT_EQ(r.vm().focusedVideoId(), "A");
    ASSERT_TRUE(r.engine.playbackConstraint());
    EXPECT_EQ(r.engine.playbackConstraint()->in, 2);
    EXPECT_EQ(r.engine.playbackConstraint()->out, 4);
    EXPECT_TRUE(r.selection.clipIds().empty());
}

// The range starts at the review selection. These rigs never call onAppear, which would set it to
// A and hide both cases.
TEST(ColorModeController, RangeClicksWithoutAnAnchorOrOffTheList) {
    {
        ScreenRig r(shoot());
        r.screen().selectClip(r.at("C"), TapModifier::range);
        EXPECT_EQ(r.selection.clipIds(), std::set<std::string>{"C"}) << "no anchor: the clicked clip alone";
    }
    {
        ScreenRig r(shoot());
        r.review.setSelectedVideoId(std::string("R"));
        r.screen().selectClip(r.at("C"), TapModifier::range);
        // R has no position in the sidebar's list, so no range can be formed and the click selects
        // nothing, not even C.
        EXPECT_TRUE(r.selection.clipIds().empty()) << "an anchor the sidebar does not list";
    }
}

TEST(ColorModeController, BatchCandidatesAreClipsAndSubclipParentsOnceEachSorted) {
    ScreenRig r(shoot());
    r.selection.clipIds.set({"D", "A"});
    // The subclip a2 belongs to A, which is selected as well, and b1 adds its parent B. The id
    // "gone" belongs to no clip and is left out of both results.
    r.selection.subclipIds.set({"a2", "b1", "gone"});
    EXPECT_EQ(r.screen().batchCandidateClipIds(), (std::vector<std::string>{"A", "B", "D"}));
    using Item = ColorModeController::SelectionItem;
    // Unlike the candidates, the items keep a clip and its subclip apart: A appears once for
    // itself and once with a2.
    EXPECT_EQ(r.screen().selectionItems(),
              (std::set<Item>{{"A", std::nullopt}, {"D", std::nullopt}, {"A", "a2"}, {"B", "b1"}}));

    // The action reads the candidates as they are at that moment: one undo step for all of them.
    r.screen().onAppear();
    // The draft is switched off, yet the batch stores it switched on: the three clips end up with
    // grade(0.6), whose enabled flag is set.
    r.vm().setDraftAdjustment(grade(0.6, false));
    const auto depth = r.colour.undoDepth();
    r.screen().batchApply();
    EXPECT_EQ(r.colour.undoDepth(), depth + 1);
    for (const char* id : {"A", "B", "D"}) EXPECT_EQ(r.at(id).colorAdjustment, grade(0.6)) << id;
    EXPECT_FALSE(r.at("C").colorAdjustment);
}

TEST(ColorModeController, StoredGradeChangesFromElsewhereReplaceTheDraftButCommitsDoNot) {
    ScreenRig r(shoot());
    r.screen().onAppear();  // A
    r.vm().setDraftAdjustment(grade(0.4));
    r.vm().commit();
    r.vm().editDraft([](ColorAdjustment& g) { g.contrast = 0.2; });
    // Replaces the whole draft, including the contrast just edited, so the commit stores exactly
    // grade(0.9) and undo has grade(0.4) to return to.
    r.vm().setDraftAdjustment(grade(0.9));
    r.vm().commit();
    EXPECT_EQ(r.vm().draftAdjustment(), grade(0.9));
    r.colour.rig.store.undo();
    EXPECT_EQ(r.vm().draftAdjustment(), grade(0.4)) << "undo brings the stored grade into the draft";
    EXPECT_EQ(r.vm().lastCommittedAdjustment(), grade(0.4));
    r.colour.rig.store.redo();
    EXPECT_EQ(r.vm().draftAdjustment(), grade(0.9));
    // The change goes straight to the store, past the view model, as one from another screen
    // would.
    r.colour.rig.store.apply(clip_edits::applyColorAdjustmentToVideos({"A", "B"}, grade(-0.3)));
    EXPECT_EQ(r.vm().draftAdjustment(), grade(-0.3)) << "a batch including the focused clip";
}

// Graded here, undone on another screen: coming back shows what the clip holds, and the next slider keeps it.
// A draft that did miss the undo still writes only the field it changed.
TEST(ColorModeController, AnUndoMadeElsewhereIsShownOnReturnAndKeptByTheNextEdit) {
    ScreenRig r(shoot());
    r.screen().onAppear();  // A
    r.vm().setDraftAdjustment(grade(1.5));
    r.vm().commit();
    r.vm().editDraft([](ColorAdjustment& g) { g.exposure = 2.0; });
    r.vm().commit();
    r.screen().onDisappear();
    // The screen is not showing, so the undo reaches the clip but not the draft; the next onAppear
    // has to read the stored grade again.
    r.colour.rig.store.undo();
    ASSERT_EQ(r.at("A").colorAdjustment, grade(1.5));
    r.screen().onAppear();
    EXPECT_EQ(r.vm().draftAdjustment().exposure, 1.5) << "the panel shows the undone value";
    r.vm().editDraft([](ColorAdjustment& g) { g.contrast = 0.3; });
    r.vm().commit();
    ASSERT_TRUE(r.at("A").colorAdjustment);
    EXPECT_EQ(r.at("A").colorAdjustment->exposure, 1.5) << "another slider does not write 2.0 back";
    EXPECT_EQ(r.at("A").colorAdjustment->contrast, 0.3);

    r.screen().onDisappear();
    // The clip now holds exposure -1 and contrast 0, while the draft still has 1.5 and 0.3. The
    // commit writes only the saturation edited since, so the result is -1, 0 and 0.4.
    r.colour.rig.store.apply(clip_edits::setColorAdjustment("A", grade(-1)));
    r.vm().editDraft([](ColorAdjustment& g) { g.saturation = 0.4; });  // a draft that has not seen the edit
    r.vm().commit();
    EXPECT_EQ(r.at("A").colorAdjustment->exposure, -1);
    EXPECT_EQ(r.at("A").colorAdjustment->contrast, 0) << "the other screen's grade, not the draft's";
    EXPECT_EQ(r.at("A").colorAdjustment->saturation, 0.4);
}

TEST(ColorModeController, EnableResetAndTheLogBanner) {
    VideoItem log = clip("L");
    log.detectedLogFormat = DetectedLogFormat::sonySLog3;
    log.detectedLogConfidence = 0.95;
    // A stored grade that is off but has a slider at 0.5, to show that the flag decides over the
    // values.
    log.colorAdjustment = grade(0.5, false);
    ScreenRig r({log, clip("M")});
    auto& s = r.screen();
    s.onAppear();
    EXPECT_EQ(s.detectedFormatText(), "Detected: Sony S-Log3 (95%)");
    EXPECT_FALSE(s.resetEnabled()) << "a switched-off grade counts as neutral";
    ASSERT_TRUE(s.logSuggestion());

    // The banner reads the stored clip: a draft switched on but not committed does not hide it.
    r.vm().editDraft([](ColorAdjustment& g) { g.enabled = true; });
    EXPECT_TRUE(s.logSuggestion());

    // Read after the draft edit, which adds no step. Three commits follow: applying the
    // suggestion, switching the grade off and dismissing the banner, hence depth + 3 further down.
    const auto depth = r.colour.undoDepth();
    s.applyLogSuggestion(s.logSuggestion()->transform);
    ColorAdjustment applied;
    applied.enabled = true;
    applied.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    EXPECT_EQ(r.at("L").colorAdjustment, applied) << "the earlier sliders are dropped";
    EXPECT_EQ(r.colour.undoDepth(), depth + 1);
    EXPECT_FALSE(s.logSuggestion());
    EXPECT_TRUE(s.resetEnabled());

    s.setGradeEnabled(false);
    // Switching off removes the grade from the clip. As the banner looks at the stored clip, it
    // returns.
    EXPECT_FALSE(r.at("L").colorAdjustment);
    EXPECT_TRUE(s.logSuggestion()) << "back while the grade is off";
    s.dismissLogSuggestion();
    // The dismissal is stored on the clip and can be undone like a grade.
    EXPECT_EQ(r.at("L").logSuggestionDismissed, true);
    EXPECT_EQ(r.colour.undoDepth(), depth + 3);
    EXPECT_FALSE(s.logSuggestion());

    s.setGradeEnabled(true);
    r.vm().setSelectedPresetId(std::string("builtin.warm"));
    s.resetGrade();
    EXPECT_EQ(r.vm().draftAdjustment(), ColorAdjustment{});
    // A reset selects the neutral preset in place of the warm one, and the clip is left without a
    // grade.
    EXPECT_EQ(r.vm().selectedPresetId(), "builtin.neutral");
    EXPECT_FALSE(r.at("L").colorAdjustment);

    // M has no detected format, so the text has to change with the focus.
    s.selectClip(r.at("M"), TapModifier::replace);
    EXPECT_EQ(s.detectedFormatText(), "Format: not yet detected");
}

TEST(ColorModeController, ThePreviewSwitchIsRememberedForTheNextScreen) {
    ScreenRig r(shoot());
    EXPECT_TRUE(r.screen().colorPreviewEnabled());
    r.screen().setColorPreviewEnabled(false);
    EXPECT_EQ(r.settings.value(AppPreferences::kColorPreviewEnabledKey), QVariant(false));
    // A second controller over the same preferences. It starts with the preview off, so the switch
    // was stored when it was set and not kept in the first controller alone.
    ColorModeController next(r.colour.rig.store, r.review, r.engine, r.vm(), r.selection, r.preferences, nullptr);
    EXPECT_FALSE(next.colorPreviewEnabled());
}

}  // namespace
}  // namespace dorvik
