#include "color/ui/ColorViewModel.h"

#include "color/ColorRig.h"
#include "store/ClipEdits.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace dorvik {
namespace {

using color_test::ColorRig;
using color_test::clip;
using color_test::grade;
using color_test::sub;

ColorRig gradedRig() {
    VideoItem a = clip("A", {sub("a1", 1), sub("a2", 2)});
    a.colorAdjustment = grade(0.5);
    VideoItem b = clip("B");
    return ColorRig({a, b, clip("C")});
}

TEST(ColorViewModel, FocusLoadsTheStoredGradeOrTheDefaultAndNothingForTheClipAlreadyFocused) {
    struct Case {
        const char* name;
        std::optional<std::string> id;
        bool withProject;
        ColorAdjustment expected;
    };
    const std::vector<Case> cases = {
        {"graded clip", "A", true, grade(0.5)},
        {"clip without a grade", "B", true, ColorAdjustment{}},
        {"id the project lacks", "Z", true, ColorAdjustment{}},
        {"no id", std::nullopt, true, ColorAdjustment{}},
        {"no project", "A", false, ColorAdjustment{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorRig r = gradedRig();
        r.vm.focus(std::string("C"), &r.project());
        r.vm.setSelectedPresetId(std::string("builtin.warm"));
        r.vm.setLastImportError(std::string("broken"));
        r.vm.setDraftAdjustment(grade(1.5));
        r.vm.focus(c.id, c.withProject ? &r.project() : nullptr);
        EXPECT_EQ(r.vm.focusedVideoId(), c.id);
        EXPECT_EQ(r.vm.draftAdjustment(), c.expected);
        EXPECT_EQ(r.vm.lastCommittedAdjustment(), c.expected);
        EXPECT_FALSE(r.vm.selectedPresetId());
        EXPECT_FALSE(r.vm.lastImportError());
        EXPECT_TRUE(r.thumbnails.empty()) << "focus renders nothing";
    }
    // The focused clip again: its changed stored grade and the edited draft both stay as they are.
    ColorRig r = gradedRig();
    r.vm.focus(std::string("A"), &r.project());
    r.vm.setSelectedPresetId(std::string("builtin.warm"));
    r.vm.setDraftAdjustment(grade(1.0));
    r.rig.store.apply(clip_edits::setColorAdjustment("A", grade(-1)));
    r.vm.focus(std::string("A"), &r.project());
    EXPECT_EQ(r.vm.draftAdjustment(), grade(1.0));
    EXPECT_EQ(r.vm.selectedPresetId(), "builtin.warm");
}

TEST(ColorViewModel, EachCommitIsOneUndoStepAndStoresTheDraftOnlyWhileItIsOn) {
    struct Case {
        const char* name;
        ColorAdjustment draft;
        std::optional<ColorAdjustment> stored;
    };
    ColorAdjustment neutralOn;
    neutralOn.enabled = true;
    const std::vector<Case> cases = {
        {"enabled grade", grade(0.75), grade(0.75)},
        {"enabled and neutral: stored all the same", neutralOn, neutralOn},
        {"disabled with sliders: the grade is cleared", grade(0.75, false), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorRig r = gradedRig();
        r.vm.focus(std::string("A"), &r.project());
        const auto depth = r.undoDepth();
        r.vm.setDraftAdjustment(c.draft);
        r.vm.commit();
        EXPECT_EQ(r.undoDepth(), depth + 1);
        EXPECT_EQ(r.clipById("A").colorAdjustment, c.stored);
        EXPECT_EQ(r.vm.lastCommittedAdjustment(), c.stored.value_or(ColorAdjustment{}));
        EXPECT_EQ(r.vm.draftAdjustment(), c.draft) << "the draft keeps its values";
        EXPECT_TRUE(r.rig.store.isDirty());
        ASSERT_EQ(r.thumbnails.size(), 1u);
        const auto& t = r.thumbnails.front();
        EXPECT_EQ(t.clipId, "A");
        EXPECT_EQ(t.source, std::filesystem::path("/media/A.mov"));
        EXPECT_EQ(t.grade, c.stored);
        EXPECT_EQ(t.cacheFolder, std::filesystem::path("/projects/.qvdorvik-cache"));
        EXPECT_EQ(t.subclipIds, (std::vector<std::string>{"a1", "a2"}));
        EXPECT_EQ(t.debounceMs, 250);
    }
    // Three commits are three undo steps; each asks for the same debounced render, which the service coalesces.
    ColorRig r = gradedRig();
    r.vm.focus(std::string("B"), &r.project());
    const auto depth = r.undoDepth();
    for (double e : {0.1, 0.2, 0.3}) {
        r.vm.setDraftAdjustment(grade(e));
        r.vm.commit();
    }
    EXPECT_EQ(r.undoDepth(), depth + 3);
    r.rig.store.undo();
    EXPECT_EQ(r.clipById("B").colorAdjustment, grade(0.2));
}

TEST(ColorViewModel, NothingIsStoredWithoutAStoreOrAFocusedClip) {
    ColorRig r = gradedRig();
    const auto depth = r.undoDepth();
    r.vm.setDraftAdjustment(grade(1));
    r.vm.commit();  // nothing focused
    r.vm.focus(std::string("B"), &r.project());
    r.vm.setStore(nullptr);
    r.vm.setDraftAdjustment(grade(1));
    r.vm.commit();
    r.vm.batchApply({"A", "B"});
    r.vm.redetect();
    EXPECT_EQ(r.undoDepth(), depth);
    EXPECT_FALSE(r.clipById("B").colorAdjustment);
    EXPECT_TRUE(r.thumbnails.empty());
    EXPECT_EQ(r.detection->calls, 0);
}

TEST(ColorViewModel, BatchApplyIsOneUndoStepWithTheDraftSwitchedOn) {
    ColorRig r = gradedRig();
    r.vm.focus(std::string("B"), &r.project());
    r.vm.setDraftAdjustment(grade(-0.4, false));

    const auto depth = r.undoDepth();
    r.vm.batchApply({});
    EXPECT_EQ(r.undoDepth(), depth) << "an empty list does nothing";
    EXPECT_TRUE(r.thumbnails.empty());

    r.vm.batchApply({"A", "C"});
    EXPECT_EQ(r.undoDepth(), depth + 1);
    EXPECT_EQ(r.clipById("A").colorAdjustment, grade(-0.4));
    EXPECT_EQ(r.clipById("C").colorAdjustment, grade(-0.4));
    EXPECT_FALSE(r.clipById("B").colorAdjustment) << "the focused clip is not among the ids";
    EXPECT_EQ(r.vm.draftAdjustment(), grade(-0.4, false)) << "the draft is not touched";
    ASSERT_EQ(r.thumbnails.size(), 2u);
    EXPECT_EQ(r.thumbnails[0].clipId, "A");
    EXPECT_EQ(r.thumbnails[1].clipId, "C");
    for (const auto& t : r.thumbnails) EXPECT_EQ(t.debounceMs, 0);
    r.rig.store.undo();
    EXPECT_EQ(r.clipById("A").colorAdjustment, grade(0.5));
    EXPECT_FALSE(r.clipById("C").colorAdjustment);
}

TEST(ColorViewModel, RedetectRecordsTheFormatWithoutAnUndoStep) {
    struct Case {
        const char* name;
        std::optional<DetectedLogFormat> before;
        DetectedLogFormat found;
        double confidence;
        std::optional<bool> dismissedAfter;
    };
    const std::vector<Case> cases = {
        {"missing file reads unknown", std::nullopt, DetectedLogFormat::unknown, 0, true},
        {"another format clears the dismissal", DetectedLogFormat::sonySLog3, DetectedLogFormat::canonCLog3, 0.95,
         std::nullopt},
        {"the same format keeps it", DetectedLogFormat::sonySLog3, DetectedLogFormat::sonySLog3, 0.95, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoItem a = clip("A");
        a.detectedLogFormat = c.before;
        a.logSuggestionDismissed = true;
        ColorRig r({a});
        if (c.found != DetectedLogFormat::unknown) r.detection->answers["A.mov"] = {c.found, c.confidence};
        r.vm.focus(std::string("A"), &r.project());
        r.rig.store.setDirty(false);
        const auto depth = r.undoDepth();
        r.vm.redetect();
        ASSERT_TRUE(color_test::settle([&] { return r.vm.detectionsInFlight() == 0 && r.rig.store.isDirty(); }));
        EXPECT_EQ(r.clipById("A").detectedLogFormat, c.found);
        EXPECT_EQ(r.clipById("A").detectedLogConfidence, c.confidence);
        EXPECT_EQ(r.clipById("A").logSuggestionDismissed, c.dismissedAfter);
        EXPECT_EQ(r.undoDepth(), depth);
    }
}

TEST(ColorViewModel, ValuesNotifyOnlyOnARealChangeAndInPlaceEditsAlways) {
    ColorRig r = gradedRig();
    QSignalSpy draft(&r.vm, &ColorViewModel::draftAdjustmentChanged);
    QSignalSpy preset(&r.vm, &ColorViewModel::selectedPresetIdChanged);
    r.vm.setDraftAdjustment(ColorAdjustment{});
    r.vm.setSelectedPresetId(std::nullopt);
    EXPECT_EQ(draft.count(), 0);
    EXPECT_EQ(preset.count(), 0);
    r.vm.editDraft([](ColorAdjustment&) {});
    EXPECT_EQ(draft.count(), 1);
    r.vm.setSelectedPresetId(std::string("builtin.bw"));
    EXPECT_EQ(preset.count(), 1);
}

}  // namespace
}  // namespace dorvik
