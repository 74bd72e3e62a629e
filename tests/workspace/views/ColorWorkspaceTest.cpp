// The colour workspace inside the project window: its tab and keys, a batch apply over three clips picked in its
// sidebar, the batch shared with the review list, the pickers at large text and at the opening size, the colour
// thumbnails of a graded clip, and pictures of a graded log clip.
#include "app/TextSizePreset.h"
#include "color/engine/ColorPresetStore.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "color/ui/ColorControls.h"
#include "color/ui/ColorModeController.h"
#include "color/ui/ColorPreviewPlayer.h"
#include "color/ui/ColorViewModel.h"
#include "color/ui/views/BatchApplyBar.h"
#include "color/ui/views/ColorClipRowDelegate.h"
#include "color/ui/views/ColorClipSidebar.h"
#include "color/ui/views/ColorControlsPanel.h"
#include "color/ui/views/ColorModeView.h"
#include "color/ui/views/MenuPicker.h"
#include "platform/Background.h"
#include "platform/WorkerPool.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/VideoOutput.h"
#include "review/PlayerEngine.h"
#include "support/MediaFixtures.h"
#include "workspace/ProjectLoadedView.h"
#include "workspace/ReviewKeyHandler.h"
#include "workspace/ReviewWorkspaceActions.h"
#include "workspace/views/ReviewWorkspaceView.h"
#include "workspace/views/WorkspaceFixture.h"
#include "workspace/views/WorkspaceModeBar.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWheelEvent>
#include <QScrollBar>
#include <QScrollArea>

namespace dorvik::workspace_test {
namespace {

using color_texts::SliderField;

// The colour services the application builds, over temporary folders.
struct ColourServices {
    // The folder, the pool and the LUT store come before the render service, which is built over
    // the latter two and so must be destroyed first.
    test::TempDir lutDir;
    WorkerPool pool{2};
    LUTStore luts{lutDir / "LUTs"};
    ColorRenderService colors{pool, luts};
    std::unique_ptr<ColorPresetStore> presets;

    // Makes the presets from the window rig's settings and returns the step that fills in the
    // services. The step keeps a pointer to this object and hands out raw pointers to its members,
    // so the object must stay in place and outlive the window.
    std::function<void(ProjectWorkspaceWindow::Services&)> adjust(Settings& settings) {
        presets = std::make_unique<ColorPresetStore>(settings, lutDir.path());
        return [this](ProjectWorkspaceWindow::Services& s) {
            s.colors = &colors;
            s.luts = &luts;
            s.colorPresets = presets.get();
            s.logFormats = std::make_shared<test::FakeDetection>();
        };
    }
};

struct ColourWindow {
    ColourWindow(int clips = 6, const std::function<void(Project&)>& change = {}) {
        // The window is made after the services, which it uses.
        Project p = generatedShoot(w.dir.path(), clips);
        // Runs before the store sees the project, so a test's changes belong to the starting state
        // and are no edit to undo.
        if (change) change(p);
        w.rig.store.setProject(std::move(p));
        w.window = w.makeWindow(services.adjust(w.settings));
    }
    ~ColourWindow() {
        // Renders and bakes on the pool come home before the services go.
        background::settle();
        // The window closes between the two waits: the first lets running work finish while the
        // window is still there, the second catches work that closing it leaves behind.
        w.window.reset();
        background::settle();
    }
    // Gets there by a real click on the tab. A failed ASSERT leaves only this helper, so the
    // calling test goes on.
    void enterColour() {
        QAbstractButton* tab = w.window->modeBar()->tab(DorvikMode::color);
        ASSERT_TRUE(tab);
        QTest::mouseClick(tab, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(w.window->colorWorkspace());
    }
    ColorModeView& screen() const { return *w.window->colorWorkspace(); }
    const Project& project() const { return *w.rig.store.project(); }
    // Looks up the row of a clip, or of one of its subclips, and clicks its centre in the list's
    // viewport. The row has to be scrolled into view for the click to land on it.
    void clickSidebarRow(const std::string& id, Qt::KeyboardModifiers modifiers,
                         const std::optional<std::string>& subclip = std::nullopt) {
        ColorClipSidebar* sidebar = screen().sidebar();
        const int row = sidebar->rowOf(id, subclip);
        // An unknown clip or subclip gives -1, which would make an invalid index and a click in
        // the wrong place.
        ASSERT_GE(row, 0) << id;
        QListView* list = sidebar->list();
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    static void settle() {
        // Handling one event can post another, so a single pass may leave the screen half updated.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    // Declared before the window rig and so destroyed after it, because the window uses these
    // services through pointers.
    ColourServices services;
    WindowRig w{0};
};

TEST(ColorWorkspace, TheColorTabShowsTheScreenAndTheReviewKeysActOnTheFocusedClip) {
    ColourWindow c;
    c.w.show();
    QAbstractButton* tab = c.w.window->modeBar()->tab(DorvikMode::color);
    ASSERT_TRUE(tab) << "the Color tab is offered";
    EXPECT_EQ(tab->accessibleName(), QStringLiteral("Color mode"));
    c.enterColour();
    EXPECT_EQ(c.w.window->state().reviewState().dorvikMode(), DorvikMode::color);
    EXPECT_TRUE(c.screen().isVisible());
    EXPECT_FALSE(c.w.window->reviewWorkspace()->isVisible());
    const std::string first = c.project().videos[0].id;
    EXPECT_EQ(c.w.window->colorViewModel().focusedVideoId(), first) << "the first listed clip";
    EXPECT_EQ(c.w.window->state().reviewState().selectedVideoId(), first);

    // The review table answers in colour mode, on the selected clip.
    c.w.window->content()->setFocus();
    // The key 3 gives three stars, and the undo further down must bring the rating back to 0.
    QTest::keyClick(c.w.window->content(), Qt::Key_3);
    EXPECT_EQ(c.project().videos[0].rating, 3);
    // The monitor passes Delete, and Ctrl+A selects nothing here.
    KeyStroke del;
    del.key = Qt::Key_Backspace;
    EXPECT_FALSE(c.w.window->keys().handleMonitoredKeyDown(del));
    QTest::keyClick(c.w.window->content(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(c.w.window->state().hasMultiSelection());
    // Undo works in every workspace.
    QTest::keyClick(c.w.window->content(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c.project().videos[0].rating, 0);

    // Back to review: the screen goes, its state stays with the window.
    c.w.window->state().selection().multiSelectedClipIds.set({"x"});
    QTest::mouseClick(c.w.window->modeBar()->tab(DorvikMode::review), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(c.w.window->colorWorkspace());
    EXPECT_TRUE(c.w.window->reviewWorkspace()->isVisible());
    // The made-up id comes back unchanged, so the switch neither cleared nor rebuilt the
    // selection.
    EXPECT_EQ(c.w.window->state().selection().multiSelectedClipIds(), std::set<std::string>{"x"});
    EXPECT_EQ(c.w.window->colorViewModel().focusedVideoId(), first);
}

// A maximised window gives the clip list the room to show a long camera file name whole; the smallest window
// keeps it at its narrow width.
TEST(ColorWorkspace, AMaximisedWindowShowsLongClipNamesWhole) {
    const std::string name = "A40_C1234_20260101_097.mov";
    // Index 1 is the clip with the id clip1, whose row is measured below.
    ColourWindow c(3, [&](Project& p) { p.videos.edit(1, [&](VideoItem& clip) { clip.fileName = name; }); });
    c.w.window->resize(1920, 1040);
    c.w.show();
    c.enterColour();
    c.settle();
    QListView* list = c.screen().sidebar()->list();
    // Rebuilds by hand the option a row is drawn with, including the thumbnail's size, because the
    // picture takes its share of the width before the text does.
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.font = list->font();
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = ColorClipRowDelegate::kThumbSize;
    option.text = QString::fromStdString(name);
    option.rect = list->visualRect(list->model()->index(c.screen().sidebar()->rowOf("clip1"), 0));
    // The style gives the rectangle left for the text. If that is at least as wide as the whole
    // name in this font, nothing has to be cut.
    const QRect text = list->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
    EXPECT_GE(text.width(), QFontMetrics(option.font).horizontalAdvance(option.text)) << "the name is not shortened";

    // Shrinking the same window shows that the extra width is given back and not kept from the
    // large size.
    c.w.window->resize(1100, 720);
    c.settle();
    EXPECT_EQ(c.screen().sidebar()->width(), ColorClipSidebar::kWidth);
}

TEST(ColorWorkspace, TheInspectorsJumpFocusesTheClipInColourMode) {
    ColourWindow c;
    c.w.show();
    // A copy, so the clip stays usable if the jump changes the project.
    const VideoItem clip = c.project().videos[3];
    c.w.window->actions().jumpToColorMode(clip);
    QApplication::processEvents();
    EXPECT_EQ(c.w.window->state().reviewState().dorvikMode(), DorvikMode::color);
    ASSERT_TRUE(c.w.window->colorWorkspace());
    // The view model, the review selection and the colour controller each report a clip, and after
    // the jump all three must name the same one.
    EXPECT_EQ(c.w.window->colorViewModel().focusedVideoId(), clip.id);
    EXPECT_EQ(c.w.window->state().reviewState().selectedVideoId(), clip.id);
    EXPECT_EQ(c.screen().controller().focusedVideo()->id, clip.id);
}

TEST(ColorWorkspace, ABatchApplyOverThreeClipsPickedInTheSidebarIsOneUndoStep) {
    ColourWindow c;
    c.w.show();
    c.enterColour();
    const auto& v = c.project().videos;
    // The ids are copied because the clips they come from are edited below. Clip 3 is left out, so
    // a selection that ran from the first to the last would count four and not three.
    const std::string a = v[1].id, b = v[2].id, d = v[4].id;
    c.clickSidebarRow(a, Qt::ControlModifier);
    EXPECT_FALSE(c.screen().batchBar()->isVisible()) << "one candidate offers nothing";
    c.clickSidebarRow(b, Qt::ControlModifier);
    c.clickSidebarRow(d, Qt::ControlModifier);
    c.settle();
    ASSERT_TRUE(c.screen().batchBar()->isVisible());
    EXPECT_EQ(c.screen().batchBar()->countLabel()->text(), QStringLiteral("3 clips selected"));
    EXPECT_EQ(c.screen().batchBar()->applyButton()->text(), QStringLiteral("Apply current to 3"));

    // The focused clip's draft: exposure a step up through the slider's keys, which switch the grade on.
    QSlider* exposure = c.screen().panel()->slider(SliderField::exposure);
    // One press of the key is one slider step, shown as 0.05 EV.
    QTest::keyClick(exposure, Qt::Key_Right);
    c.settle();
    EXPECT_EQ(c.screen().panel()->sliderValueLabel(SliderField::exposure)->text(), QStringLiteral("0.05 EV"));
    const auto draft = c.w.window->colorViewModel().draftAdjustment();
    EXPECT_TRUE(draft.enabled);

    // Read after the slider step, so the difference counts the batch alone.
    const auto depth = c.w.rig.store.undoDepth();
    QTest::mouseClick(c.screen().batchBar()->applyButton(), Qt::LeftButton);
    EXPECT_EQ(c.w.rig.store.undoDepth(), depth + 1);
    for (const std::string& id : {a, b, d}) EXPECT_EQ(c.project().videos.find(id)->colorAdjustment, draft) << id;
    // One undo must clear all three grades. If each clip were its own step, two of them would keep
    // theirs.
    c.w.rig.store.undo();
    for (const std::string& id : {a, b, d}) EXPECT_FALSE(c.project().videos.find(id)->colorAdjustment) << id;
}

TEST(ColorWorkspace, ClipsTickedInTheReviewListAreTheColourBatch) {
    ColourWindow c;
    c.w.show();
    const std::string a = c.project().videos[1].id, b = c.project().videos[3].id;
    // The taps go through the view's own row handling before the colour screen exists, so the
    // batch bar has to pick up a selection that was already there when it is built.
    for (const std::string& id : {a, b}) c.w.window->state().handleClipRowTap(*c.project().videos.find(id), {false, true});
    c.enterColour();
    c.settle();
    ASSERT_TRUE(c.screen().batchBar()->isVisible());
    EXPECT_EQ(c.screen().batchBar()->countLabel()->text(), QStringLiteral("2 clips selected"));
    // A tick in the colour sidebar is one in the review list.
    const std::string d = c.project().videos[4].id;
    c.clickSidebarRow(d, Qt::ControlModifier);
    EXPECT_EQ(c.w.window->state().selection().multiSelectedClipIds(), (std::set<std::string>{a, b, d}));
}

// What the sidebar's rows report while one clip is edited: the rows each change touched, and whether the
// whole list was replaced.
struct RowChanges {
    // Listens to the model the list has at this moment. A model put in its place later would go
    // unheard.
    explicit RowChanges(QAbstractItemModel* model)
        : changed(model, &QAbstractItemModel::dataChanged),
          reset(model, &QAbstractItemModel::modelReset),
          inserted(model, &QAbstractItemModel::rowsInserted),
          removed(model, &QAbstractItemModel::rowsRemoved),
          laidOut(model, &QAbstractItemModel::layoutChanged) {}
    // A change signal carries its first and last index, and each row between them counts: a signal
    // from row 2 to row 4 adds 2, 3 and 4. Rows reported twice appear once.
    std::set<int> rows() const {
        std::set<int> out;
        for (const QList<QVariant>& signal : changed)
            for (int r = signal.at(0).toModelIndex().row(); r <= signal.at(1).toModelIndex().row(); ++r) out.insert(r);
        return out;
    }
    // Adds up the signals that reset, insert, remove or rearrange rows. Zero means the rows were
    // updated in place.
    int replaced() const { return int(reset.count() + inserted.count() + removed.count() + laidOut.count()); }
    void clear() {
        for (QSignalSpy* spy : {&changed, &reset, &inserted, &removed, &laidOut}) spy->clear();
    }
    QSignalSpy changed, reset, inserted, removed, laidOut;
};

TEST(ColorWorkspace, AnEditOfOneClipTouchesItsRowsAlone) {
    ColourWindow c;
    c.w.show();
    c.enterColour();
    c.settle();
    ColorClipSidebar* sidebar = c.screen().sidebar();
    // Attached once the screen has settled, so the changes of filling the list are not counted.
    RowChanges changes(sidebar->list()->model());
    const auto& v = c.project().videos;
    const std::string first = v[0].id, ticked = v[3].id, focused = v[4].id;
    const std::string parent = v[0].id, subclip = v[0].subclips.at(1).id;
    const auto rowOf = [&](const std::string& id) { return sidebar->rowOf(id); };
    // The first subclip sits one row below its clip and the second, used here, two rows below.
    ASSERT_EQ(sidebar->rowOf(parent, subclip), rowOf(parent) + 2);
    EXPECT_EQ(sidebar->rowOf(v[1].id, subclip), -1) << "another clip's subclip";
    QSlider* exposure = nullptr;
    const auto graded = c.w.dir.path() / ".qvdorvik-cache" / "thumbnails" / (focused + ".color.jpg");
    struct Step {
        const char* what;
        std::function<void()> act;
        std::function<std::set<int>()> rows;
    };
    // Each step pairs an action with the exact rows it may touch. The rows are given as functions
    // and worked out after the action, so they are looked up in the list as it then stands. A
    // focus change touches two rows, the one that loses the focus and the one that gains it.
    const std::vector<Step> steps{
        {"a tick", [&] { c.clickSidebarRow(ticked, Qt::ControlModifier); }, [&] { return std::set{rowOf(ticked)}; }},
        {"an untick", [&] { c.clickSidebarRow(ticked, Qt::ControlModifier); }, [&] { return std::set{rowOf(ticked)}; }},
        {"a subclip's tick", [&] { c.clickSidebarRow(parent, Qt::ControlModifier, subclip); },
         [&] { return std::set{sidebar->rowOf(parent, subclip)}; }},
        {"its untick", [&] { c.clickSidebarRow(parent, Qt::ControlModifier, subclip); },
         [&] { return std::set{sidebar->rowOf(parent, subclip)}; }},
        {"a focus change", [&] { c.clickSidebarRow(focused, Qt::NoModifier); },
         [&] { return std::set{rowOf(first), rowOf(focused)}; }},
        // The clip's grade is stored; its three subclips are left as they were.
        {"a slider step",
         [&] {
             // Fetched when the step runs, by which time the step before has focused the clip to
             // be graded.
             exposure = c.screen().panel()->slider(SliderField::exposure);
             QTest::keyClick(exposure, Qt::Key_Right);
         },
         [&] { return std::set{rowOf(focused)}; }},
        {"its graded thumbnail",
         [&] {
             // The thumbnail's render waits on the manual clock, so the clock must be moved before
             // the real wait for the file can succeed.
             c.w.clock->advanceBy(std::chrono::milliseconds(250));
             (void)QTest::qWaitFor([&] { return sidebar->thumbnailOf(rowOf(focused)).endsWith(".color.jpg"); }, 20000);
         },
         [&] { return std::set{rowOf(focused)}; }},
    };
    for (const Step& step : steps) {
        // Forgets the signals of the step before, so each step answers for its own rows.
        changes.clear();
        step.act();
        c.settle();
        EXPECT_EQ(changes.replaced(), 0) << step.what;
        EXPECT_EQ(changes.rows(), step.rows()) << step.what;
    }
    EXPECT_TRUE(std::filesystem::exists(graded));
    EXPECT_EQ(sidebar->thumbnailOf(rowOf(focused)), QString::fromStdString(graded.string()));
    EXPECT_TRUE(c.project().videos.find(focused)->colorAdjustment);
}

// At the size the application opens at, with the large text preset.
struct LargeText {
    // Sets the scale and the size before the window is shown, so the first layout is already the
    // large one.
    explicit LargeText(ColourWindow& c) : c(c) {
        c.w.scaler.setScale(text_size::scale(TextSizePreset::large));
        c.w.window->resize(1100, 720);
        c.w.show();
        c.enterColour();
        c.settle();
    }
    // Puts the scale back while the window still exists. This object must therefore be declared
    // after the window it refers to.
    ~LargeText() { c.w.scaler.setScale(1.0); }
    ColourWindow& c;
};

TEST(ColorWorkspace, ALongTransformNameEndsInAnEllipsisAndIntensityShowsWhole) {
    ColourWindow c;
    LargeText large(c);
    ColorControlsPanel* panel = c.screen().panel();
    c.screen().controls().chooseTransform(ColorInputTransform::sonySLog3SGamut3CineToRec709);
    c.settle();
    MenuPicker* picker = panel->transformPicker();
    const QString full = picker->currentText();
    EXPECT_EQ(full.toStdString(), color_texts::displayName(ColorInputTransform::sonySLog3SGamut3CineToRec709));
    // The picker keeps its full text and reports separately what it has room to show.
    const QString shown = picker->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without the ellipsis, what is shown must be the beginning of the full name, so only the end
    // was cut.
    EXPECT_TRUE(full.startsWith(shown.chopped(1)));
    EXPECT_LE(picker->width(), panel->width()) << "the box keeps to the column";

    QLabel* intensity = panel->intensityLabel();
    EXPECT_GE(intensity->width(), intensity->fontMetrics().horizontalAdvance(intensity->text()));
    // Every other name on the panel shows whole too, the preview switch's label the longest of them.
    EXPECT_EQ(workspace_test::cutTexts(panel).join(QStringLiteral(" | ")).toStdString(), "");
    c.w.shot("colour-controls-large-text");
}

// The wheel turned over the panel scrolls it, also where a menu or a slider lies under the pointer; only a control
// the user picked (focused) takes the wheel.
TEST(ColorWorkspace, TheWheelOverAMenuOrAnUnpickedSliderScrollsThePanelAndChangesNoGrade) {
    ColourWindow c;
    LargeText large(c);  // the panel is taller than the window and scrolls
    ColorControlsPanel* panel = c.screen().panel();
    // A scroll area holds its content in a viewport, so the area is the panel's grandparent.
    // Another layer between them would make the cast give null.
    auto* scroll = qobject_cast<QScrollArea*>(panel->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    // With nothing to scroll, the checks on the bar's value could not pass.
    ASSERT_GT(bar->maximum(), 0);
    // Takes the grades of all clips, so a change to a clip other than the focused one shows as
    // well.
    const auto grades = [&c] {
        std::vector<std::optional<ColorAdjustment>> out;
        for (const VideoItem& clip : c.project().videos) out.push_back(clip.colorAdjustment);
        return out;
    };
    const auto before = grades();
    QSlider* exposure = panel->slider(color_texts::SliderField::exposure);
    // Sends one notch of the wheel, 120 units towards the user, straight to the control. Qt offers
    // a wheel event that a widget ignores to its parent, which is how it can reach the scroll
    // area.
    const auto wheelDown = [](QWidget* over) {
        const QPointF at = QRectF(over->rect()).center();
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
        QApplication::processEvents();
    };
    const struct {
        const char* name;
        QWidget* control;
    } controls[] = {{"presets", panel->presetPicker()}, {"transform", panel->transformPicker()},
                    {"exposure", exposure}, {"intensity", panel->intensitySlider()}};
    for (const auto& control : controls) {
        SCOPED_TRACE(control.name);
        // Back to the top each time, so any movement comes from the control under test.
        bar->setValue(0);
        wheelDown(control.control);
        c.settle();
        EXPECT_EQ(grades(), before);
        EXPECT_GT(bar->value(), 0) << "the panel scrolls";
    }
    EXPECT_EQ(panel->presetPicker()->currentIndex(), 0);
    // An exposure slider nobody moved rests in the middle of its range.
    EXPECT_EQ(exposure->value(), (exposure->maximum() + exposure->minimum()) / 2);

    // A menu picked (it keeps the focus after a choice) still passes the wheel on; a picked slider takes it.
    panel->presetPicker()->setFocus();
    bar->setValue(0);
    wheelDown(panel->presetPicker());
    c.settle();
    EXPECT_EQ(grades(), before);
    EXPECT_GT(bar->value(), 0);
    // The focus alone makes the difference: the same wheel turn over the same slider left the
    // grades as they were above.
    exposure->setFocus();
    wheelDown(exposure);
    c.settle();
    EXPECT_NE(grades(), before);
}

// A touchpad swipe over a picked slider is one interaction: the grade is stored once, when the fingers lift (or the
// slider loses focus mid-swipe), and one undo takes the whole swipe back.
TEST(ColorWorkspace, ATouchpadSwipeOverAPickedSliderIsOneUndoStep) {
    ColourWindow c;
    c.w.show();
    c.enterColour();
    c.settle();
    ColorControlsPanel* panel = c.screen().panel();
    QSlider* exposure = panel->slider(color_texts::SliderField::exposure);
    auto& store = c.w.rig.store;
    // Sends one touchpad event to the slider, with its phase and with a pixel distance half the
    // angle.
    const auto swipe = [exposure](Qt::ScrollPhase phase, int dy) {
        const QPointF at = QRectF(exposure->rect()).center();
        QWheelEvent event(at, exposure->mapToGlobal(at), QPoint(0, dy / 2), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, phase, false);
        QApplication::sendEvent(exposure, &event);
    };
    // A swipe without its end: four moves of 40 and one of momentum make 200 units. Each is a
    // third of a 120 unit notch, so the slider has to respond to less than a whole notch at a
    // time.
    const auto fingersDown = [&] {
        exposure->setFocus();
        swipe(Qt::ScrollBegin, 0);
        for (int i = 0; i < 4; ++i) swipe(Qt::ScrollUpdate, 40);
        swipe(Qt::ScrollMomentum, 40);
        c.settle();
    };
    // The two ways for a swipe to end, each starting from the same slider value because the undo
    // puts it back.
    for (const bool lifted : {true, false}) {
        SCOPED_TRACE(lifted ? "the fingers lift" : "the focus moves on");
        const auto depth = store.undoDepth();
        const int start = exposure->value();
        fingersDown();
        EXPECT_GT(exposure->value(), start);
        // The slider has moved by now, but the undo depth must wait for the end of the
        // interaction.
        EXPECT_EQ(store.undoDepth(), depth) << "nothing is stored mid-swipe";
        if (lifted)
            swipe(Qt::ScrollEnd, 0);
        else
            panel->transformPicker()->setFocus();
        c.settle();
        EXPECT_EQ(store.undoDepth(), depth + 1);
        store.undo();
        c.settle();
        // The slider follows the undo too, so the screen and the stored grade agree again.
        EXPECT_EQ(exposure->value(), start);
    }
}

TEST(ColorWorkspace, ThePresetPickerShowsTheAppliedPresetAndItsListStaysInTheWindow) {
    // Log footage: the banner above the controls pushes the presets down.
    ColourWindow c(6, [](Project& p) {
        // The clip is copied, changed and set back in its place, so its position and id stay the
        // same.
        VideoItem log = p.videos[0];
        log.detectedLogFormat = DetectedLogFormat::sonySLog3;
        log.detectedLogConfidence = 0.95;
        p.videos.set(0, log);
    });
    c.w.window->resize(1100, 720);
    c.w.show();
    c.enterColour();
    c.settle();
    MenuPicker* picker = c.screen().panel()->presetPicker();
    picker->showPopup();
    c.settle();
    // An open popup is a window of its own, so the geometries of both windows are in screen
    // coordinates and can be compared directly.
    const QWidget* list = picker->view()->window();
    ASSERT_TRUE(list->isVisible());
    EXPECT_TRUE(c.w.window->geometry().contains(list->geometry()))
        << "list " << list->geometry().y() << "+" << list->geometry().height() << " in window "
        << c.w.window->geometry().y() << "+" << c.w.window->geometry().height();

    // Chosen as a user does: a click on the item in the open list.
    const QModelIndex warm = picker->model()->index(picker->findText(QStringLiteral("Warm")), 0);
    // A missing name gives row -1 and so an invalid index, which stops the test before it clicks
    // at nothing.
    ASSERT_TRUE(warm.isValid());
    const QRect at = picker->view()->visualRect(warm);
    QTest::mouseClick(picker->view()->viewport(), Qt::LeftButton, {}, at.center());
    c.settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(c.w.window->colorViewModel().selectedPresetId(), "builtin.warm");
    // Choosing a preset stores a grade on the focused clip at once, with no separate apply.
    EXPECT_TRUE(c.project().videos[0].colorAdjustment);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Warm"));
    EXPECT_EQ(picker->shownText(), QStringLiteral("Warm"));
}

TEST(ColorWorkspace, AGradedClipGetsColourThumbnailsThatTheSidebarShows) {
    ColourWindow c;
    c.w.show();
    c.enterColour();
    const std::string id = c.project().videos[0].id;
    const auto cache = c.w.dir.path() / ".qvdorvik-cache";
    const QString plain = QString::fromStdString((cache / "thumbnails" / (id + ".jpg")).string());
    // Before any grade the row shows the plain thumbnail, which is what the later wait compares
    // against.
    EXPECT_EQ(c.screen().sidebar()->thumbnailOf(c.screen().sidebar()->rowOf(id)), plain);

    c.screen().controls().choosePreset("builtin.bw");
    // The render waits 250 ms after the commit.
    c.w.clock->advanceBy(std::chrono::milliseconds(250));
    const auto graded = cache / "thumbnails" / (id + ".color.jpg");
    (void)QTest::qWaitFor([&] { return std::filesystem::exists(graded); }, 20000);
    // The result of the wait above is dropped on purpose: if the 20 s run out, this check fails
    // and says what is absent.
    ASSERT_TRUE(std::filesystem::exists(graded));
    const QImage image(QString::fromStdString(graded.string()));
    ASSERT_FALSE(image.isNull());
    const QColor centre = image.pixelColor(image.width() / 3, image.height() / 3);
    // In a grey pixel the channels are equal. The margin of 6 allows for small shifts from JPEG
    // compression.
    EXPECT_LE(std::abs(centre.red() - centre.green()), 6) << "black and white";
    (void)QTest::qWaitFor([&] { return c.screen().sidebar()->thumbnailOf(c.screen().sidebar()->rowOf(id)) != plain; }, 20000);
    EXPECT_EQ(c.screen().sidebar()->thumbnailOf(c.screen().sidebar()->rowOf(id)),
              QString::fromStdString(graded.string()));

    // Reset removes them again.
    c.screen().controller().resetGrade();
    // Removing the file is also held back by the manual clock, so without this step the wait would
    // run its full time.
    c.w.clock->advanceBy(std::chrono::milliseconds(250));
    (void)QTest::qWaitFor([&] { return !std::filesystem::exists(graded); }, 20000);
    EXPECT_FALSE(std::filesystem::exists(graded));
}

// A log clip graded with its input transform beside an ungraded one, playing in the preview: kept as pictures
// under DORVIK_SCREENSHOTS, at the default size and maximised.
TEST(ColorWorkspace, AGradedLogClipBesideItsUngradedThumbnail) {
    // Declared before the window, so the video file is still there for as long as the player may
    // read it.
    test::TempDir media;
    const std::filesystem::path file = test::makeClip(media, "log.mp4", 2.0);
    // The first two clips are both marked as log footage, but only the first gets a real file and,
    // below, a grade. The second stays ungraded for comparison.
    ColourWindow c(4, [&](Project& p) {
        VideoItem log = p.videos[0];
        log.sourcePath = file.string();
        log.detectedLogFormat = DetectedLogFormat::sonySLog3;
        log.detectedLogConfidence = 0.95;
        p.videos.set(0, log);
        VideoItem other = p.videos[1];
        other.detectedLogFormat = DetectedLogFormat::sonySLog3;
        other.detectedLogConfidence = 0.95;
        p.videos.set(1, other);
    });
    c.w.show();
    c.enterColour();
    ColorControlsPanel* panel = c.screen().panel();
    c.settle();
    ASSERT_TRUE(panel->banner()->isVisible());
    // One click takes the transform suggested for the detected format, and the banner goes because
    // nothing is left to suggest.
    QTest::mouseClick(panel->bannerApply(), Qt::LeftButton);
    c.settle();
    EXPECT_FALSE(panel->banner()->isVisible());
    // Reads through the optional grade, so it relies on the click having stored one.
    EXPECT_EQ(c.project().videos[0].colorAdjustment->inputTransform, ColorInputTransform::sonySLog3SGamut3CineToRec709);
    c.w.clock->advanceBy(std::chrono::milliseconds(250));
    // The player shows the clip with its grade.
    ColorPreviewPlayer* preview = c.screen().preview();
    ASSERT_TRUE(preview);
    (void)QTest::qWaitFor([&] { return preview->compositionsApplied() > 0; }, 20000);
    EXPECT_GE(preview->compositionsApplied(), 1);
    // Pictured once the first frame is on screen and the sidebar shows the clip's graded thumbnail.
    const VideoOutput* output = c.w.window->state().engine().player().videoOutput();
    const std::string id = c.project().videos[0].id;
    const QString graded = QString::fromStdString(
        (c.w.dir.path() / ".qvdorvik-cache" / "thumbnails" / (id + ".color.jpg")).string());
    (void)QTest::qWaitFor([&] {
        // Both have to hold in the same check, because the frame comes from the player and the
        // thumbnail from the renderer, in either order.
        return !output->frame().isNull() && c.screen().sidebar()->thumbnailOf(c.screen().sidebar()->rowOf(id)) == graded;
    }, 20000);
    EXPECT_FALSE(output->frame().isNull());
    EXPECT_EQ(c.screen().sidebar()->thumbnailOf(c.screen().sidebar()->rowOf(id)), graded);
    c.w.shot("colour-graded-log-clip");
    // The second picture shows the same state in a larger window, so nothing is graded or loaded
    // again for it.
    c.w.window->resize(1920, 1080);
    c.w.shot("colour-graded-log-clip-large");
}

}  // namespace
}  // namespace dorvik::workspace_test
