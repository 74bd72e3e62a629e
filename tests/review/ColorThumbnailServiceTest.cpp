#include "review/ColorThumbnailService.h"

#include "color/engine/ColorRenderService.h"
#include "platform/WorkerPool.h"
#include "review/ColorThumbnails.h"
#include "review/FilmstripService.h"
#include "store/ManualClock.h"
#include "support/Await.h"
#include "support/TempFiles.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const std::string kClipId = "5f0c2a9e-31b4-4c8e-9d2a-7e1b6c3f4a80";

ColorAdjustment exposure(double stops) {
    ColorAdjustment grade;
    grade.enabled = true;
    grade.exposure = stops;
    return grade;
}

ColorAdjustment disabled() {
    ColorAdjustment grade = exposure(1);
    grade.enabled = false;
    return grade;
}

QImage load(const fs::path& file) { return QImage(QString::fromStdString(file.string())); }

// Mid grey on the left half, a darker red on the right: 64×32, so a turn shows in the size and the layout.
QImage plainImage() {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(100, 100, 100));
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x) image.setPixelColor(x, y, QColor(120, 20, 20));
    return image;
}

void writePlain(const fs::path& file) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(plainImage().save(QString::fromStdString(file.string()), "JPEG", 95));
}

struct Thumbnails : ::testing::Test {
    TempDir dir;
    fs::path cache = dir / ".qvdorvik-cache";
    WorkerPool pool{2};
    ColorRenderService colors{pool, [](const std::string&) { return std::optional<fs::path>(); }};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    ColorThumbnailService service{colors, clock};
    QSignalSpy ended{&service, &ColorThumbnailService::renderEnded};

    // The plain files the import and the filmstrip would have written: the clip, subclips s1 and s2, two frames.
    void writePlainFiles() {
        writePlain(ColorThumbnails::plainThumbnail(cache, kClipId));
        for (const char* sub : {"s1", "s2"}) writePlain(ColorThumbnails::plainSubclipThumbnail(cache, sub));
        for (const char* frame : {"frame-01.jpg", "frame-00.jpg"}) writePlain(strip() / frame);
    }
    fs::path strip() const { return FilmstripService::folder(cache, kClipId); }
    // Waits for `count` renders in all to have ended.
    void waitForRenders(int count) {
        while (ended.count() < count)
            if (!ended.wait(10000)) break;
        ASSERT_EQ(ended.count(), count);
    }
    std::vector<std::string> subs() const { return {"s1", "s2"}; }
};

// How bright the left half of an image is (its grey patch).
int leftLevel(const QImage& image) { return qGray(image.pixel(4, image.height() / 2)); }

TEST_F(Thumbnails, FilmstripFramesAreTheClipsPlainFramesInNameOrder) {
    writePlainFiles();
    writePlain(strip() / "frame-02.color.jpg");
    writePlain(strip() / "poster.jpg");
    EXPECT_EQ(ColorThumbnails::filmstripFrames(cache, kClipId),
              (std::vector<fs::path>{strip() / "frame-00.jpg", strip() / "frame-01.jpg"}));
    EXPECT_TRUE(ColorThumbnails::filmstripFrames(cache, "clip-1").empty());
    EXPECT_TRUE(ColorThumbnails::filmstripFrames(dir / "nowhere", kClipId).empty());
}

TEST_F(Thumbnails, AGradeWritesGradedCopiesAndANeutralOneRemovesThem) {
    writePlainFiles();
    service.scheduleColorRender(kClipId, exposure(1), cache, subs(), 0);
    waitForRenders(1);
    const fs::path graded[] = {ColorThumbnails::colorThumbnail(cache, kClipId),
                               ColorThumbnails::colorSubclipThumbnail(cache, "s1"),
                               ColorThumbnails::colorSubclipThumbnail(cache, "s2"), strip() / "frame-00.color.jpg",
                               strip() / "frame-01.color.jpg"};
    for (const fs::path& file : graded) {
        const QImage image = load(file);
        ASSERT_FALSE(image.isNull()) << file;
        EXPECT_EQ(image.size(), QSize(64, 32)) << file;  // never turned
        EXPECT_GT(leftLevel(image), leftLevel(plainImage()) + 20) << file;
    }

    // Removal is by the subclips named: a subclip left out keeps its copy; a missing file is no error.
    for (const auto& neutral : {std::optional<ColorAdjustment>(disabled()), std::optional(exposure(0)),
                                std::optional<ColorAdjustment>()}) {
        service.scheduleColorRender(kClipId, neutral, cache, {"s1", "gone"}, 0);
        waitForRenders(int(ended.count()) + 1);
    }
    for (const fs::path& file : graded)
        EXPECT_EQ(fs::exists(file), file == ColorThumbnails::colorSubclipThumbnail(cache, "s2")) << file;
    EXPECT_TRUE(fs::exists(ColorThumbnails::plainThumbnail(cache, kClipId)));
    EXPECT_TRUE(fs::exists(strip() / "frame-00.jpg"));
}

TEST_F(Thumbnails, ClipsWithoutAUuidOrWithoutPlainFilesAreHandledQuietly) {
    writePlain(ColorThumbnails::plainThumbnail(cache, "clip-1"));
    service.scheduleColorRender("clip-1", exposure(1), cache, {"no-such-subclip"}, 0);
    waitForRenders(1);
    EXPECT_TRUE(fs::exists(ColorThumbnails::colorThumbnail(cache, "clip-1")));
    EXPECT_FALSE(fs::exists(ColorThumbnails::colorSubclipThumbnail(cache, "no-such-subclip")));

    // No plain thumbnail: nothing written, an older copy stays.
    writePlain(ColorThumbnails::colorThumbnail(cache, "clip-2"));
    service.scheduleColorRender("clip-2", exposure(1), cache, {}, 0);
    waitForRenders(2);
    EXPECT_EQ(leftLevel(load(ColorThumbnails::colorThumbnail(cache, "clip-2"))), leftLevel(plainImage()));
}

TEST_F(Thumbnails, RotatedCopiesAreTurnedClockwiseThenGraded) {
    writePlainFiles();
    struct Case {
        int degrees;
        std::optional<ColorAdjustment> grade;
        QSize size;
        QPoint grey;  // where the plain image's left (grey) half ends up
        bool brighter;
    };
    for (const Case& c : {Case{90, std::nullopt, {32, 64}, {16, 8}, false},
                          Case{90, exposure(1), {32, 64}, {16, 8}, true},
                          Case{-90, disabled(), {32, 64}, {16, 56}, false},
                          Case{180, std::nullopt, {64, 32}, {56, 16}, false}}) {
        service.scheduleRotatedRender(kClipId, c.degrees, c.grade, cache, subs());
        waitForRenders(int(ended.count()) + 1);
        for (const fs::path& file : {ColorThumbnails::rotatedThumbnail(cache, kClipId),
                                     ColorThumbnails::rotatedSubclipThumbnail(cache, "s2")}) {
            const QImage image = load(file);
            ASSERT_EQ(image.size(), c.size) << c.degrees << ' ' << file;
            const QColor grey = image.pixelColor(c.grey);
            EXPECT_LT(std::abs(grey.red() - grey.blue()), 12) << c.degrees << ' ' << file;
            EXPECT_EQ(grey.red() > 100 + 20, c.brighter) << c.degrees << ' ' << file;
        }
    }
    EXPECT_FALSE(fs::exists(ColorThumbnails::colorThumbnail(cache, kClipId)));  // rotation is its own variant

    for (const std::optional<int> none : {std::optional<int>(0), std::optional<int>()}) {
        writePlain(ColorThumbnails::rotatedThumbnail(cache, kClipId));
        service.scheduleRotatedRender(kClipId, none, exposure(1), cache, {"s1"});
        waitForRenders(int(ended.count()) + 1);
        EXPECT_FALSE(fs::exists(ColorThumbnails::rotatedThumbnail(cache, kClipId)));
        EXPECT_FALSE(fs::exists(ColorThumbnails::rotatedSubclipThumbnail(cache, "s1")));
        EXPECT_TRUE(fs::exists(ColorThumbnails::rotatedSubclipThumbnail(cache, "s2")));  // not named
    }
}

// A project from someone else whose cache, thumbnails or filmstrip folder is a link to a folder of the user's that
// holds images of the names the renders use: a grade or a turn writes nothing there, and taking them back removes
// nothing there.
TEST_F(Thumbnails, NothingIsWrittenReplacedOrRemovedThroughALink) {
    for (const fs::path& linked : {fs::path(), fs::path("thumbnails"), FilmstripService::folder({}, kClipId)}) {
        SCOPED_TRACE(linked.string());
        TempDir place;
        const fs::path linkedCache = place / ".qvdorvik-cache";
        const fs::path user = place / "user files";
        const fs::path link = linked.empty() ? linkedCache : linkedCache / linked;
        const fs::path frame = FilmstripService::folder(linkedCache, kClipId) / "frame-00.jpg";
        // What the user's folder holds: plain images to grade from, and files of the names of graded and turned copies.
        writePlain(ColorThumbnails::plainThumbnail(linkedCache, kClipId));
        writePlain(frame);
        for (const fs::path& file : {ColorThumbnails::colorThumbnail(linkedCache, kClipId),
                                     ColorThumbnails::rotatedThumbnail(linkedCache, kClipId),
                                     FilmstripService::colorCopy(frame)})
            writeFile(file, "the user's");
        fs::rename(link, user);
        fs::create_directory_symlink(user, link);
        const auto before = listing(user);

        const std::vector<fs::path> frames =
            ColorThumbnails::renderColorVariants(kClipId, exposure(1), linkedCache, {}, colors);
        await(FilmstripService::colorizeFrames(frames, exposure(1), colors));
        await(FilmstripService::colorizeFrames({frame}, exposure(1), colors));
        ColorThumbnails::renderRotatedVariants(kClipId, 90, exposure(1), linkedCache, {}, colors);
        EXPECT_EQ(listing(user), before);

        ColorThumbnails::renderColorVariants(kClipId, std::nullopt, linkedCache, {}, colors);
        await(FilmstripService::colorizeFrames({frame}, std::nullopt, colors));
        ColorThumbnails::renderRotatedVariants(kClipId, 0, std::nullopt, linkedCache, {}, colors);
        EXPECT_EQ(listing(user), before);
    }
}

TEST_F(Thumbnails, ColourRequestsAreDebouncedPerClip) {
    writePlainFiles();
    writePlain(ColorThumbnails::plainThumbnail(cache, "other"));
    service.scheduleColorRender(kClipId, exposure(2), cache, {}, 250);
    clock->advanceBy(100ms);
    service.scheduleColorRender(kClipId, exposure(1), cache, {}, 250);
    service.scheduleColorRender("other", exposure(1), cache, {}, 250);  // another clip waits on its own
    clock->advanceBy(249ms);
    EXPECT_EQ(ended.count(), 0);
    EXPECT_FALSE(fs::exists(ColorThumbnails::colorThumbnail(cache, kClipId)));
    clock->advanceBy(1ms);  // 250 ms after the second request of each clip
    waitForRenders(2);
    const int once = leftLevel(load(ColorThumbnails::colorThumbnail(cache, kClipId)));
    EXPECT_EQ(clock->pendingWaits(), 0u);
    EXPECT_EQ(once, leftLevel(load(ColorThumbnails::colorThumbnail(cache, "other"))));  // one stop, not two

    // A request without debounce cancels a waiting one, which never renders.
    service.scheduleColorRender(kClipId, exposure(2), cache, {}, 250);
    service.scheduleColorRender(kClipId, exposure(1), cache, {}, 0);
    waitForRenders(3);
    clock->advanceBy(1s);
    EXPECT_EQ(ended.count(), 3);
    EXPECT_EQ(leftLevel(load(ColorThumbnails::colorThumbnail(cache, kClipId))), once);
}

TEST_F(Thumbnails, OneSlotPerClipANewerRenderReplacesOneNotYetStarted) {
    writePlainFiles();
    // The first render holds the slot; the rotated one queued behind it is replaced by the colour one
    // before it can start, which makes the rotated files too, and the running render is asked to stop.
    service.scheduleColorRender(kClipId, exposure(2), cache, subs(), 0);
    service.scheduleRotatedRender(kClipId, 90, std::nullopt, cache, subs());
    service.scheduleColorRender(kClipId, exposure(1), cache, subs(), 0);
    waitForRenders(2);
    EXPECT_TRUE(fs::exists(ColorThumbnails::rotatedThumbnail(cache, kClipId))) << "the turn asked for is not lost";
    const int one = leftLevel(load(ColorThumbnails::colorThumbnail(cache, kClipId)));

    // A rotated request leaves a waiting colour request alone; when that fires it renders after it.
    service.scheduleColorRender(kClipId, exposure(2), cache, subs(), 250);
    service.scheduleRotatedRender(kClipId, 90, std::nullopt, cache, subs());
    waitForRenders(3);
    EXPECT_TRUE(fs::exists(ColorThumbnails::rotatedThumbnail(cache, kClipId)));
    clock->advanceBy(250ms);
    waitForRenders(4);
    EXPECT_GT(leftLevel(load(ColorThumbnails::colorThumbnail(cache, kClipId))), one);
}

}  // namespace
