/*
 * Runs the metadata refresh on a store opened from fake files and checks which clips are read,
 * which status messages appear and what ends up in the project. The fixture opens the project
 * first and only then starts recording messages, so a test sees just those of the refresh. One
 * test swaps in a probe that reports how many reads overlap, to separate the order of reading from
 * the order of applying.
 */
#include "store/MetadataRefresh.h"

#include "StoreFakes.h"
#include "TestProjects.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;

// The refresh makes its cache folder beside the project file, so the file sits in a temporary folder.
struct Refresh : StoreRig {
    TempDir folder;
    std::vector<QString> statuses;

    explicit Refresh(Project p) {
        io->files[folder / "P1.qvdorvik"] = std::move(p);
        QCoro::waitFor(store.open(folder / "P1.qvdorvik"));
        // Connected after the open, so messages from opening aren't recorded. A cleared message
        // would show up as an empty string.
        QObject::connect(&store, &ProjectStore::statusMessageChanged,
                         [this] { statuses.push_back(store.statusMessage().value_or(QString())); });
    }
    void run() { QCoro::waitFor(MetadataRefresh(probe, detection).run(store, QStringLiteral("Opened"))); }
};

VideoItem unread(const std::string& id) {
    // A duration of 0 is what makes the refresh treat a clip as not yet read; the same clip
    // straight from makeClip is skipped.
    VideoItem c = makeClip(id);
    c.durationSeconds = 0;
    return c;
}

TEST(MetadataRefresh, ReadsOnlyClipsWithoutFactsAsEditsWithoutHistory) {
    VideoItem slog = unread("c3");
    slog.sourcePath = "/footage/slog-c3.mov";
    Refresh r(makeProject({unread("c1"), makeClip("c2"), slog}));
    r.run();
    // c2 already has a duration, so it isn't probed, and the progress counts to 2, the clips to
    // read, not to the project's 3.
    EXPECT_EQ(r.probe->probed, (std::vector<std::string>{"c1", "c3"}));
    EXPECT_EQ(r.statuses, (std::vector<QString>{QStringLiteral("Opened  ·  reading metadata 1/2…"),
                                                QStringLiteral("Opened  ·  reading metadata 2/2…"),
                                                QStringLiteral("Opened  ·  ready")}));
    const Project& p = *r.store.project();
    EXPECT_EQ(clip(p, 0).durationSeconds, 4);
    EXPECT_EQ(clip(p, 0).thumbnailPath, "thumbnails/c1.jpg");
    EXPECT_EQ(clip(p, 1), makeClip("c2"));
    EXPECT_EQ(clip(p, 2).detectedLogFormat, DetectedLogFormat::sonySLog3);
    // One scheduled save for each of the two clips read.
    EXPECT_EQ(r.saver->schedules, 2);
    EXPECT_TRUE(fs::is_directory(r.folder / ".qvdorvik-cache"));
    EXPECT_FALSE(r.store.canUndo());
}

// Several clips are read at once, and their facts are applied in clip order whatever order they finish in.
TEST(MetadataRefresh, ReadsClipsTogetherAndAppliesThemInClipOrder) {
    Refresh r(makeProject({unread("c1"), unread("c2"), unread("c3"), unread("c4")}));
    const auto probe = std::make_shared<OverlappingProbe>();
    std::vector<std::string> applied;
    // Each change looks through the whole project, where clips filled earlier still have a
    // duration, so an id is added only the first time it is seen.
    QObject::connect(&r.store, &ProjectStore::projectChanged, [&] {
        for (const VideoItem& clip : r.store.project()->videos)
            if (clip.durationSeconds > 0 && std::find(applied.begin(), applied.end(), clip.id) == applied.end())
                applied.push_back(clip.id);
    });
    // Built here instead of through run(), which would use the rig's own probe.
    QCoro::waitFor(MetadataRefresh(probe, r.detection).run(r.store, QStringLiteral("Opened")));
    EXPECT_GT(probe->mostAtOnce, 1);
    EXPECT_EQ(applied, (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
}

TEST(MetadataRefresh, NothingToReadShowsNothing) {
    Refresh r(makeProject(2));
    r.run();
    EXPECT_TRUE(r.probe->probed.empty());
    // Not even the closing "ready" message appears when no clip needs reading.
    EXPECT_TRUE(r.statuses.empty());
    EXPECT_FALSE(r.store.isDirty());
}

}  // namespace
}  // namespace dorvik
