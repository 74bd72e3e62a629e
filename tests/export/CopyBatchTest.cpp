#include "export/CopyBatch.h"

#include "platform/base/TaskCancelled.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> temporaries(const fs::path& folder) { return namesStartingWith(folder, ".tmp."); }

}  // namespace

// A copy's name appears only when its batch settles; then the copies land in the order added, each with its own
// outcome, and nothing temporary is left.
TEST(CopyBatchTest, CopiesLandTogetherInTheOrderAdded) {
    TempDir dir;
    writeFile(dir / "a.mov", "alpha");
    writeFile(dir / "b.mov", "bravo-bravo");
    const fs::path out = dir / "out";
    fs::create_directories(out / "day2");
    writeFile(out / "old.mov", "old");
    fs::create_directories(out / "taken.mov");  // a folder: no copy may take its name

    CopyBatch batch;
    uint64_t bytes = 0;
    test::await(batch.add(4, dir / "a.mov", out / "old.mov", [&bytes](uint64_t n) { bytes = n; }));
    test::await(batch.add(7, dir / "b.mov", out / "day2" / "b.mov", {}));
    test::await(batch.add(9, dir / "a.mov", out / "taken.mov", {}));
    test::await(batch.add(2, dir / "b.mov", out / "old.mov", {}));  // the later copy of one name wins
    EXPECT_EQ(batch.size(), 4u);
    EXPECT_EQ(bytes, 5u);
    EXPECT_EQ(readFile(out / "old.mov"), "old");
    EXPECT_FALSE(fs::exists(out / "day2" / "b.mov"));
    EXPECT_EQ(temporaries(out).size(), 3u);

    const auto landed = test::await(batch.settle());
    struct Expected {
        std::size_t key;
        std::optional<fs::path> path;
        std::string error;
    };
    const Expected expected[] = {{4, out / "old.mov", ""},
                                 {7, out / "day2" / "b.mov", ""},
                                 {9, std::nullopt, "Rename failed for taken.mov: Is a directory"},
                                 {2, out / "old.mov", ""}};
    ASSERT_EQ(landed.size(), std::size(expected));
    for (std::size_t i = 0; i < landed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(landed[i].key, expected[i].key);
        EXPECT_EQ(landed[i].path, expected[i].path);
        EXPECT_EQ(landed[i].error, expected[i].error);
    }
    EXPECT_EQ(readFile(out / "old.mov"), "bravo-bravo");
    EXPECT_EQ(readFile(out / "day2" / "b.mov"), "bravo-bravo");
    EXPECT_TRUE(fs::is_directory(out / "taken.mov"));
    EXPECT_TRUE(temporaries(out).empty());
    EXPECT_TRUE(temporaries(out / "day2").empty());
    EXPECT_TRUE(batch.empty());
    EXPECT_TRUE(test::await(batch.settle()).empty());
}

// A copy that fails or is stopped is not kept, and a batch dropped before it settles names nothing and leaves
// no temporary file.
TEST(CopyBatchTest, FailedCopiesAreNotKeptAndADroppedBatchLeavesNothing) {
    TempDir dir;
    writeFile(dir / "a.mov", "alpha");
    const fs::path out = dir / "out";
    {
        CopyBatch batch;
        EXPECT_THROW(test::await(batch.add(1, dir / "missing.mov", out / "m.mov", {})), ImportCopier::CopyError);
        auto stop = std::make_shared<StopFlag>();
        stop->requestStop();
        EXPECT_THROW(test::await(batch.add(2, dir / "a.mov", out / "s.mov", {}, stop)), TaskCancelled);
        EXPECT_TRUE(batch.empty());
        test::await(batch.add(3, dir / "a.mov", out / "a.mov", {}));
        EXPECT_EQ(temporaries(out).size(), 1u);
    }
    EXPECT_TRUE(fs::is_empty(out));
}
