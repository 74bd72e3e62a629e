/*
 * Drives the colour panel's controls against a real view model, preset store and LUT library, and
 * checks what reaches the draft, the clip and the undo history. Sliders and the intensity change
 * only the draft until their end call commits it, while choosing a transform, preset or LUT
 * commits at once. Committing a grade that is switched off leaves the clip without one. The tests
 * share a rig that starts with clip A focused, and they tell a draft change from a commit by
 * comparing undo depths.
 */
#include "color/ui/ColorControls.h"

#include "color/ColorRig.h"
#include "color/engine/ColorPresetStore.h"
#include "color/engine/LUTStore.h"
#include "platform/Settings.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <fstream>

namespace dorvik {
namespace {

using color_test::ColorRig;
using color_test::clip;
using color_test::grade;
using color_texts::SliderField;

// The smallest size the library takes.
std::string cube17(const std::string& first = "0 0 0") {
    // The header promises 17 * 17 * 17 = 4913 entries: the given first one and 4912 equal ones
    // from the loop. Changing the first is enough to make different content, which matters because
    // the library keeps one entry for identical files.
    std::string text = "LUT_3D_SIZE 17\n" + first + "\n";
    for (int i = 1; i < 17 * 17 * 17; ++i) text += "0.5 0.25 1\n";
    return text;
}

// The colour view model over a store, with its presets in a preferences file and a LUT library in a
// temporary folder.
struct ControlsRig {
    // A test that needs an unwritable preferences file passes its own path; otherwise the file
    // lies in the rig's temporary folder. That default reads dir, so dir has to be declared before
    // settings.
    explicit ControlsRig(std::vector<VideoItem> clips = {clip("A"), clip("B")},
                         std::optional<std::filesystem::path> prefsFile = std::nullopt)
        : colour(std::move(clips)),
          settings(QString::fromStdString(prefsFile.value_or(dir / "prefs.conf").string())) {
        // Edits go to the focused clip, so the tests start from A without having to choose it.
        colour.vm.focus(std::string("A"), &colour.project());
    }
    std::filesystem::path source(const std::string& name, const std::string& text) const {
        const auto file = dir / name;
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is handed to an import. Binary mode keeps the line ends as given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    ColorControls& controls() {
        // Built on first use, so that a test can put something into the settings or the library
        // before the controls see it.
        if (!made) made = std::make_unique<ColorControls>(colour.vm, presets, luts);
        return *made;
    }
    ColorViewModel& vm() { return colour.vm; }

    test::TempDir dir;
    ColorRig colour;
    Settings settings;
    // Members are built in the order they are declared: the preset store takes the settings and
    // the folder above it, and the controls, declared last, are destroyed before the stores and
    // the view model passed to them.
    ColorPresetStore presets{settings, dir.path()};
    LUTStore luts{dir / "LUTs"};
    std::unique_ptr<ColorControls> made;
};

// Headings such as "Built-in" are menu items too, so they appear in the result beside the entries
// that can be chosen.
std::vector<std::string> texts(const ColorControls::Menu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items) out.push_back(item.text);
    return out;
}

TEST(ColorControls, SlidersSwitchTheGradeOnOffZeroAndCommitOncePerInteraction) {
    struct Case {
        const char* name;
        // Only the way from off to a value other than 0 switches the grade on. A drag from off
        // that ends on 0 leaves it off, and a grade already on stays on when its slider returns to
        // 0.
        bool enabledBefore;
        std::vector<double> steps;
        bool enabledAfter;
    };
    const std::vector<Case> cases = {
        {"off, dragged to 0.5", false, {0.05, 0.25, 0.5}, true},
        {"off, dragged to exactly 0", false, {0.0}, false},
        {"on, moved back to 0", true, {0.3, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlsRig r;
        ColorAdjustment start;
        start.enabled = c.enabledBefore;
        r.vm().setDraftAdjustment(start);
        // Taken after the draft is set up, so the difference counts only what the slider does.
        const auto depth = r.colour.undoDepth();
        for (double v : c.steps) r.controls().setSliderValue(SliderField::exposure, v);
        EXPECT_EQ(r.colour.undoDepth(), depth) << "a drag writes only the draft";
        r.controls().endSliderEdit();
        // One step however many values the drag passed through, and also for the drag that ends
        // with the grade still off.
        EXPECT_EQ(r.colour.undoDepth(), depth + 1);
        EXPECT_EQ(r.vm().draftAdjustment().enabled, c.enabledAfter);
        // A grade that is off is not stored on the clip: it holds no adjustment at all, rather
        // than one marked as disabled.
        EXPECT_EQ(r.colour.clipById("A").colorAdjustment.has_value(), c.enabledAfter);
    }
    // A reset stores 0, present for a tone value, without switching anything on, and commits.
    ControlsRig r;
    r.vm().setSelectedPresetId(std::string("builtin.warm"));
    r.vm().setDraftAdjustment(grade(0.4, false));
    const auto depth = r.colour.undoDepth();
    // No drag surrounds a reset, so it has to commit by itself; nothing calls endSliderEdit here.
    r.controls().resetSlider(SliderField::midtones);
    EXPECT_EQ(r.vm().draftAdjustment().midtones, 0.0);
    EXPECT_FALSE(r.vm().draftAdjustment().enabled);
    EXPECT_EQ(r.colour.undoDepth(), depth + 1);
    r.controls().setSliderValue(SliderField::contrast, 0.2);
    EXPECT_EQ(r.vm().selectedPresetId(), "builtin.warm") << "sliders leave the preset named";
}

TEST(ColorControls, InputTransformSwitchesOnButNoneNeverOff) {
    ControlsRig r;
    r.controls().chooseTransform(ColorInputTransform::canonCLog3ToRec709);
    EXPECT_TRUE(r.vm().draftAdjustment().enabled);
    EXPECT_EQ(r.colour.clipById("A").colorAdjustment->inputTransform, ColorInputTransform::canonCLog3ToRec709);
    r.controls().chooseTransform(ColorInputTransform::none);
    EXPECT_TRUE(r.vm().draftAdjustment().enabled);
    // This changes the draft alone; clip A still holds the grade committed above. Choosing none
    // then commits the switched-off draft, and that is what removes it from the clip.
    r.vm().setDraftAdjustment(ColorAdjustment{});
    r.controls().chooseTransform(ColorInputTransform::none);
    EXPECT_FALSE(r.vm().draftAdjustment().enabled);
    EXPECT_FALSE(r.colour.clipById("A").colorAdjustment) << "committed off: the grade is cleared";
}

TEST(ColorControls, PresetMenuAppliesWholeGradesAndSavesUserPresets) {
    ControlsRig r;
    const std::vector<std::string> builtIns = {"None", "Built-in", "Neutral", "B&W", "Warm", "Cool", "Punchy",
                                               "Sony S-Log3 Normalize", "Sony S-Log2 Normalize",
                                               "Panasonic V-Log Normalize", "Canon C-Log2 Normalize",
                                               "Canon C-Log3 Normalize"};
    EXPECT_EQ(texts(r.controls().presetMenu()), builtIns);
    // With no preset selected the menu points at its placeholder entry, the one shown as "None".
    EXPECT_EQ(r.controls().presetMenu().selected, ColorControls::kPlaceholder);

    // Exposure, LUT and saturation are all set to something the preset does not contain, so a
    // merge instead of a replacement would show in the comparison below.
    ColorAdjustment previous = grade(1.2);
    previous.lutId = "lut";
    previous.saturation = 0.3;
    r.vm().setDraftAdjustment(previous);
    const auto depth = r.colour.undoDepth();
    r.controls().choosePreset("builtin.slog3-normalize");
    ColorAdjustment expected;
    expected.enabled = true;
    expected.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    EXPECT_EQ(r.vm().draftAdjustment(), expected) << "the whole draft is replaced";
    EXPECT_EQ(r.colour.clipById("A").colorAdjustment, expected);
    EXPECT_EQ(r.colour.undoDepth(), depth + 1);
    EXPECT_EQ(r.controls().presetMenu().selected, "builtin.slog3-normalize");

    // The placeholder clears only the selected name. Neither it nor an unknown id adds an undo
    // step, so the depth checked below is still the one from the preset.
    r.controls().choosePreset(ColorControls::kPlaceholder);
    EXPECT_FALSE(r.vm().selectedPresetId());
    EXPECT_EQ(r.colour.clipById("A").colorAdjustment, expected) << "None keeps the grade";
    r.controls().choosePreset("no.such.preset");
    EXPECT_EQ(r.colour.undoDepth(), depth + 1);

    // Saved while the grade is off; blank names become "Color preset"; two saves of one name are two presets.
    r.vm().setDraftAdjustment(grade(0.7, false));
    r.controls().saveCurrent("  \n");
    r.controls().saveCurrent("Color preset");
    r.controls().saveCurrent(" Dusk ");
    std::vector<std::string> expectedTexts = builtIns;
    for (const char* name : {"My Presets", "Color preset", "Color preset", "Dusk"}) expectedTexts.push_back(name);
    EXPECT_EQ(texts(r.controls().presetMenu()), expectedTexts);
    const auto& presets = r.controls().presets();
    // The ten built-ins take indices 0 to 9, so 10 and 11 are the two presets named "Color
    // preset". Their ids have to differ because selection goes by id, not by name.
    EXPECT_NE(presets[10].id, presets[11].id);
    // Saving selects the new preset, here "Dusk", whose name was stored without its surrounding
    // spaces.
    EXPECT_EQ(r.vm().selectedPresetId(), presets.back().id);
    EXPECT_EQ(r.vm().draftAdjustment(), grade(0.7, false)) << "saving changes no grade";
    EXPECT_FALSE(r.controls().presetError());
    // Applied, a preset saved while off is on.
    r.controls().choosePreset(presets.back().id);
    EXPECT_EQ(r.colour.clipById("A").colorAdjustment, grade(0.7));
    // A new menu reads the stored list again.
    ColorControls again(r.vm(), r.presets, r.luts);
    EXPECT_EQ(texts(again.presetMenu()), expectedTexts);
}

// A failed save has to leave the list and the selection as they were, and its message has to be
// available to the panel.
TEST(ColorControls, APresetThatCannotBeSavedIsNotListedAndTheUserReadsWhy) {
    test::TempDir dir;
    std::ofstream(dir / "file") << "not a folder";
    // The preferences file would lie inside a plain file: nothing can be written there.
    ControlsRig r({clip("A")}, dir / "file" / "prefs.conf");
    const std::size_t before = r.controls().presets().size();
    r.vm().setSelectedPresetId(std::string("builtin.warm"));
    r.controls().saveCurrent("Night");
    EXPECT_EQ(r.controls().presets().size(), before);
    EXPECT_EQ(r.vm().selectedPresetId(), "builtin.warm");
    // Stops the test here if there is no message, since the next check dereferences it.
    ASSERT_TRUE(r.controls().presetError());
    EXPECT_EQ(*r.controls().presetError(),
              "The color preset could not be saved: the preferences file could not be written.");
    EXPECT_TRUE(r.presets.loadUserPresets().empty()) << "nothing unsaved is read back either";
}

// Stored presets that cannot be read: the menu holds the built-ins and says where the stored ones were kept, once;
// a preset saved then joins the menu and the kept file stays as it was.
TEST(ColorControls, ThePresetMenuSaysOnceWhereUnreadablePresetsWereKept) {
    ControlsRig r;
    // A JSON array cut off in the middle. It has to be stored before the first call of controls(),
    // which builds the object that reads it.
    r.settings.setValue(ColorPreset::settingsKey, QByteArray("[{\"id\": "));
    ColorControls& controls = r.controls();
    EXPECT_EQ(controls.presets().size(), ColorPreset::builtIns().size());
    const std::filesystem::path kept = r.dir / "color-presets.unreadable.json";
    EXPECT_EQ(controls.presetNotice(),
              "The saved color presets could not be read. They were kept in " + kept.string() + ".");
    controls.saveCurrent("Mine");
    EXPECT_EQ(controls.presets().back().name, "Mine");
    EXPECT_FALSE(controls.presetError());
    // The kept file holds the original bytes, and saving "Mine" did not write over them.
    EXPECT_EQ(test::readFile(kept), "[{\"id\": ");
    // By now the setting holds a readable list with "Mine" in it, so a second set of controls
    // finds nothing to report.
    ColorControls later(r.vm(), r.presets, r.luts);
    EXPECT_FALSE(later.presetNotice());
    EXPECT_EQ(later.presets().back().name, "Mine");
}

TEST(ColorControls, LUTMenuIntensityAndMissingLUTs) {
    ControlsRig r;
    const LUTReference kept = test::await(r.luts.importLUT(r.source("Kept Look.cube", cube17())));
    // Other content than the first file, or the import would return the existing entry. Removing
    // the stored file afterwards leaves the library's entry in place, which gives a LUT that is
    // listed but cannot be used.
    const LUTReference gone = test::await(r.luts.importLUT(r.source("Gone Look.cube", cube17("0 0 0.5"))));
    std::filesystem::remove(r.luts.storageDirectory() / gone.storedRelativePath);

    struct Case {
        const char* name;
        std::optional<std::string> lutId;
        std::vector<std::string> items;
        std::optional<std::string> selected;
        // A LUT is missing both when its file is gone and when the library does not know its id.
        // Only the unknown id adds a menu item, labelled with its first eight characters, so that
        // the selection still has an entry to point at. The intensity is enabled just for the LUT
        // that is present.
        bool missing;
        bool intensity;
    };
    const std::vector<Case> cases = {
        {"no LUT", std::nullopt, {"None", "Kept Look", "Gone Look"}, std::nullopt, false, false},
        {"a LUT", kept.id, {"None", "Kept Look", "Gone Look"}, kept.id, false, true},
        {"listed, its file deleted", gone.id, {"None", "Kept Look", "Gone Look"}, gone.id, true, false},
        {"an id the library lacks",
         "7A9C0E11-FFFF-4000-8000-000000000000",
         {"None", "Kept Look", "Gone Look", "(missing) 7A9C0E11\xE2\x80\xA6"},
         "7A9C0E11-FFFF-4000-8000-000000000000",
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColorAdjustment g = grade(0.1);
        g.lutId = c.lutId;
        g.lutIntensity = 0.555;
        r.vm().setDraftAdjustment(g);
        const auto menu = r.controls().lutMenu();
        EXPECT_EQ(texts(menu), c.items);
        EXPECT_EQ(menu.selected, c.selected);
        EXPECT_EQ(r.controls().isLUTMissing(), c.missing);
        EXPECT_EQ(r.controls().intensityEnabled(), c.intensity);
        // The fraction is dropped: 0.555 shows as 55%, where rounding would give 56%. The text is
        // the same whether or not the slider is enabled.
        EXPECT_EQ(r.controls().intensityText(), "55%");
    }
    // Choosing a LUT switches the grade on; None and Clear never switch it off.
    r.vm().setDraftAdjustment(ColorAdjustment{});
    r.controls().chooseLUT(kept.id);
    EXPECT_TRUE(r.vm().draftAdjustment().enabled);
    r.controls().chooseLUT(std::nullopt);
    EXPECT_TRUE(r.vm().draftAdjustment().enabled);
    // A LUT whose file is gone can still be chosen and cleared again.
    r.controls().chooseLUT(gone.id);
    r.controls().clearLUT();
    EXPECT_FALSE(r.vm().draftAdjustment().lutId);
    EXPECT_TRUE(r.vm().draftAdjustment().enabled);
    // The intensity drags the draft alone; the release commits.
    r.controls().chooseLUT(kept.id);
    // Choosing the LUT has already committed, so the depth is read after it.
    const auto depth = r.colour.undoDepth();
    r.controls().setIntensity(0.25);
    EXPECT_EQ(r.colour.undoDepth(), depth);
    r.controls().endIntensityEdit();
    EXPECT_EQ(r.colour.clipById("A").colorAdjustment->lutIntensity, 0.25);
}

TEST(ColorControls, ImportSelectsTheLUTAndReportsFailuresUntilASuccessOrAnotherClip) {
    ControlsRig r;
    const auto before = r.vm().draftAdjustment();
    // The content is valid here; the extension alone causes the refusal, and the draft stays as it
    // was.
    test::await(r.controls().importLUT(r.source("look.txt", cube17())));
    EXPECT_EQ(r.vm().lastImportError(), "LUT file must have a `.cube` extension.");
    EXPECT_EQ(r.vm().draftAdjustment(), before);

    // A successful import clears the earlier error, selects the new LUT in the draft, switches the
    // grade on and commits it to the clip.
    test::await(r.controls().importLUT(r.source("Look.cube", cube17())));
    EXPECT_FALSE(r.vm().lastImportError());
    ASSERT_EQ(r.controls().luts().size(), 1u);
    EXPECT_EQ(r.vm().draftAdjustment().lutId, r.controls().luts()[0].id);
    EXPECT_TRUE(r.vm().draftAdjustment().enabled);
    EXPECT_EQ(r.colour.clipById("A").colorAdjustment->lutId, r.controls().luts()[0].id);

    test::await(r.controls().importLUT(r.source("Same bytes.cube", cube17())));
    EXPECT_EQ(r.controls().luts().size(), 1u) << "the same content is the existing entry";

    test::await(r.controls().importLUT(r.source("bad.cube", "LUT_1D_SIZE 4\n0 0 0\n")));
    // Makes sure there is an error to clear before the focus moves.
    ASSERT_TRUE(r.vm().lastImportError());
    r.vm().focus(std::string("B"), &r.colour.project());
    EXPECT_FALSE(r.vm().lastImportError()) << "another clip clears the error";
}

TEST(ColorControls, AnImportGradesTheClipItWasChosenForWhenTheFocusMovesOnMeanwhile) {
    ControlsRig r;
    r.vm().setDraftAdjustment(grade(0.3));
    // Gives A a stored grade before the import, so the result can show that the LUT is added to it
    // and does not replace it.
    r.vm().commit();
    // The task is held and awaited only after the focus has moved. The target clip therefore has
    // to be settled when the import is called, not when it finishes.
    QCoro::Task<> importing = r.controls().importLUT(r.source("Look.cube", cube17()));
    // The user picks another clip while the file is read.
    r.vm().focus(std::string("B"), &r.colour.project());
    test::await(std::move(importing));
    ASSERT_EQ(r.controls().luts().size(), 1u);
    const std::string id = r.controls().luts()[0].id;
    // Clip A keeps its exposure of 0.3 and gains the LUT.
    ColorAdjustment expected = grade(0.3);
    expected.lutId = id;
    EXPECT_EQ(r.colour.clipById("A").colorAdjustment, expected);
    EXPECT_FALSE(r.colour.clipById("B").colorAdjustment);
    EXPECT_EQ(r.vm().draftAdjustment(), ColorAdjustment{}) << "the focused clip's draft is untouched";
}

}  // namespace
}  // namespace dorvik
