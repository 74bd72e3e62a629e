/*
 * Checks when a cached model copy counts as present, how an old cache under the documents folder
 * is taken over, and how the hub variables leave the process environment. The cache tests build
 * small trees in a temporary folder and ask the cache about them, so the steps inside a test
 * depend on the ones before. The environment test changes state shared by the whole process and
 * takes out the variable it planted last.
 */
#include "speech/ModelCache.h"
#include "speech/ModelHubEnvironment.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(ModelCache, TheDefaultRootLiesInTheDataFolder) {
    const fs::path root = ModelCache::defaultRoot();
    EXPECT_EQ(root.filename(), "models");
    EXPECT_EQ(root.parent_path().filename(), "Quivane Dorvik");
}

TEST(ModelCache, ACachedCopyNeedsOneVisibleRegularFile) {
    TempDir dir;
    const ModelCache cache(dir.path());
    const fs::path repo = dir / "models" / "owner" / "name";
    EXPECT_FALSE(cache.hasCachedModelFiles("owner/name"));
    // Folders alone do not make a cached copy, however deep they go.
    fs::create_directories(repo / "empty" / "deeper");
    EXPECT_FALSE(cache.hasCachedModelFiles("owner/name"));
    test::writeFile(repo / ".hidden", "x");
    test::writeFile(repo / ".cache" / "inside-hidden", "x");
    EXPECT_FALSE(cache.hasCachedModelFiles("owner/name"));
    // The file lies two folders below the repository, so the search has to descend; the hidden
    // entries are still there and do not get in its way.
    test::writeFile(repo / "empty" / "deeper" / "model.bin", "x");
    EXPECT_TRUE(cache.hasCachedModelFiles("owner/name"));
    EXPECT_FALSE(cache.hasCachedModelFiles("owner/other"));
}

TEST(ModelCache, TheLegacyCacheMovesOnlyIntoAFreePlace) {
    TempDir dir;
    const ModelCache cache(dir / "root");
    test::writeFile(dir / "Documents/huggingface/models/owner/repo/file", "old");
    test::writeFile(dir / "Documents/huggingface/models/other/keep", "x");
    // With the destination taken, the first call has to leave the old file where it is; removing
    // the root below frees the place for the second call.
    test::writeFile(dir / "root/models/owner/repo/file", "new");
    cache.migrateLegacyCache(dir / "Documents", "owner");
    EXPECT_EQ(test::readFile(dir / "Documents/huggingface/models/owner/repo/file"), "old");
    fs::remove_all(dir / "root");
    cache.migrateLegacyCache(dir / "Documents", "owner");
    EXPECT_EQ(test::readFile(dir / "root/models/owner/repo/file"), "old");
    EXPECT_FALSE(fs::exists(dir / "Documents/huggingface/models/owner"));
    EXPECT_TRUE(fs::exists(dir / "Documents/huggingface/models/other/keep"));
    cache.migrateLegacyCache(dir / "Documents", "owner");  // nothing left to move: nothing happens
    cache.migrateLegacyCache({}, "owner");                 // no documents folder: nothing happens
    EXPECT_EQ(test::readFile(dir / "root/models/owner/repo/file"), "old");
}

TEST(ModelHubEnvironment, RemovesTheFiveVariablesInOrderOnce) {
    std::vector<std::string> removed;
    ModelHubEnvironment::removeEach([&](const char* name) { removed.emplace_back(name); });
    EXPECT_EQ(removed, (std::vector<std::string>{"HF_ENDPOINT", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HF_TOKEN_PATH",
                                                 "HF_HOME"}));
    // Planting a value in each variable first gives the null checks a meaning on a machine where
    // none is set. clear() works once per process, so an earlier call in the same process would
    // leave these values standing.
    for (const char* name : ModelHubEnvironment::kVariables) ::setenv(name, "planted", 1);
    ModelHubEnvironment::clear();
    for (const char* name : ModelHubEnvironment::kVariables) EXPECT_EQ(std::getenv(name), nullptr) << name;
    ::setenv("HF_TOKEN", "again", 1);
    ModelHubEnvironment::clear();  // once per process
    EXPECT_STREQ(std::getenv("HF_TOKEN"), "again");
    ::unsetenv("HF_TOKEN");
}

}  // namespace
}  // namespace dorvik
