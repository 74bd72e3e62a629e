#include "workspace/SubclipThumbnailFollower.h"

#include "model/ProjectCache.h"
#include "store/ClipEdits.h"
#include "store/StoreFakes.h"
#include "store/SubclipEdits.h"
#include "store/TestProjects.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/TempFiles.h"
#include "workspace/SubclipThumbnails.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// A clip whose grey level rises with time (luma 16 + 20·t), so a picture tells the time it was taken at.
class SubclipThumbnailFollowerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        ramp_ = *dir_ / "ramp.mp4";
        test::generateMedia(ramp_, {"-f", "lavfi", "-i",
                                    "color=black:size=160x120:rate=25:duration=10,format=yuv420p,"
                                    "geq=lum='16+20*T':cb=128:cr=128",
                                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25"});
    }
    static void TearDownTestSuite() { delete dir_; }

    // The time a picture of the ramp was taken at, from its mean grey.
    static double timeShown(const fs::path& file) {
        const QImage grey = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_Grayscale8);
        if (grey.isNull()) return -1;
        double sum = 0;
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) sum += grey.pixelColor(x, y).red();
        return (sum / (grey.width() * grey.height()) * 219.0 / 255.0) / 20.0;
    }

    SubclipThumbnailFollowerTest() {
        VideoItem clip;
        clip.id = "C1";
        clip.fileName = "ramp.mp4";
        clip.sourcePath = ramp_.string();
        clip.durationSeconds = 10;
        for (const char* id : {"S1", "S2"}) {
            Subclip s;
            s.id = id;
            s.sourceVideoId = "C1";
            s.inSeconds = 2;
            s.outSeconds = 4;
            clip.subclips.push_back(s);
        }
        Project p;
        p.id = "P";
        p.filePath = (folder / "P.qvdorvik").string();
        p.videos.push_back(clip);
        rig.store.setProject(p);
        rig.store.installSaver();
        fs::create_directories(cache);
        // The thumbnails as Make Subclip wrote them, at the first in point.
        for (const Subclip& s : clip.subclips)
            SubclipThumbnails::writeThumbnail(s, ramp_, cache, s.inSeconds);
    }

    fs::path thumbnail(const std::string& id) const { return cache / project_cache::subclipThumbnail(id); }

    // Runs the event loop until every write asked for has ended.
    void settle(SubclipThumbnailFollower& follower) {
        QSignalSpy idle(&follower, &SubclipThumbnailFollower::idle);
        for (int i = 0; i < 100 && follower.pendingWrites() > 0; ++i) idle.wait(100);
        ASSERT_EQ(follower.pendingWrites(), 0u);
    }

    test::TempDir folder;
    fs::path cache = project_cache::folder((folder / "P.qvdorvik").string());
    test::StoreRig rig;
    static inline test::TempDir* dir_ = nullptr;
    static inline fs::path ramp_;
};

// Apply trim in Review or in the transcript: a new in point writes the subclip's thumbnail again at it, then has
// the clip's variants made again from it; a new out point, or another subclip's trim, leaves it as it is.
TEST_F(SubclipThumbnailFollowerTest, ANewInPointWritesTheThumbnailAgainAtIt) {
    std::vector<std::string> variantsOf;
    SubclipThumbnailFollower follower(rig.store, {}, [&](const VideoItem& clip, const fs::path& at) {
        EXPECT_EQ(at, cache);
        EXPECT_EQ(clip.subclips[0].inSeconds, 7.0) << "the clip as it now is";
        variantsOf.push_back(clip.id);
    });
    QSignalSpy written(&follower, &SubclipThumbnailFollower::thumbnailWritten);
    const auto untouched = FileIdentity::ofPath(thumbnail("S2"));
    ASSERT_NEAR(timeShown(thumbnail("S1")), 2, 0.3);

    rig.store.apply(subclip_edits::setSubclipRange("C1", "S1", 7, 9));
    settle(follower);
    EXPECT_NEAR(timeShown(thumbnail("S1")), 7, 0.3);
    EXPECT_EQ(FileIdentity::ofPath(thumbnail("S2")), untouched);
    EXPECT_EQ(variantsOf, std::vector<std::string>{"C1"});
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written.at(0).at(0).toString(), QStringLiteral("C1"));

    // The out point alone, a rating, a grade: the picture at the in point stays.
    const auto kept = FileIdentity::ofPath(thumbnail("S1"));
    rig.store.apply(subclip_edits::setSubclipRange("C1", "S1", 7, 9.5));
    rig.store.apply(subclip_edits::setSubclipRating("C1", "S1", 3));
    rig.store.apply(clip_edits::setManualRotation("C1", 90));
    settle(follower);
    EXPECT_EQ(FileIdentity::ofPath(thumbnail("S1")), kept);
    EXPECT_EQ(written.count(), 1);
}

// An undo that brings the earlier range back brings its picture back; in points set one after another while a
// write is under way end with the last one's picture.
TEST_F(SubclipThumbnailFollowerTest, UndoAndQuickSuccessiveTrimsEndWithThePictureOfTheRangeShown) {
    SubclipThumbnailFollower follower(rig.store);
    rig.store.apply(clip_edits::setRating("C1", 2));  // an undo step whose project holds the first range
    rig.store.apply(subclip_edits::setSubclipRange("C1", "S1", 6, 9));
    settle(follower);
    EXPECT_NEAR(timeShown(thumbnail("S1")), 6, 0.3);
    rig.store.undo();
    ASSERT_EQ(rig.store.project()->videos[0].subclips[0].inSeconds, 2);
    settle(follower);
    EXPECT_NEAR(timeShown(thumbnail("S1")), 2, 0.3);

    for (const double in : {3.0, 5.0, 8.0}) rig.store.apply(subclip_edits::setSubclipRange("C1", "S1", in, 9.5));
    settle(follower);
    EXPECT_NEAR(timeShown(thumbnail("S1")), 8, 0.3);
}

// A moved project's copied clip whose file is not its own (the file at its stored path is another): a trim of its
// subclip writes no picture of that file, so neither the lists nor a hand-off show one.
TEST(SubclipThumbnailFollowerOfForeignClips, ATrimOfAClipWhoseFileIsNotItsOwnWritesNoPicture) {
    test::TempDir dir;
    const fs::path stored = dir / "old" / "media" / "A.MP4";
    test::writeFile(stored, "another file by now");
    fs::create_directories(dir / "moved" / "media");
    VideoItem clip = test::makeClip("C1");
    clip.sourceImportMode = SourceImportMode::copied;
    clip.fileName = "A.MP4";
    clip.sourcePath = stored.string();
    clip.contentHash = std::string(64, '0');
    Subclip s;
    s.id = "S1";
    s.sourceVideoId = "C1";
    s.inSeconds = 2;
    s.outSeconds = 4;
    clip.subclips.push_back(s);
    Project project = test::makeProject({clip});
    project.filePath = (dir / "old" / "P.qvdorvik").string();
    test::StoreRig rig;
    const fs::path file = dir / "moved" / "P.qvdorvik";
    rig.io->files[file] = project;
    test::await(rig.store.open(file));
    ASSERT_TRUE(rig.store.pointsAtForeignFile("C1", stored.string()));

    int writes = 0;
    SubclipThumbnailFollower follower(rig.store, [&writes](Subclip, fs::path, fs::path, double) -> QCoro::Task<bool> {
        ++writes;
        co_return true;
    });
    rig.store.apply(subclip_edits::setSubclipRange("C1", "S1", 3, 4));
    EXPECT_EQ(follower.pendingWrites(), 0u);
    EXPECT_EQ(writes, 0);
}

// Another project opened in the store is not compared with the one before: its subclips' thumbnails are its own.
TEST_F(SubclipThumbnailFollowerTest, AnotherProjectIsNotComparedWithTheOneBefore) {
    SubclipThumbnailFollower follower(rig.store);
    Project other = *rig.store.project();
    other.id = "Q";
    other.videos.edit(0, [](VideoItem& c) { c.subclips[0].inSeconds = 5; });
    const auto before = FileIdentity::ofPath(thumbnail("S1"));
    rig.store.setProject(other);
    settle(follower);
    EXPECT_EQ(FileIdentity::ofPath(thumbnail("S1")), before);
}

}  // namespace
}  // namespace dorvik
