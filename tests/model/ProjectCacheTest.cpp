/*
 * Compares the cache's path helpers and its table of kinds with literal values, as plain values
 * without any file on disk. One test covers the paths, the other the table.
 */
#include "model/ProjectCache.h"

#include <gtest/gtest.h>

#include <set>

using namespace dorvik;
namespace fs = std::filesystem;

// Project files and packages already hold these paths: the layout is a stored format.
TEST(ProjectCache, NamesEachFileWhereProjectsKeepIt) {
    using project_cache::Variant;
    // The cache folder lies beside the project file, and the stem "Day 1" is no part of its name.
    EXPECT_EQ(project_cache::folder("/shoots/Day 1/Day 1.qvdorvik"), fs::path("/shoots/Day 1/.qvdorvik-cache"));
    struct Case {
        fs::path path;
        const char* expected;
    };
    for (const Case& c : {Case{project_cache::thumbnail("C1"), "thumbnails/C1.jpg"},
                          {project_cache::thumbnail("C1", Variant::color), "thumbnails/C1.color.jpg"},
                          {project_cache::thumbnail("C1", Variant::rotated), "thumbnails/C1.rotated.jpg"},
                          {project_cache::subclipThumbnail("S1"), "subclip-thumbs/S1.jpg"},
                          {project_cache::subclipThumbnail("S1", Variant::color), "subclip-thumbs/S1.color.jpg"},
                          {project_cache::subclipThumbnail("S1", Variant::rotated), "subclip-thumbs/S1.rotated.jpg"},
                          {project_cache::filmstripFolder("C1"), "C1/filmstrip"},
                          {project_cache::transcript("C1"), "transcripts/C1.json"}})
        EXPECT_EQ(c.path.generic_string(), c.expected);
}

TEST(ProjectCache, ListsEveryKindOnceAndKeepsProxiesOutOfPackages) {
    std::set<project_cache::Kind> kinds;
    for (const auto& layout : project_cache::kKinds) {
        // insert() reports false for a value already in the set, so a kind listed twice fails
        // here; the count after the loop catches a kind left out.
        EXPECT_TRUE(kinds.insert(layout.kind).second);
        EXPECT_EQ(layout.carriedByHandoff, layout.kind != project_cache::Kind::proxies);
    }
    EXPECT_EQ(kinds.size(), 5u);
    EXPECT_EQ(project_cache::folderOf(project_cache::Kind::proxies), "proxies");
}
