/*
 * Checks the edits that add, change, select and delete subclips by running them on plain projects
 * through run, with no store involved. An edit is built from clip and subclip ids, then applied to
 * a project at a chosen time, and the test reads the outcome back from the project's clips. Edits
 * change the project in place, so later checks within a test build on the state the earlier ones
 * left.
 */
#include "store/SubclipEdits.h"

#include "TestProjects.h"

#include "platform/base/Uuid.h"

#include <QString>
#include <gtest/gtest.h>

#include <limits>

namespace dorvik {
namespace {

using namespace test;
namespace se = subclip_edits;

// Ids follow position, not index: {5, 2} gives c1 a subclip s1 with index 5 and s2 with index 2.
// The empty clip c2 comes second, so clip(p, 0) is the one with subclips.
Project withSubclips(std::vector<int64_t> indices) {
    VideoItem c = makeClip("c1");
    for (std::size_t i = 0; i < indices.size(); ++i) c.subclips.push_back(makeSubclip("c1", "s" + std::to_string(i + 1), indices[i]));
    return makeProject({c, makeClip("c2")});
}

TEST(SubclipEdits, NewSubclipFields) {
    Project p = makeProject(1);
    const auto s = run(se::addSubclip("c1", 3.5, 1.25), p, at(7));
    ASSERT_TRUE(s);
    EXPECT_TRUE(isUuidString(s->id));
    EXPECT_EQ(s->id, QString::fromStdString(s->id).toUpper().toStdString());
    EXPECT_EQ(s->sourceVideoId, "c1");
    EXPECT_EQ(s->inSeconds, 3.5) << "ranges are stored unchecked";
    EXPECT_EQ(s->outSeconds, 1.25);
    EXPECT_TRUE(s->selectedForExport);
    EXPECT_EQ(s->rating, 0);
    EXPECT_FALSE(s->favorite);
    EXPECT_FALSE(s->label);
    EXPECT_FALSE(s->notes);
    EXPECT_FALSE(s->exportedAt);
    EXPECT_EQ(s->createdAt, at(7));
    EXPECT_EQ(s->creationIndex, 1);
    EXPECT_EQ(clip(p, 0).subclips.back(), *s);
    EXPECT_TRUE(clip(p, 0).reviewed);

    EXPECT_FALSE(run(se::addSubclip("nope", 0, 1), p, at(8)));
}

TEST(SubclipEdits, CreationIndexFollowsTheHighest) {
    // {5, 2} giving 6 shows that the highest index counts, not the last one or the number of
    // subclips. At the int64 maximum adding 1 would overflow, so the index repeats there.
    const std::pair<std::vector<int64_t>, int64_t> cases[] = {
        {{}, 1},
        {{1, 2, 5}, 6},
        {{5, 2}, 6},
        {{0}, 1},
        {{std::numeric_limits<int64_t>::max() - 1}, std::numeric_limits<int64_t>::max()},
        {{std::numeric_limits<int64_t>::max()}, std::numeric_limits<int64_t>::max()},  // saturates
    };
    for (const auto& [indices, next] : cases) {
        Project p = withSubclips(indices);
        EXPECT_EQ(run(se::addSubclip("c1", 0, 1), p, at(1))->creationIndex, next);
    }
    // An index freed by deleting the highest subclip is given again.
    Project p = withSubclips({1, 2, 5});
    const auto six = run(se::addSubclip("c1", 0, 1), p, at(1));
    run(se::deleteSubclip("c1", six->id), p);
    EXPECT_EQ(run(se::addSubclip("c1", 0, 1), p, at(1))->creationIndex, 6);
}

TEST(SubclipEdits, EditsAndTheReviewedRule) {
    struct Case {
        const char* name;
        std::function<void(Project&)> edit;
        bool reviews;
    };
    const Case cases[] = {
        {"range", [](Project& p) { run(se::setSubclipRange("c1", "s1", 4, 5), p, at(1)); }, true},
        {"rating", [](Project& p) { run(se::setSubclipRating("c1", "s1", 9), p, at(1)); }, true},
        {"favourite", [](Project& p) { run(se::toggleSubclipFavorite("c1", "s1"), p, at(1)); }, true},
        {"selected", [](Project& p) { run(se::toggleSubclipSelected("c1", "s1"), p, at(1)); }, true},
        {"rename", [](Project& p) { run(se::renameSubclip("c1", "s1", "x"), p); }, false},
        {"clear selects", [](Project& p) { run(se::clearSubclipSelects({{"c1", "s1"}}), p); }, false},
        {"delete", [](Project& p) { run(se::deleteSubclip("c1", "s1"), p); }, false},
    };
    for (const Case& c : cases) {
        // Every case gets a fresh project, since a reviewed flag set by one edit would hide that a
        // later one leaves it alone.
        Project p = withSubclips({1});
        c.edit(p);
        EXPECT_EQ(clip(p, 0).reviewed, c.reviews) << c.name;
    }

    Project p = withSubclips({1});
    run(se::setSubclipRating("c1", "s1", 9), p, at(1));
    // Ratings are clamped to 0 through 5: 9 becomes 5, and -1 below becomes 0.
    EXPECT_EQ(clip(p, 0).subclips[0].rating, 5);
    run(se::setSubclipRating("c1", "s1", -1), p, at(1));
    EXPECT_EQ(clip(p, 0).subclips[0].rating, 0);

    const std::pair<std::optional<std::string>, std::optional<std::string>> labels[] = {
        {" Wide shot \n", "Wide shot"}, {"   ", std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& [given, stored] : labels) {
        // The rows run on the same subclip, so the blank label must clear the one stored just
        // before it.
        run(se::renameSubclip("c1", "s1", given), p);
        EXPECT_EQ(clip(p, 0).subclips[0].label, stored);
    }

    // The export time is placed directly; deselecting clears it, and selecting again must not
    // bring it back.
    p.videos.edit(0, [](VideoItem& c) { c.subclips[0].exportedAt = at(3); });
    run(se::toggleSubclipSelected("c1", "s1"), p, at(4));
    EXPECT_FALSE(clip(p, 0).subclips[0].selectedForExport);
    EXPECT_FALSE(clip(p, 0).subclips[0].exportedAt);
    run(se::toggleSubclipSelected("c1", "s1"), p, at(5));
    EXPECT_TRUE(clip(p, 0).subclips[0].selectedForExport);
    EXPECT_FALSE(clip(p, 0).subclips[0].exportedAt);
}

TEST(SubclipEdits, BulkSelectsAndDeletions) {
    Project p = withSubclips({1, 2, 3});
    p.videos.edit(0, [](VideoItem& c) {
        for (auto& s : c.subclips) s.selectedForExport = false;
    });
    // Of the five pairs only s1 and s3 of c1 count: the repeated s1 adds nothing, and zz matches
    // no subclip or clip.
    const auto mark = se::markSubclipsSelected({{"c1", "s1"}, {"c1", "s1"}, {"c1", "zz"}, {"zz", "s2"}, {"c1", "s3"}});
    EXPECT_EQ(run(mark, p, at(1)), 2);
    EXPECT_TRUE(clip(p, 0).reviewed);
    EXPECT_EQ(run(se::clearSubclipSelects({{"c1", "s1"}, {"c1", "s2"}}), p), 1);

    VideoItem other = makeClip("c2");
    other.subclips = {makeSubclip("c2", "t1", 1), makeSubclip("c2", "t2", 2)};
    p = makeProject({clip(withSubclips({1, 2, 3}), 0), other});
    // s2 is named only under the unknown clip zz, so c1 keeps it: a subclip is matched within its
    // clip.
    run(se::deleteSubclips({{"c1", "s1"}, {"c1", "s3"}, {"c2", "t2"}, {"zz", "s2"}}), p);
    ASSERT_EQ(clip(p, 0).subclips.size(), 1u);
    EXPECT_EQ(clip(p, 0).subclips[0].id, "s2");
    ASSERT_EQ(clip(p, 1).subclips.size(), 1u);
    EXPECT_EQ(clip(p, 1).subclips[0].id, "t1");
}

}  // namespace
}  // namespace dorvik
