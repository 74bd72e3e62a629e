#include "handoff/PackageCopies.h"

#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

VideoItem clipNamed(const std::string& id) {
    VideoItem clip;
    clip.id = id;
    clip.fileName = id + ".mov";
    return clip;
}

}  // namespace

// Five rows as a run leaves them: four copies waiting among a row that failed on its own. Nothing is named
// before the landing; then the copies that landed are in place and followed by their after-work (told the file that
// landed), and each one that could not land turns its row's success into a failure in its place in row order.
TEST(PackageCopiesTest, CopiesThatCannotLandFailTheirRowsInRowOrder) {
    TempDir dir;
    writeFile(dir / "src.mov", "bytes");
    const fs::path media = dir / "media";
    fs::create_directories(media / "c.mov");  // a folder holds two of the names
    fs::create_directories(media / "e.mov");

    std::vector<HandoffRowOutcome> succeeded;
    std::vector<VideoItem> clips;
    std::vector<HandoffRowFailure> failed;
    std::atomic<int> followed{0};
    PackageCopies copies;
    const auto waitingRow = [&](const std::string& id) {
        const fs::path destination = media / (id + ".mov");
        const PackageCopies::Entries at{succeeded.size(), clips.size(), failed.size()};
        copies.keep(ImportCopier::copyPending(dir / "src.mov", destination, {}),
                    HandoffRowFailure::forClip(clipNamed(id), {}, false), at,
                    [&followed, destination](const std::optional<FileIdentity>& landed) {
                        if (landed && landed == FileIdentity::ofPath(destination)) ++followed;
                    });
        succeeded.push_back({id, destination.string(), std::nullopt});
        clips.push_back(clipNamed(id));
    };
    waitingRow("a");
    failed.push_back(HandoffRowFailure::forClip(clipNamed("b"), "Refused", false));
    waitingRow("c");
    waitingRow("d");
    waitingRow("e");
    EXPECT_FALSE(copies.empty());
    EXPECT_FALSE(fs::exists(media / "a.mov"));
    EXPECT_EQ(namesStartingWith(media, ".tmp.").size(), 4u);

    await(copies.land(succeeded, clips, failed));

    EXPECT_TRUE(copies.empty());
    EXPECT_EQ(readFile(media / "a.mov"), "bytes");
    EXPECT_EQ(readFile(media / "d.mov"), "bytes");
    EXPECT_TRUE(fs::is_directory(media / "c.mov"));
    EXPECT_TRUE(namesStartingWith(media, ".tmp.").empty());
    await(copies.carriedOver());
    EXPECT_EQ(followed.load(), 2);
    EXPECT_EQ(succeeded, (std::vector<HandoffRowOutcome>{{"a", (media / "a.mov").string(), std::nullopt},
                                                         {"d", (media / "d.mov").string(), std::nullopt}}));
    EXPECT_EQ(clips, (std::vector<VideoItem>{clipNamed("a"), clipNamed("d")}));
    EXPECT_EQ(failed, (std::vector<HandoffRowFailure>{
                          {"b", "b.mov", "Refused", false},
                          {"c", "c.mov", "Rename failed for c.mov: File exists", false},
                          {"e", "e.mov", "Rename failed for e.mov: File exists", false},
                      }));

    // Landing again with nothing waiting changes nothing.
    await(copies.land(succeeded, clips, failed));
    EXPECT_EQ(succeeded.size(), 2u);
    EXPECT_EQ(failed.size(), 3u);
}

// A landing names the copies and returns: their rows' carry-over runs on while the next rows go on, and the run
// awaits it once, at its end.
TEST(PackageCopiesTest, TheNextRowsGoOnWhileLandedCopiesAreCarriedOver) {
    TempDir dir;
    writeFile(dir / "src.mov", "bytes");
    std::vector<HandoffRowOutcome> succeeded{{"a", (dir / "media" / "a.mov").string(), std::nullopt}};
    std::vector<VideoItem> clips{clipNamed("a")};
    std::vector<HandoffRowFailure> failed;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> carried{false};
    PackageCopies copies;
    copies.keep(ImportCopier::copyPending(dir / "src.mov", dir / "media" / "a.mov", {}),
                HandoffRowFailure::forClip(clipNamed("a"), {}, false), {0, 0, 0},
                [released, &carried](const std::optional<FileIdentity>&) {
                    released.wait_for(std::chrono::seconds(5));
                    carried = true;
                });

    await(copies.land(succeeded, clips, failed));
    EXPECT_EQ(readFile(dir / "media" / "a.mov"), "bytes");
    EXPECT_FALSE(carried.load()) << "the landing waited for the carry-over";

    release.set_value();
    await(copies.carriedOver());
    EXPECT_TRUE(carried.load());
}
