/*
 * Exercises a thumbnail widget that loads its picture through a cache and announces each finished
 * load with a signal. The tests write PNG files into a temporary directory, hand the view a path
 * and run the event loop until the signal arrives, and only then look at the image. One test holds
 * a read back so that two loads finish out of order. The last one grabs a row of widgets and
 * checks single pixels of the result.
 */
#include "review_ui/views/VideoThumbnail.h"

#include "kit/views/Style.h"
#include "platform/Background.h"
#include "review/ThumbnailCache.h"
#include "support/TempFiles.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <latch>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// The band takes the top fifth in whole rows, 0 to 17 for a height of 90, so pixel checks for
// `color` must look below it. A failed write is reported with EXPECT because ASSERT cannot be used
// in a function that returns a value.
fs::path writeImage(const fs::path& file, QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // A band across the top so that the screenshots show which way up the picture is.
    for (int y = 0; y < size.height() / 5; ++y)
        for (int x = 0; x < size.width(); ++x) image.setPixelColor(x, y, Qt::white);
    EXPECT_TRUE(QImageWriter(QString::fromStdString(file.string()), "png").write(image));
    return file;
}

// The spy sees only signals emitted after it is made, so call this straight after setPath, with no
// event processing in between. Gives false if nothing arrives within 10 seconds.
bool waitApplied(VideoThumbnail& view) {
    QSignalSpy applied(&view, &VideoThumbnail::imageApplied);
    return applied.wait(10000);
}

TEST(VideoThumbnail, ShowsTheFileOrThePlaceholder) {
    test::TempDir dir;
    const fs::path wide = writeImage(dir / "wide.png", {160, 90}, Qt::darkCyan);
    ThumbnailCache cache;
    VideoThumbnail view(cache);
    view.resize(80, 45);
    view.show();
    EXPECT_TRUE(view.image().isNull());  // no url

    view.setPath(wide);
    ASSERT_TRUE(waitApplied(view));
    EXPECT_EQ(view.image().size(), QSize(160, 90));

    // A failed load emits the signal too, and it must clear the picture left from the load before.
    view.setPath(dir / "missing.png");
    ASSERT_TRUE(waitApplied(view));
    EXPECT_TRUE(view.image().isNull());

    view.setPath(wide);
    ASSERT_TRUE(waitApplied(view));
    // There is no wait here, so the picture must already be gone when setPath returns.
    view.setPath(std::nullopt);  // an absent url shows the placeholder again
    EXPECT_TRUE(view.image().isNull());
}

TEST(VideoThumbnail, OnlyTheNewestFilesResultIsApplied) {
    test::TempDir dir;
    const fs::path slow = writeImage(dir / "slow.png", {90, 160}, Qt::red);
    const fs::path fast = writeImage(dir / "fast.png", {160, 90}, Qt::blue);
    // Declared before the cache and the view because the reader uses both latches by reference
    // from another thread.
    std::latch started(1), release(1);
    ThumbnailCache::Reader reader = [&](const fs::path& file) {
        if (file == slow) {
            started.count_down();
            release.wait();
        }
        return ThumbnailCache::readImageFile(file);
    };
    ThumbnailCache cache(ThumbnailCache::kDefaultByteLimit, reader);
    VideoThumbnail view(cache);
    view.show();
    view.setPath(slow);
    // Makes sure the slow read is really under way before the path changes; it then stays blocked
    // while the fast file is read and applied.
    started.wait();
    view.setPath(fast);
    ASSERT_TRUE(waitApplied(view));
    release.count_down();
    // The late result gets every chance to arrive: the pool finishes the slow read, then the event
    // rounds deliver what it queued. Only after that do the checks show that it was dropped.
    background::waitForPool();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(view.image().size(), QSize(160, 90));
    EXPECT_EQ(view.image().pixelColor(80, 80), QColor(Qt::blue));
}

TEST(VideoThumbnail, ScreenshotOfImagesByAspectAndThePlaceholder) {
    test::TempDir dir;
    ThumbnailCache cache;
    // Made after the cache, so the strip and the views it owns are destroyed while the cache still
    // exists.
    QWidget strip;
    view_style::applyDarkPalette(&strip);
    view_style::fillBackground(&strip, QColor(20, 20, 20));
    auto* row = new QHBoxLayout(&strip);
    row->setSpacing(12);
    const std::pair<QSize, QColor> images[] = {{{320, 180}, Qt::darkCyan}, {{180, 320}, Qt::darkMagenta},
                                               {{200, 200}, Qt::darkYellow}};
    std::vector<VideoThumbnail*> views;
    for (const auto& [size, color] : images) {
        auto* view = new VideoThumbnail(cache, &strip);
        view->setFixedSize(112, 63);
        // Files are named by width, so two entries of equal width would overwrite each other.
        view->setPath(writeImage(dir / (std::to_string(size.width()) + ".png"), size, color));
        row->addWidget(view);
        views.push_back(view);
    }
    auto* placeholder = new VideoThumbnail(cache, &strip);
    placeholder->setFixedSize(112, 63);
    row->addWidget(placeholder);
    strip.show();
    for (VideoThumbnail* view : views) {
        // Waiting for one view runs the event loop for all of them, so a later view may already
        // have its picture. Its signal would then be past, and another wait would time out.
        if (view->image().isNull()) {
            ASSERT_TRUE(waitApplied(*view));
        }
    }
    const QImage shot = strip.grab().toImage();
    if (const QString folder = qEnvironmentVariable("DORVIK_SCREENSHOTS"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        shot.save(folder + "/video-thumbnails.png");
    }
    // The portrait image keeps its aspect: the frame's sides beside it stay background.
    const QPoint portrait = views[1]->geometry().topLeft();
    // Fitted whole into 112 by 63, the 180 by 320 picture is about 35 pixels wide and covers
    // roughly x 38 to 74. So x 5 is background and x 56 is picture.
    EXPECT_EQ(shot.pixelColor(portrait + QPoint(5, 40)), QColor(20, 20, 20));
    EXPECT_NE(shot.pixelColor(portrait + QPoint(56, 40)), QColor(20, 20, 20));
}

}  // namespace
}  // namespace dorvik
