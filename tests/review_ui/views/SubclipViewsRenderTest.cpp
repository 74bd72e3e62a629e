// The subclip list and the sidebar rows drawn with realistic data. With DORVIK_SCREENSHOTS set, the pictures
// are kept there for a look.
#include "review_ui/views/SidebarSubclipRowDelegate.h"
#include "review_ui/views/SubclipListView.h"
#include "review_ui/views/SubclipRow.h"

#include "kit/views/Style.h"
#include "model/Project.h"
#include "review/ThumbnailCache.h"
#include "store/DebounceClock.h"
#include "store/TestProjectStore.h"
#include "support/Rendering.h"
#include "support/TempFiles.h"

#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>


using namespace dorvik;
namespace fs = std::filesystem;
namespace row = dorvik::sidebar_subclip_row;

namespace {

// A frame-like picture: a sky-to-ground gradient with a sun, in the given hue.
void writeFrame(const fs::path& file, int hue, QSize size = {320, 180}) {
    // QImage::save does not create folders, so the parent must exist first.
    fs::create_directories(file.parent_path());
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 230));
    // Hues run from 0 to 359, so the shifted stops wrap round: 350 + 30 becomes 20. The first stop
    // uses the hue as given, so callers must stay in that range.
    sky.setColorAt(0.6, QColor::fromHsv((hue + 30) % 360, 160, 150));
    sky.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 200, 60));
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor(255, 230, 160));
    p.setPen(Qt::NoPen);
    // Both radii come from the height, which keeps the sun round in portrait pictures too. At 320
    // by 180 it is centred at (224, 63) with a radius of 21.6.
    p.drawEllipse(QPointF(size.width() * 0.7, size.height() * 0.35), size.height() * 0.12, size.height() * 0.12);
    // Ends painting before the image is saved, while the painter is still in scope.
    p.end();
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "JPEG"));
}

Subclip subclip(const char* id, int64_t index, std::optional<std::string> label, double in, double out,
                int64_t rating, bool favorite, bool selected) {
    Subclip s;
    s.id = id;
    s.sourceVideoId = "C1";
    s.creationIndex = index;
    s.label = std::move(label);
    s.inSeconds = in;
    s.outSeconds = out;
    s.rating = rating;
    s.favorite = favorite;
    s.selectedForExport = selected;
    return s;
}

// A project in a temporary folder with its picture cache beside it. The constructor writes real
// files, so both tests go through the normal loading of thumbnails.
struct Shoot {
    test::TempDir dir;
    Project project;
    Shoot() {
        project.filePath = (dir / "Harbour Shoot.qvdorvik").string();
        const fs::path cache = dir / ".qvdorvik-cache";
        VideoItem clip;
        clip.id = "C1";
        clip.fileName = "A001_C003_0412XY.mov";
        clip.hasSpeech = true;
        clip.thumbnailPath = "thumbnails/C1.jpg";
        writeFrame(cache / "thumbnails" / "C1.jpg", 200);
        // Stored out of creation order on purpose of the sorting: S3 comes first and has neither a
        // label nor a picture of its own, so it falls back on the clip's. S1 has a long title, and
        // S4 starts past the hour, 3725.25 seconds being 1:02:05.25.
        clip.subclips = {subclip("S3", 3, std::nullopt, 75.5, 81.29, 0, false, false),
                         subclip("S1", 1, "Interview: harbour master on the night shift", 3.2, 14.75, 4, true, true),
                         subclip("S2", 2, "Gulls", 21, 24.5, 2, false, true),
                         subclip("S4", 4, "Boat leaves", 3725.25, 3731, 5, true, false)};
        writeFrame(cache / "subclip-thumbs" / "S1.jpg", 20);
        writeFrame(cache / "subclip-thumbs" / "S2.jpg", 140);
        // A portrait picture among landscape ones, to show how a row fits a different shape.
        writeFrame(cache / "subclip-thumbs" / "S4.jpg", 280, {180, 320});
        project.videos.push_back(std::move(clip));
    }
};

}  // namespace

TEST(SubclipViewsRender, SubclipList) {
    Shoot shoot;
    TestProjectStore store{ProjectStoreServices{}};
    store.setProject(shoot.project);
    TextScaler scaler;
    QWidget frame;
    view_style::applyDarkPalette(&frame);
    view_style::fillBackground(&frame, QColor(28, 28, 30));
    auto* list = new SubclipListView(store, DebounceClock::system(), &scaler, &frame);
    list->setGeometry(16, 8, 488, 400);
    list->setVideo(store.project()->videos[0]);
    list->setActiveSubclipId("S2");
    frame.resize(520, 330);
    frame.show();
    // Every thumbnail is in, "Subclip 3" showing its parent's after its wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The colours written by writeFrame have a saturation well above 60, the pale sun
            // included, so a greyer pixel at this point means the row's picture is not in yet. One
            // such row keeps the wait going.
            for (SubclipRow* r : list->rows())
                if (r->grab().toImage().pixelColor(38, 22).saturation() < 60) return false;
            return true;
        },
        5000));
    QTest::qWait(100);
    test::expectRendered(frame, "subclip-list");
    // Rows are in creation order, so index 1 is S2, "Gulls", which is also the active row.
    list->rows()[1]->beginLabelEdit();
    test::expectRendered(frame, "subclip-list-editing");

    // A clip without subclips turns the same list back to its empty state, also while a label is
    // being edited.
    VideoItem empty;
    list->setVideo(empty);
    test::expectRendered(frame, "subclip-list-empty");
}

TEST(SubclipViewsRender, SidebarRows) {
    Shoot shoot;
    ThumbnailCache cache;
    TextScaler scaler;
    // No confirmation callback is given, as this test draws the rows but never clicks them.
    SidebarSubclipRowDelegate delegate(cache, DebounceClock::system(), &scaler, nullptr);
    QStandardItemModel model;
    const VideoItem& clip = shoot.project.videos[0];
    const struct {
        // An index into the clip's subclips as Shoot stores them, not in creation order: 0 is S3,
        // 1 is S1, 2 is S2 and 3 is S4.
        std::size_t subclip;
        row::Style style;
        row::EntryState state;
    } rows[] = {
        {1, row::Style::inlineUnderParent, {true, false, true}},
        {2, row::Style::inlineUnderParent, {false, true, true}},
        {0, row::Style::inlineUnderParent, {false, true, true}},
        {3, row::Style::flat, {false, false, true}},
        {1, row::Style::flat, {false, false, false}},
    };
    for (const auto& r : rows) {
        auto* item = new QStandardItem;
        item->setData(QVariant::fromValue(row::makeEntry(&shoot.project, clip, clip.subclips[r.subclip], r.style, r.state)),
                      SidebarSubclipRowDelegate::EntryRole);
        model.appendRow(item);
    }
    QListView view;
    view_style::applyDarkPalette(&view);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(340, 560);
    view.show();
    // Five rows share four files: S1 appears twice, and S3 uses the clip's own picture beside
    // those of S1, S2 and S4.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.imageCount() >= 4; }, 5000));
    QTest::qWait(100);
    test::expectRendered(view, "sidebar-rows");

    // Under the pointer a deletable row offers its delete button.
    QStyleOptionViewItem hovered;
    // Takes palette, font and state from the viewport, as the view does for its own rows; the
    // rectangle and the hover flag are then set by hand, so no real pointer is needed.
    hovered.initFrom(view.viewport());
    hovered.rect = view.visualRect(model.index(1, 0));
    hovered.state |= QStyle::State_MouseOver;
    ASSERT_FALSE(delegate.geometry(hovered, model.index(1, 0).data(SidebarSubclipRowDelegate::EntryRole).value<row::Entry>())
                     .deleteButton.isEmpty());
    QImage image(hovered.rect.size(), QImage::Format_ARGB32);
    image.fill(QColor(28, 28, 30));
    {
        QPainter p(&image);
        // The delegate paints at the row's place in the view, below row 0. The shift brings the
        // row's corner to the image's origin; without it the drawing would land outside the image.
        p.translate(-hovered.rect.topLeft());
        delegate.paint(&p, hovered, model.index(1, 0));
    }
    if (const char* dir = getenv("DORVIK_SCREENSHOTS")) image.save(QString::fromUtf8(dir) + "/sidebar-row-hover.png");
}
