// The metadata refresh of a triage import through the real probe and log-format detection over generated media.
#include "store/StoreFakes.h"

#include "color/engine/LogFormatDetectionService.h"
#include "import/MetadataProbeService.h"
#include "import/ProjectImporter.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>
#include <QTest>

namespace dorvik {
namespace {

using namespace test;

// The caller's options follow the encoder settings, so a clip can add container metadata or colour
// tags to the same one-second 320x240 picture.
void makeFootage(const fs::path& out, const QStringList& options) {
    generateMedia(out, QStringList{"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v", "libx264",
                                   "-preset", "ultrafast", "-pix_fmt", "yuv420p"} +
                           options);
}

TEST(MetadataRefreshServices, TriageImportFillsFactsThumbnailsAndLogFormats) {
    StoreRig rig;
    ProjectStore store(rig.services());
    ProjectImporter importer(store, MetadataRefresh(std::make_shared<MetadataProbeService>(),
                                                    std::make_shared<LogFormatDetectionService>()));

    TempDir footage;
    TempDir projects;
    // The camera profile is named in the comment tag alone; the picture is the ordinary test
    // pattern. Detection has to find S-Log3 through the metadata, which is expected below with
    // confidence 0.95.
    makeFootage(footage / "A001.mp4", {"-metadata", "comment=Picture Profile: S-Log3 / S-Gamut3.Cine"});
    // These colour tags declare an HLG transfer curve, which is none of the log formats. The clip
    // is expected as unknown, but with confidence 0.6, unlike the 0.0 of a file that can't be
    // read.
    makeFootage(footage / "A002.mp4",
                {"-color_trc", "arib-std-b67", "-color_primaries", "bt709", "-colorspace", "bt709"});
    // The file exists, so the import takes it as a clip; the probe is what fails on it later.
    writeFile(footage / "A003.mp4", "not media");
    writeFile(footage / "triage.qvsello.json",
              R"({"format":"quivane-sello-selects","version":1,"clips":[{"fileName":"A001.mp4","decision":"select"},)"
              R"({"fileName":"A002.mp4","decision":"select"},{"fileName":"A003.mp4","decision":"reject"}]})");
    const fs::path projectFile = projects / "Shoot.qvdorvik";

    test::await(importer.importSelloSelects(footage / "triage.qvsello.json", projectFile));
    ASSERT_FALSE(store.lastError()) << store.lastError()->what();
    // The import returns before the metadata is read. The refresh needs a running event loop, so
    // the wait spins one until the status line ends in "ready", for at most 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.statusMessage().value_or(QString()).endsWith("ready"); }, 60000))
        << store.statusMessage().value_or(QString()).toStdString();

    const Project& p = *store.project();
    ASSERT_EQ(p.videos.size(), 3u);
    const fs::path cache = projects / ".qvdorvik-cache";
    // Clips keep the order of the selects file, so indexes 0 and 1 are the real media and 2 is the
    // text file.
    for (std::size_t i = 0; i < 2; ++i) {
        const VideoItem& clip = p.videos[i];
        EXPECT_NEAR(clip.durationSeconds, 1.0, 0.05) << clip.fileName;
        EXPECT_EQ(clip.width, 320);
        EXPECT_EQ(clip.height, 240);
        EXPECT_EQ(clip.fps, 25.0);
        EXPECT_EQ(clip.codec, "avc1");
        // The project stores the path relative to the cache folder beside the project file; the
        // next check finds the image there.
        EXPECT_EQ(clip.thumbnailPath, "thumbnails/" + clip.id + ".jpg");
        EXPECT_TRUE(fs::is_regular_file(cache / "thumbnails" / (clip.id + ".jpg"))) << clip.fileName;
    }
    EXPECT_EQ(p.videos[0].detectedLogFormat, DetectedLogFormat::sonySLog3);
    EXPECT_EQ(p.videos[0].detectedLogConfidence, 0.95);
    EXPECT_EQ(p.videos[1].detectedLogFormat, DetectedLogFormat::unknown);
    EXPECT_EQ(p.videos[1].detectedLogConfidence, 0.6);

    const VideoItem& unreadable = p.videos[2];
    EXPECT_EQ(unreadable.durationSeconds, 0);
    EXPECT_FALSE(unreadable.width || unreadable.codec || unreadable.thumbnailPath);
    EXPECT_EQ(unreadable.detectedLogFormat, DetectedLogFormat::unknown);
    EXPECT_EQ(unreadable.detectedLogConfidence, 0.0);
    // The refresh edits the project after its file was written, so unsaved changes remain.
    EXPECT_TRUE(store.isDirty());
}

}  // namespace
}  // namespace dorvik
