/*
 * Runs the inspector panel against a store filled with a test project and checks it from both
 * ends. A click or key in the panel edits the store, the store reports the change, and the rig
 * hands the updated clip back to the view, so a test can read the result from the store as well as
 * from the widgets. The remaining tests resize the panel, change the text scale or use a bare
 * clip, and check the layout and the fallback texts. Layout changes need a turn of the event loop
 * before positions and sizes are read.
 */
#include "review/ReviewTestClips.h"
#include "review_ui/views/ShotHelpers.h"
#include "kit/views/Style.h"
#include "review_ui/views/FlagButton.h"
#include "review_ui/views/InspectorView.h"
#include "kit/views/ElidedLabel.h"
#include "review_ui/views/StarRating.h"
#include "store/StoreFakes.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace dorvik;

namespace {

// A clip with nearly every field set, so that each row of the panel has something to show. The
// tests expect texts derived from these values, so a change here has to be followed there.
VideoItem sampleClip() {
    VideoItem c = review_test::clip("A001_C003_0612KL.mov", 3);
    c.id = "9B1C6F0E-2D51-4C51-9E63-4E0C3F0A7B21";
    c.codec = "avc1";
    c.width = 3840;
    c.height = 2160;
    c.fps = 25;
    c.durationSeconds = 65.4;
    c.favorite = true;
    c.reviewed = true;
    c.notes = "Good light on the second pass; boat enters at 0:40.";
    c.tags = {"harbour", "golden hour", "b-roll"};
    // Transform, LUT and a moved slider are all set because the colour summary names each of the
    // three parts.
    ColorAdjustment g;
    g.enabled = true;
    g.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    g.lutId = "warm";
    g.exposure = 0.3;
    c.colorAdjustment = g;
    c.manualRotationDegrees = 90;
    c.sourceImportMode = SourceImportMode::copied;
    c.sourcePath = "/home/editor/Projects/Harbour Documentary/media/Day 02/Card B/A001_C003_0612KL.mov";
    return c;
}

// The store with the clip open, and the inspector fed back the clip after each edit as its owner does.
struct Rig : test::StoreRig {
    // The scaler is declared before the view, which is given its address, so it is built first and
    // destroyed last.
    TextScaler scaler;
    InspectorView view{store, &scaler};
    std::string id;

    explicit Rig(const VideoItem& clip) : id(clip.id) {
        Project p;
        // The clip under test is second, behind another one, so an edit that went to the first
        // clip instead of the shown one would be noticed.
        p.videos = ClipList{review_test::clip("other.mov"), clip};
        store.setProject(p);
        // The connection is made after setProject, so the first clip is handed over explicitly
        // below. Later edits arrive through this lambda, which reads the clip afresh from the
        // store each time. With the view as context, the connection ends when the view is
        // destroyed.
        QObject::connect(&store, &ProjectStore::projectChanged, &view, [this] { view.setVideo(current()); });
        view.setVideo(clip);
        view_style::applyDarkPalette(&view);
        view.resize(360, 900);
        view.show();
    }
    // Looks the clip up by id on every call and dereferences the result, so the clip must stay in
    // the project. Read it again after an edit instead of keeping the reference.
    const VideoItem& current() const { return *store.project()->videos.find(id); }
    template <class T>
    T* child(const char* name) const {
        return view.findChild<T*>(QString::fromUtf8(name));
    }
};

}  // namespace

TEST(InspectorView, ShowsTheClipsFactsAndSettings) {
    Rig r(sampleClip());
    // fullText is compared, not the displayed text, which an elided label may have shortened to
    // fit the panel.
    EXPECT_EQ(r.child<ElidedLabel>("fileName")->fullText(), "A001_C003_0612KL.mov");
    // Derived from the sample: avc1 reads as H.264, 25 gets two decimals, and 65.4 s becomes 1:05.
    EXPECT_EQ(r.child<ElidedLabel>("mediaLine")->fullText(), "H.264 · 3840×2160 · 25.00fps · 1:05");
    EXPECT_EQ(r.child<StarRating>("")->rating(), 3);
    EXPECT_TRUE(r.child<FlagButton>("flagFavorite")->isOn());
    EXPECT_FALSE(r.child<FlagButton>("flagSelected")->isOn());
    EXPECT_TRUE(r.child<FlagButton>("flagReviewed")->isOn());
    EXPECT_EQ(r.child<FlagButton>("flagRejected")->toolTip(), "Rejected (X)");
    EXPECT_EQ(r.child<QPlainTextEdit>("notes")->toPlainText(), "Good light on the second pass; boat enters at 0:40.");
    QPushButton* color = r.child<QPushButton>("colorSummary");
    EXPECT_EQ(r.child<ElidedLabel>("colorSummaryText")->fullText(),
              "On (Sony S-Log3 / S-Gamut3.Cine → Rec.709 + LUT + sliders)");
    EXPECT_EQ(color->toolTip(), "Jump to Color mode for this clip.");
    // The summary text is a label inside the button, so the button itself has to carry the same
    // words as its accessible name.
    EXPECT_EQ(color->accessibleName(), "On (Sony S-Log3 / S-Gamut3.Cine → Rec.709 + LUT + sliders)");
    EXPECT_EQ(r.child<QPushButton>("rotation")->text(), "90°");
    EXPECT_TRUE(r.child<QPushButton>("resetRotation")->isVisible());
    EXPECT_EQ(r.child<QLabel>("sourceBadge")->text(), "Copied");
    EXPECT_EQ(r.child<ElidedLabel>("sourcePath")->fullText(), QString::fromStdString(sampleClip().sourcePath));

    // The spy must be in place before the click. The view only emits the request; changing the
    // mode is left to whoever listens.
    QSignalSpy jump(&r.view, &InspectorView::jumpToColorModeRequested);
    QTest::mouseClick(color, Qt::LeftButton);
    EXPECT_EQ(jump.size(), 1);
    review_test::render(r.view, "inspector");
}

TEST(InspectorView, EveryActionIsOneStoreEditOfTheShownClip) {
    VideoItem clip = review_test::clip("a.mov");
    clip.id = "clip-a";
    Rig r(clip);
    // A copy taken before any edit. The last line compares it with the store to show that no
    // action touched the neighbouring clip.
    const VideoItem other = r.store.project()->videos[0];

    QTest::mouseClick(r.view.findChild<QToolButton*>(QStringLiteral("star4")), Qt::LeftButton);
    EXPECT_EQ(r.current().rating, 4);
    EXPECT_EQ(r.child<StarRating>("")->rating(), 4);

    QTest::mouseClick(r.child<FlagButton>("flagSpeech"), Qt::LeftButton);
    EXPECT_EQ(r.current().hasSpeech, true);
    EXPECT_TRUE(r.child<FlagButton>("flagSpeech")->isOn());
    QTest::mouseClick(r.child<FlagButton>("flagRejected"), Qt::LeftButton);
    EXPECT_TRUE(r.current().rejected);

    // Notes are stored with every change of the text; deleting it all clears them.
    QPlainTextEdit* notes = r.child<QPlainTextEdit>("notes");
    // Each letter is a store edit, after which the view is given the clip again while the user is
    // still typing. The field must come out of that with "ok" intact, neither reset nor reordered.
    QTest::keyClicks(notes, QStringLiteral("ok"));
    EXPECT_EQ(r.current().notes, "ok");
    EXPECT_EQ(notes->toPlainText(), "ok");
    notes->selectAll();
    QTest::keyClick(notes, Qt::Key_Delete);
    // Emptied notes are stored as no value, not as an empty string.
    EXPECT_EQ(r.current().notes, std::nullopt);

    QLineEdit* tagField = r.child<QLineEdit>("tagField");
    // Return commits the tag, and the spaces around it are trimmed: " night " is stored as
    // "night".
    QTest::keyClicks(tagField, QStringLiteral(" night "));
    QTest::keyClick(tagField, Qt::Key_Return);
    EXPECT_EQ(r.current().tags, std::vector<std::string>{"night"});
    // Lets pending events run before the new chip's remove button is looked up.
    QApplication::processEvents();
    QToolButton* removeTag = r.view.findChild<QToolButton*>(QStringLiteral("removeTag"));
    ASSERT_NE(removeTag, nullptr);
    QTest::mouseClick(removeTag, Qt::LeftButton);
    EXPECT_TRUE(r.current().tags.empty());

    // Five presses of the rotation button go round the whole cycle; Reset shows only with an override.
    QPushButton* rotation = r.child<QPushButton>("rotation");
    QPushButton* reset = r.child<QPushButton>("resetRotation");
    EXPECT_EQ(rotation->text(), "Auto");
    EXPECT_FALSE(reset->isVisible());
    QStringList labels;
    // Starts from Auto, so the first press gives 0°. That is an override of its own, distinct from
    // Auto, which is why Reset shows with it; the fifth press is back at Auto and hides Reset
    // again.
    for (int i = 0; i < 5; ++i) {
        QTest::mouseClick(rotation, Qt::LeftButton);
        labels << rotation->text() + (reset->isVisible() ? "+reset" : "");
    }
    EXPECT_EQ(labels, QStringList({"0°+reset", "90°+reset", "180°+reset", "270°+reset", "Auto"}));
    // One press sets 0° and Reset takes it away, leaving no stored rotation rather than a rotation
    // of zero.
    QTest::mouseClick(rotation, Qt::LeftButton);
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_EQ(r.current().manualRotationDegrees, std::nullopt);

    EXPECT_EQ(r.store.project()->videos[0], other);
}

TEST(InspectorView, SubclipListSlotAndItsDivider) {
    Rig r(sampleClip());
    // Recognises dividers by shape: visible, one pixel high and without children. The panel has
    // others of its own, so only the difference from the first count is compared.
    const auto visibleDividers = [&] {
        int n = 0;
        for (QWidget* w : r.view.findChildren<QWidget*>())
            if (w->isVisible() && w->height() == 1 && w->children().isEmpty()) ++n;
        return n;
    };
    QApplication::processEvents();
    const int without = visibleDividers();
    auto* list = new QWidget;
    // The stand-alone widget has no children either, so a minimum height keeps it from being
    // counted as a divider.
    list->setMinimumHeight(40);
    r.view.setSubclipList(list);
    QApplication::processEvents();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(visibleDividers(), without + 1);
    // Hiding the list must take its divider along, or two lines would be left with nothing between
    // them.
    r.view.setHidesSubclipList(true);
    QApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(visibleDividers(), without);  // the divider before Notes stays
}

TEST(InspectorView, FlagsWrapInANarrowPanel) {
    Rig r(sampleClip());
    r.view.resize(280, 900);
    QApplication::processEvents();
    // Collects the distinct y positions in flag order, so each new value is a further row. Five
    // flags at this width must take at least three rows, with a gap of 6 between the first two.
    QList<int> rows;
    for (const char* name : {"flagFavorite", "flagSelected", "flagReviewed", "flagRejected", "flagSpeech"}) {
        const int y = r.child<FlagButton>(name)->y();
        if (!rows.contains(y)) rows << y;
    }
    ASSERT_GE(rows.size(), 3);
    FlagButton* first = r.child<FlagButton>("flagFavorite");
    EXPECT_EQ(rows[1] - rows[0], first->height() + 6);
    review_test::render(r.view, "inspector-narrow");
}

// In the workspace's list column (220 points unless dragged wider) every control stays inside the panel,
// the labelled rows putting their label above the control once side by side no longer fits; a wide panel
// keeps them side by side.
TEST(InspectorView, ControlsStayInsideANarrowPanel) {
    Rig r(sampleClip());
    // The same view is resized from narrow to wide, so the rows must also return to side by side
    // after having been stacked.
    for (const int width : {220, 380}) {
        r.view.resize(width, 900);
        QApplication::processEvents();
        for (const char* name : {"rotation", "resetRotation", "colorSummary"}) {
            QWidget* control = r.child<QWidget>(name);
            ASSERT_NE(control, nullptr) << name;
            // The controls may sit inside nested widgets, so their position is mapped to the panel
            // before it is compared. The right edge must stay 20 short of the panel: at most 200
            // at a width of 220.
            const QRect at(control->mapTo(&r.view, QPoint(0, 0)), control->size());
            EXPECT_LE(at.right(), width - 20) << name << " at " << width;
        }
        StarRating* stars = r.view.findChild<StarRating*>();
        ASSERT_NE(stars, nullptr);
        const QRect starsAt(stars->mapTo(&r.view, QPoint(0, 0)), stars->size());
        EXPECT_LE(starsAt.right(), width - 20) << width;
        // Tells the two arrangements apart by the left edge of the stars: beyond 60 the label must
        // be beside them, otherwise it is above.
        const bool sideBySide = starsAt.left() > 60;
        EXPECT_EQ(sideBySide, width == 380) << width;
    }
}

TEST(InspectorView, LongSourcePathIsShortenedInTheMiddleYetCopiesWhole) {
    VideoItem clip = sampleClip();
    // The runs of x and y make the path too long for two lines at this width, so the middle has to
    // be left out.
    clip.sourcePath = "/home/editor/" + std::string(30, 'x') + "/Projects/Harbour Documentary/media/Day 02/Card B/" +
                      std::string(40, 'y') + "/A001_C003_0612KL.mov";
    clip.sourceImportMode = SourceImportMode::inPlace;
    Rig r(clip);
    QApplication::processEvents();
    auto* path = r.child<ElidedLabel>("sourcePath");
    // The label puts the line break into its text, so the two lines can be checked separately. The
    // first keeps the start of the path and the second, after the ellipsis, keeps the file name.
    const QStringList lines = path->text().split('\n');
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("/home/editor/"));
    EXPECT_TRUE(lines[0].endsWith('/') || lines[0].endsWith(' ')) << "a folder's name is not broken: " << lines[0].toStdString();
    EXPECT_EQ(path->toolTip(), QString::fromStdString(clip.sourcePath));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("…")));
    EXPECT_TRUE(lines[1].endsWith("A001_C003_0612KL.mov"));
    EXPECT_EQ(r.child<QLabel>("sourceBadge")->text(), "In place");

    // The copy key goes to the label with only five characters selected, yet the clipboard must
    // receive the whole path. Copying the shortened text would give a path that does not exist.
    path->setFocus();
    path->setSelection(0, 5);
    QTest::keySequence(path, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(clip.sourcePath));
}

TEST(InspectorView, RowLabelsShowTheirWholeTextAtEveryTextSize) {
    Rig r(sampleClip());
    for (const double scale : {1.0, 1.12, 1.28}) {
        r.scaler.setScale(scale);
        QApplication::processEvents();
        // Collects the label widths as a set: a single entry means all four are equally wide, so
        // the controls beside them line up.
        std::set<int> widths;
        for (const char* text : {"Rating", "Flags", "Color", "Rotation"}) {
            QLabel* label = nullptr;
            for (QLabel* l : r.view.findChildren<QLabel*>())
                if (l->text() == text) label = l;
            ASSERT_TRUE(label) << text;
            // The text width is rounded up because a label has whole pixel widths, and a fraction
            // too little would cut the last letter.
            EXPECT_GE(label->width(), std::ceil(QFontMetricsF(label->font()).horizontalAdvance(text)))
                << text << " at " << scale;
            widths.insert(label->width());
        }
        EXPECT_EQ(widths.size(), 1u) << "the labels share one column at " << scale;
    }
}

TEST(InspectorView, AClipWithoutFactsOrGrade) {
    VideoItem clip = review_test::clip("bare.mov");
    // With no duration and no other media facts, the line falls back to a dash instead of showing
    // zeros.
    clip.durationSeconds = 0;
    Rig r(clip);
    EXPECT_EQ(r.child<ElidedLabel>("mediaLine")->fullText(), "—");
    EXPECT_EQ(r.child<ElidedLabel>("colorSummaryText")->fullText(), "Off");
    EXPECT_FALSE(r.child<FlagButton>("flagSpeech")->isOn());
    // There is no rating to clear, so its button stays away.
    EXPECT_FALSE(r.view.findChild<QToolButton*>(QStringLiteral("clearRating"))->isVisible());
    // isHidden asks about the widget's own state, so an empty chip area must itself be hidden and
    // not merely lie in a hidden parent.
    EXPECT_TRUE(r.child<QWidget>("tagChips")->isHidden());
    EXPECT_EQ(r.child<QPushButton>("rotation")->text(), "Auto");
    EXPECT_TRUE(r.child<QPushButton>("resetRotation")->isHidden());
    review_test::render(r.view, "inspector-bare");
}
