#include "model/CacheFiles.h"

#include "platform/base/FileError.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <set>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

const std::string kClip = "5F0C2A9E-31B4-4C8E-9D2A-7E1B6C3F4A80";

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A project folder whose cache holds one link, somewhere on the way to the files below it, into a folder of the
// user's that holds a file of the name the cache work would write, replace or remove.
struct LinkedCache {
    test::TempDir dir;
    fs::path cache = dir / "Project" / ".qvdorvik-cache";
    fs::path user = dir / "user files";

    // `linked` is the folder (relative to the cache, empty for the cache itself) made a link to the user's folder;
    // `file` a cache file below it, whose name the user's folder holds too.
    LinkedCache(const fs::path& linked, const fs::path& file)
        : link(linked.empty() ? cache : cache / linked),
          mirrored(user / (linked.empty() ? file : file.lexically_relative(linked))) {
        test::writeFile(mirrored, "the user's");
        fs::create_directories(link.parent_path());
        fs::create_directory_symlink(user, link);
    }
    fs::path link;
    fs::path mirrored;  // the user's file that the cache path reaches through the link
};

}  // namespace

TEST(CacheFiles, WritesReplacesAndRemovesInsideARealCache) {
    test::TempDir dir;
    const fs::path cache = dir / "Project" / ".qvdorvik-cache";
    fs::create_directories(cache.parent_path());
    const fs::path file = cache / kClip / "filmstrip" / "frame-00.jpg";
    cache_files::replace(cache, file, "one");
    EXPECT_EQ(test::readFile(file), "one");
    cache_files::replace(cache, file, "two");
    EXPECT_EQ(test::readFile(file), "two");
    EXPECT_EQ(namesIn(file.parent_path()), std::set<std::string>{"frame-00.jpg"}) << "no temporary file stays";
    EXPECT_TRUE(cache_files::exists(cache, file));
    cache_files::remove(cache, file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(cache_files::links(cache, {kClip}).empty());
    EXPECT_THROW(cache_files::replace(cache, cache.parent_path() / "beside.jpg", "x"), FileError);
    EXPECT_FALSE(fs::exists(cache.parent_path() / "beside.jpg"));
}

// No write, replacement or removal goes through a link at any depth, and the open is told where each leads.
TEST(CacheFiles, ALinkAtAnyDepthReceivesNothingAndLosesNothing) {
    struct Case {
        fs::path linked;
        fs::path file;
    };
    const fs::path strip = fs::path(kClip) / "filmstrip";
    const Case cases[] = {{"", "thumbnails/C1.jpg"},
                          {"thumbnails", "thumbnails/C1.color.jpg"},
                          {"transcripts", "transcripts/C1.json"},
                          {kClip, strip / "frame-00.jpg"},
                          {strip, strip / "frame-00.color.jpg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.linked.string());
        LinkedCache scene(c.linked, c.file);
        const fs::path file = scene.cache / c.file;
        const std::set<std::string> userNames = namesIn(scene.mirrored.parent_path());

        EXPECT_FALSE(cache_files::exists(scene.cache, file));
        EXPECT_THROW(cache_files::replace(scene.cache, file, "written by the cache"), FileError);
        EXPECT_THROW(cache_files::replace(scene.cache, file.parent_path() / "new.jpg", "new"), FileError);
        cache_files::remove(scene.cache, file);
        EXPECT_FALSE(cache_files::openFolder(scene.cache, c.file.parent_path(), true));
        EXPECT_EQ(test::readFile(scene.mirrored), "the user's");
        EXPECT_EQ(namesIn(scene.mirrored.parent_path()), userNames);

        const std::vector<folder_below::Link> links = cache_files::links(scene.cache, {kClip});
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].at, c.linked.empty() ? fs::path(".qvdorvik-cache") : c.linked);
        EXPECT_EQ(links[0].leadsTo, fs::canonical(scene.user));
    }
}
