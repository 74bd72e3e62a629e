#include "platform/base/StandardPath.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

TEST(StandardPathTest, LexicalForms) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case& c : {Case{"/", "/"}, Case{"//", "/"}, Case{"/..", "/"}, Case{"/nonexistent-dorvik/a/", "/nonexistent-dorvik/a"},
                          Case{"/nonexistent-dorvik/./a/../b//c/", "/nonexistent-dorvik/b/c"}})
        EXPECT_EQ(paths::standardized(c.in).string(), c.out) << c.in;
}

TEST(StandardPathTest, RelativePathsAreTakenAgainstTheCurrentFolder) {
    test::TempDir dir;
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    EXPECT_EQ(paths::standardized("sub/../clip.mov"), dir / "clip.mov");
    EXPECT_EQ(paths::standardized(""), dir.path());
    fs::current_path(previous);
}

TEST(StandardPathTest, LinksAreResolvedAlsoBelowPathsThatDoNotExistYet) {
    test::TempDir dir;
    fs::create_directories(dir / "real" / "inner");
    fs::create_directory_symlink(dir / "real", dir / "abs");       // absolute target
    fs::create_directory_symlink("real/inner", dir / "rel");       // relative target
    fs::create_symlink("abs", dir / "chain");                      // link to a link
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    EXPECT_EQ(paths::standardized(dir / "abs" / "clip.mov"), dir / "real" / "clip.mov");
    EXPECT_EQ(paths::standardized(dir / "rel" / ".." / "x"), dir / "real" / "x");  // ".." after resolving, not before
    EXPECT_EQ(paths::standardized(dir / "chain" / "new" / "deeper"), dir / "real" / "new" / "deeper");
    EXPECT_EQ(paths::standardized(dir / "missing" / ".." / "abs"), dir / "real");
    EXPECT_FALSE(paths::standardized(dir / "loop1" / "x").empty());  // a loop ends, it does not hang
}

TEST(StandardPathTest, ContainmentWorksOnWholeComponentsAndCanonicalText) {
    EXPECT_TRUE(paths::isSameOrInside("/Volumes/Card", "/Volumes/Card"));
    EXPECT_TRUE(paths::isSameOrInside("/Volumes/Card/clip.mov", "/Volumes/Card"));
    EXPECT_FALSE(paths::isSameOrInside("/Volumes/Card2/clip.mov", "/Volumes/Card"));
    EXPECT_FALSE(paths::isSameOrInside("/Volumes", "/Volumes/Card"));
    EXPECT_TRUE(paths::isSameOrInside("/anything", "/"));
    EXPECT_TRUE(paths::isSameOrInside("/a/clip.mov", "/a/"));
    EXPECT_FALSE(paths::isSameOrInside("/a/clip.mov", ""));
    EXPECT_TRUE(paths::isSameOrInside("/Cafe\xCC\x81/clip.mov", "/Caf\xC3\xA9"));
}

}  // namespace
}  // namespace dorvik
