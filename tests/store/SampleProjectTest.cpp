/*
 * Checks how the sample project is copied to a support folder, opened from there and given
 * approved media, using small placeholder files on disk and a project held in memory. The fixture
 * prepares both sides under matching paths, and each test drives them through open(). The tests
 * cover the first opening, a second one that must reuse the copy, and failures that must show in
 * the store's state.
 */
#include "store/SampleProjectService.h"

#include "StoreFakes.h"
#include "TestProjects.h"

#include "support/Await.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;

struct Sample : StoreRig {
    TempDir resources;
    fs::path resource = resources / "SampleProject";
    TempDir support;
    fs::path staged = support / "Sample Project";
    fs::path stagedFile = staged / "Sample.qvdorvik";

    // Starts with no staged folder, so the first open has to make the copy. The "{}" files only
    // need to exist on disk, since FakeFileIO takes the project from its map.
    Sample() {
        fs::remove_all(staged);
        writeFile(resource / "Sample.qvdorvik", "{}");
        writeFile(resource / "Sample.qvdorvik.bak", "{}");
        writeFile(resource / "media" / "a.mov", "media");
        writeFile(resource / "media" / "b.mov", "media");
        VideoItem own = makeClip("own");
        own.sourcePath = "/Users/me/own.mov";
        // Joined to the media folder, this name would lead out of it, to a.mov in the staged
        // folder itself.
        VideoItem sneaky = makeClip("sneaky");
        sneaky.fileName = "../a.mov";
        // The key must equal the path that gets opened, because the fake's load throws for a path
        // not in the map.
        io->files[stagedFile] = makeProject({makeClip("a"), makeClip("b"), own, sneaky}, "SAMPLE");
    }
    // The store and openSample share one fake, so saveFlags and failSaves apply to saves from
    // either.
    void open() { test::await(sample_project::openSample(store, *io, support.path(), resource)); }
};

TEST(SampleProject, OpensStagedWithItsMediaApproved) {
    Sample s;
    ASSERT_TRUE(sample_project::hasBundledSample(s.resource));
    s.open();
    ASSERT_TRUE(s.store.project()) << (s.store.lastError() ? s.store.lastError()->what() : "");
    EXPECT_EQ(s.store.filePath(), s.stagedFile);
    EXPECT_TRUE(fs::exists(s.staged / "media" / "a.mov"));
    const Project& p = *s.store.project();
    EXPECT_EQ(clip(p, 0).sourcePath, (s.staged / "media" / "a.mov").string());
    EXPECT_EQ(clip(p, 1).sourcePath, (s.staged / "media" / "b.mov").string());
    EXPECT_EQ(clip(p, 2).sourcePath, "/Users/me/own.mov") << "a clip added from elsewhere keeps its file";
    EXPECT_EQ(clip(p, 3).sourcePath, "/footage/sneaky.mov") << "an unsafe file name is not followed";
    EXPECT_EQ(clip(p, 0).parentFolder, "/footage") << "only sourcePath changes";
    // Opening saves exactly once, with allowDecrease set.
    EXPECT_EQ(s.io->saveFlags, std::vector<bool>{true});
    ASSERT_EQ(s.roots->approved.size(), 1u);
    EXPECT_EQ(s.roots->approved[0].first, s.staged / "media");
    EXPECT_EQ(s.roots->approved[0].second, s.stagedFile.string());
}

TEST(SampleProject, StagesOnceAndReusesTheUsersCopy) {
    Sample s;
    s.open();
    writeFile(s.staged / "notes.txt", "mine");
    // Added after the first copy was made, so it would appear in the staged folder only if the
    // second open copied again.
    writeFile(s.resource / "media" / "c.mov", "new in the resource");
    test::await(s.store.close());
    s.open();
    EXPECT_TRUE(fs::exists(s.staged / "notes.txt"));
    EXPECT_FALSE(fs::exists(s.staged / "media" / "c.mov"));
    EXPECT_TRUE(s.store.project());
    for (const auto& entry : fs::directory_iterator(s.staged.parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << "no partial copy is left";
    }
}

TEST(SampleProject, FailuresReachTheStore) {
    {
        Sample s;
        // Without a resource, opening does nothing: no error is set and no folder is made.
        fs::remove_all(s.resource);
        EXPECT_FALSE(sample_project::hasBundledSample(s.resource));
        s.open();
        EXPECT_FALSE(s.store.lastError());
        EXPECT_FALSE(fs::exists(s.staged));
    }
    {
        Sample s;
        s.open();
        test::await(s.store.close());
        // The staged folder stays, with only the copied .bak beside the media, so opening must
        // report the missing file.
        fs::remove(s.stagedFile);
        s.store.setStatusMessage(QStringLiteral("old"));
        s.open();
        ASSERT_TRUE(s.store.lastError());
        EXPECT_EQ(std::string(s.store.lastError()->what()),
                  "Open failed: No .qvdorvik file found in the sample project at " + s.staged.string() + ".");
        EXPECT_FALSE(s.store.statusMessage());
        EXPECT_FALSE(s.store.project()) << "a backup is no project file";
    }
    {
        Sample s;
        s.io->failSaves = "Failed to write Sample.qvdorvik: Read-only file system";
        s.open();
        EXPECT_STREQ(s.store.lastError()->what(), "Open failed: Failed to write Sample.qvdorvik: Read-only file system");
        EXPECT_FALSE(s.store.project());
        // A failed save must leave no approval behind, so the root may be approved only once the
        // save has succeeded.
        EXPECT_TRUE(s.roots->approved.empty());
    }
}

}  // namespace
}  // namespace dorvik
