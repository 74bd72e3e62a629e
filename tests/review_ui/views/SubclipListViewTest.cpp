/*
 * Runs the subclip list against a test store holding one clip, "C1", and finds the controls of a
 * row by their object names. A click leads to a store edit, the store emits projectChanged, and
 * the fixture's connection passes the changed clip back through setVideo. This round trip is
 * finished when the click returns, so tests read the store and the rows right afterwards. Only
 * thumbnails, which come from files, need waiting for.
 */
#include "review_ui/views/SubclipListView.h"
#include "review_ui/views/SubclipRow.h"

#include "kit/views/Style.h"
#include "model/Project.h"
#include "store/ManualClock.h"
#include "store/TestProjectStore.h"
#include "store/SubclipEdits.h"
#include "support/TempFiles.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace dorvik;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

Subclip made(std::string id, int64_t creationIndex, std::optional<std::string> label = std::nullopt) {
    Subclip s;
    s.id = std::move(id);
    s.sourceVideoId = "C1";
    s.creationIndex = creationIndex;
    s.label = std::move(label);
    // Times follow from the index, so expected texts can be worked out: index 1 starts at 1.5 and
    // ends at 1.5 + 4.25 = 5.75 seconds.
    s.inSeconds = 1.5 * static_cast<double>(creationIndex);
    s.outSeconds = s.inSeconds + 4.25;
    s.selectedForExport = false;
    return s;
}

// A store with one clip, and a list fed from it the way the workspace feeds it: the clip again after every
// change the store publishes.
struct ListFixture : ::testing::Test {
    test::TempDir dir;
    TestProjectStore store{ProjectStoreServices{}};
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    TextScaler scaler;
    SubclipListView list{store, clock, &scaler};
    std::vector<std::string> selected;

    void open(std::vector<Subclip> subclips) {
        Project project;
        project.filePath = (dir / "Shoot.qvdorvik").string();
        VideoItem video;
        video.id = "C1";
        video.fileName = "A001.mov";
        video.subclips = std::move(subclips);
        project.videos.push_back(std::move(video));
        store.setProject(std::move(project));
        // Connected after setProject, so the list gets its first clip from the explicit setVideo
        // below and every later one through this connection. Naming the list as context ends the
        // connection when the list is destroyed.
        QObject::connect(&store, &ProjectStore::projectChanged, &list, [this] { list.setVideo(clip()); });
        QObject::connect(&list, &SubclipListView::subclipSelected, &list,
                         [this](const Subclip& s) { selected.push_back(s.id); });
        list.setVideo(clip());
        list.resize(520, 300);
        view_style::applyDarkPalette(&list);
        // Needed for the isVisible() checks: a child of a window that is not shown reports false
        // whatever its own state.
        list.show();
    }
    // Refers into the store's current project, so fetch it again after an edit instead of keeping
    // the reference.
    const VideoItem& clip() const { return store.project()->videos[0]; }
    const Subclip& stored(const std::string& id) const {
        for (const Subclip& s : clip().subclips)
            if (s.id == id) return s;
        // An unknown id throws, which fails the test with the id in the message instead of
        // returning a dangling reference.
        throw std::runtime_error("no subclip " + id);
    }
    SubclipRow* row(std::size_t i) const { return list.rows().at(i); }
    // Returns null when the row has no child of that name and type; the tests use the pointer
    // directly, so a renamed control shows up as a crash.
    template <class W>
    W* part(SubclipRow* r, const char* name) const {
        return r->findChild<W*>(QString::fromUtf8(name));
    }
    std::vector<std::string> order() const {
        std::vector<std::string> ids;
        for (SubclipRow* r : list.rows()) ids.push_back(r->subclipId());
        return ids;
    }
};

}  // namespace

TEST_F(ListFixture, EmptyClipShowsCountZeroTheHintAndTheHelp) {
    open({});
    EXPECT_TRUE(list.rows().empty());
    EXPECT_EQ(list.findChild<QLabel*>("subclipCount")->text(), "0");
    EXPECT_TRUE(list.findChild<QLabel*>("subclipHint")->isVisible());
    EXPECT_EQ(list.findChild<QLabel*>("subclipHint")->text(),
              "Press i / o while playing to mark in/out, then Enter to save.");
    EXPECT_TRUE(list.findChild<QLabel*>("subclipKeyboardHelp")->isVisible());
}

TEST_F(ListFixture, RowsFollowCreationOrderAndOnlyTheActiveOneIsHighlighted) {
    open({made("c", 3), made("a", 1), made("b", 2, "Interview")});
    // The clip stores them as c, a, b; the rows are sorted by creation index, 1 to 3.
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.findChild<QLabel*>("subclipCount")->text(), "3");
    EXPECT_FALSE(list.findChild<QLabel*>("subclipHint")->isVisible());
    EXPECT_EQ(part<QLabel>(row(0), "subclipTitle")->text(), "Subclip 1");
    EXPECT_EQ(part<QLabel>(row(1), "subclipTitle")->text(), "Interview");
    EXPECT_EQ(part<QLabel>(row(0), "subclipRange")->text(), "00:01.50 \u2192 00:05.75");

    // Having no active id and having one that matches no subclip must look alike: no row is
    // highlighted.
    for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>("zz")}) {
        list.setActiveSubclipId(id);
        for (SubclipRow* r : list.rows()) EXPECT_FALSE(r->isActive());
    }
    list.setActiveSubclipId("b");
    EXPECT_TRUE(row(1)->isActive());
    EXPECT_FALSE(row(0)->isActive());

    // Clicks on the range text and on the thumbnail both select the row. The title is left out
    // because a click on it starts editing the label.
    QTest::mouseClick(part<QLabel>(row(2), "subclipRange"), Qt::LeftButton);
    QTest::mouseClick(part<QWidget>(row(0), "subclipThumbnail"), Qt::LeftButton);
    EXPECT_EQ(selected, (std::vector<std::string>{"c", "a"}));
}

TEST_F(ListFixture, ControlsEachMakeOneStoreEdit) {
    Subclip rated = made("s", 1);
    rated.rating = 3;
    open({rated});
    const struct {
        int star;
        int64_t rating;
    } stars[] = {{3, 0}, {5, 5}, {1, 1}};
    for (const auto& c : stars) {
        // A copy, because the click below changes the stored subclip and the failure message needs
        // the rating from before.
        Subclip reset = stored("s");
        part<QToolButton>(row(0), ("subclipStar" + std::to_string(c.star)).c_str())->click();
        EXPECT_EQ(stored("s").rating, c.rating) << "star " << c.star << " from " << reset.rating;
        // Puts the rating back to 3 for the next case; without it the second click would start
        // from 0.
        store.apply(subclip_edits::setSubclipRating("C1", "s", 3));
    }
    part<QToolButton>(row(0), "subclipFavorite")->click();
    EXPECT_TRUE(stored("s").favorite);
    part<QPushButton>(row(0), "subclipExportMark")->click();
    EXPECT_TRUE(stored("s").selectedForExport);
    EXPECT_EQ(part<QToolButton>(row(0), "subclipFavorite")->toolTip(), "Favorite this subclip (independent of parent)");
    EXPECT_EQ(part<QPushButton>(row(0), "subclipExportMark")->toolTip(), "Mark for export");
}

TEST_F(ListFixture, DeleteRemovesAtTheFirstClickAndUndoBringsItBack) {
    open({made("a", 1), made("b", 2)});
    QToolButton* remove = part<QToolButton>(row(0), "subclipDelete");
    EXPECT_EQ(remove->toolTip(), "Delete subclip (can be undone)");
    // The click removes the very row that owns this button, so the pointer must not be used after
    // it.
    remove->click();
    EXPECT_EQ(clip().subclips.size(), 1u);
    EXPECT_EQ(order(), std::vector<std::string>{"b"});
    // One undo is enough, so the deletion was a single step, and the restored row returns to its
    // place by creation index.
    store.undo();
    EXPECT_EQ(order(), (std::vector<std::string>{"a", "b"})) << "the deletion is undoable";
}

TEST_F(ListFixture, LabelEditingCommitsTrimmedCancelsOnEscAndSurvivesLostFocus) {
    Subclip four = made("s", 4);
    open({four, made("t", 5, "Keep")});
    SubclipRow* r = row(0);
    QTest::mouseClick(part<QLabel>(r, "subclipTitle"), Qt::LeftButton);
    ASSERT_TRUE(r->isEditingLabel());
    // This pointer is used again after the label has been committed and the list refreshed, so the
    // list has to keep the row widget of an unchanged id instead of building a new one.
    QLineEdit* field = part<QLineEdit>(r, "subclipLabelField");
    EXPECT_EQ(field->text(), "");
    // The fallback title is only a placeholder, so committing without typing cannot store "Subclip
    // 4" as a real label.
    EXPECT_EQ(field->placeholderText(), "Subclip 4");

    // Focus going elsewhere ends nothing.
    field->setText("  Interview  ");
    // Moves the focus to a control in the other row; the typed text must survive, spaces included,
    // because trimming happens only at the commit.
    part<QToolButton>(row(1), "subclipFavorite")->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(row(0)->isEditingLabel());
    EXPECT_EQ(part<QLineEdit>(row(0), "subclipLabelField")->text(), "  Interview  ");

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stored("s").label, "Interview");
    EXPECT_FALSE(row(0)->isEditingLabel());

    row(0)->beginLabelEdit();
    EXPECT_EQ(field->text(), "Interview");
    field->setText("   ");
    QTest::keyClick(field, Qt::Key_Return);
    // The field held only spaces. After trimming nothing is left, and the label becomes absent,
    // not an empty string.
    EXPECT_EQ(stored("s").label, std::nullopt) << "blanks remove the label";

    row(1)->beginLabelEdit();
    QLineEdit* other = part<QLineEdit>(row(1), "subclipLabelField");
    other->setText("Changed");
    QTest::keyClick(other, Qt::Key_Escape);
    EXPECT_FALSE(row(1)->isEditingLabel());
    // Escape drops the typed text without a store edit.
    EXPECT_EQ(stored("t").label, "Keep");
}

TEST_F(ListFixture, ThumbnailShowsTheRotatedFileForARotatedParent) {
    // The cache folder lies beside the project file that open() names, and the files are named
    // after the subclip's id, with ".rotated" added for the turned picture.
    const fs::path thumbs = dir / ".qvdorvik-cache" / "subclip-thumbs";
    fs::create_directories(thumbs);
    QImage base(160, 90, QImage::Format_RGB32), rotated(90, 160, QImage::Format_RGB32);
    base.fill(Qt::red);
    rotated.fill(Qt::green);
    ASSERT_TRUE(base.save(QString::fromStdString((thumbs / "s.jpg").string())));
    ASSERT_TRUE(rotated.save(QString::fromStdString((thumbs / "s.rotated.jpg").string())));
    open({made("s", 1)});
    QWidget* thumbnail = part<QWidget>(row(0), "subclipThumbnail");
    const auto centre = [&] { return thumbnail->grab().toImage().pixelColor(32, 18); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre().red() > 200; }, 5000)) << "the base file loads";

    // Works on a copy and publishes it as a whole. The subclip itself is unchanged; only the
    // rotation of its parent clip makes the list switch to the other file.
    Project rotatedProject = *store.project();
    rotatedProject.videos.edit(0, [](VideoItem& v) { v.manualRotationDegrees = 90; });
    store.setProject(std::move(rotatedProject));
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre().green() > 200; }, 5000)) << "the rotated file replaces it";
}
