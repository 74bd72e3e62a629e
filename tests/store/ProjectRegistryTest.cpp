/*
 * Runs a ProjectRegistry against a JSON file in a temporary folder and checks both what it answers
 * and what it leaves on disk. The usual path is to make a registry on the fixture's file, await
 * its calls one after another, then open a second registry on the same file, so that the rows
 * compared come from disk and not from the first one's memory. Captured log messages tell a quiet
 * run from one that met a bad file or path. The ProjectSummary test at the end needs no file and
 * compares values directly.
 */
#include "store/ProjectRegistry.h"

#include "model/Hasher.h"
#include "model/Project.h"
#include "store/LogCapture.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

// Clip ids derive from the project's id, so id "A" with 3 clips gives A-0, A-1 and A-2; the tests
// see only their number, as videoCount.
Project makeProject(const std::string& id, const std::string& name, int clips) {
    Project p;
    p.id = id;
    p.name = name;
    for (int i = 0; i < clips; ++i) {
        VideoItem clip;
        clip.id = id + "-" + std::to_string(i);
        p.videos.push_back(clip);
    }
    return p;
}

// Keeps the order of the rows, so one comparison checks both which rows there are and how they are
// sorted.
std::vector<std::string> paths(const std::vector<ProjectSummary>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.filePath);
    return out;
}

// GoogleTest builds a new fixture for each test, so none sees another's folder or messages. file()
// only names a path: nothing exists there until a test or a registry writes it.
class ProjectRegistryTest : public ::testing::Test {
protected:
    ProjectRegistryTest() : log("com.quivane.dorvik.ProjectRegistry") {}
    fs::path file() const { return dir / "registry.json"; }
    std::vector<ProjectSummary> recent(ProjectRegistry& r) { return test::await(r.recentSummaries()); }

    test::TempDir dir;
    test::LogCapture log;
};

TEST_F(ProjectRegistryTest, FirstLaunchIsEmptySilentAndWritesNothing) {
    ProjectRegistry registry(file());
    EXPECT_TRUE(recent(registry).empty());
    // Checked after the read, so that loading from a missing file is shown not to create it.
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ProjectRegistryTest, RecordingMovesARowToTheFrontAndForgettingRemovesIt) {
    ProjectRegistry registry(file());
    test::await(registry.record(makeProject("A", "Alpha", 1), "/p/a.qvdorvik"));
    test::await(registry.record(makeProject("B", "Beta", 0), "/p/b.qvdorvik"));
    test::await(registry.record(makeProject("A", "Alpha 2", 3), "/p/a.qvdorvik"));  // same path again
    // The same project id under another path makes a row of its own: rows are told apart by path,
    // not by id.
    test::await(registry.record(makeProject("A", "Alpha", 3), "/p/copy-of-a.qvdorvik"));
    test::await(registry.record(makeProject("A", "Alpha", 3), "/p/./a.qvdorvik"));  // other text, other row
    auto rows = recent(registry);
    EXPECT_EQ(paths(rows), (std::vector<std::string>{"/p/./a.qvdorvik", "/p/copy-of-a.qvdorvik", "/p/a.qvdorvik",
                                                     "/p/b.qvdorvik"}));
    // Row 2 is /p/a.qvdorvik, recorded twice: it holds the name and count of the second call, not
    // "Alpha" and 1.
    EXPECT_EQ(rows[2].name, "Alpha 2");
    EXPECT_EQ(rows[2].videoCount, 3);
    // Not strictly greater, since two calls in quick succession may get the same clock reading.
    EXPECT_GE(rows[2].lastOpenedAt, rows[3].lastOpenedAt);

    test::await(registry.forget("/p/copy-of-a.qvdorvik"));
    ProjectRegistry reloaded(file());
    EXPECT_EQ(paths(recent(reloaded)),
              (std::vector<std::string>{"/p/./a.qvdorvik", "/p/a.qvdorvik", "/p/b.qvdorvik"}));

    // With the file gone, the three rows can only come back from the registry's memory, which
    // shows that a write puts out the whole list.
    fs::remove(file());
    test::await(registry.forget("/never/listed"));  // still rewrites the file
    ASSERT_TRUE(fs::exists(file()));
    ProjectRegistry rewritten(file());
    EXPECT_EQ(recent(rewritten).size(), 3u);
}

TEST_F(ProjectRegistryTest, FileFormatAndNewestFirstOrder) {
    // Dates without fractional seconds are read; equal dates keep the registry's order.
    test::writeFile(file(), R"([
  {"id": "1", "filePath": "/old", "name": "Old", "lastOpenedAt": "2024-01-01T10:00:00Z", "videoCount": 2, "extra": true},
  {"id": "2", "filePath": "/tie-a", "name": "A", "lastOpenedAt": "2025-01-01T10:00:00.000Z", "videoCount": 0},
  {"id": "3", "filePath": "/new", "name": "New", "lastOpenedAt": "2025-06-01T10:00:00+02:00", "videoCount": 1},
  {"id": "4", "filePath": "/tie-b", "name": "B", "lastOpenedAt": "2025-01-01T10:00:00Z", "videoCount": 0}
])");
    ProjectRegistry registry(file());
    // The +02:00 date is 08:00 UTC on the same day, still the newest. The two ties keep their
    // order in the file although /new stands between them there.
    EXPECT_EQ(paths(recent(registry)), (std::vector<std::string>{"/new", "/tie-a", "/tie-b", "/old"}));
    // Forgetting an unlisted path changes no row but forces a rewrite, which gives the output
    // format to check.
    test::await(registry.forget("/nothing"));
    const std::string written = test::readFile(file());
    EXPECT_NE(written.find("\"lastOpenedAt\": \"2024-01-01T10:00:00.000Z\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"filePath\": \"/old\""), std::string::npos);  // slashes not escaped
    EXPECT_EQ(written.find("extra"), std::string::npos);
    // Sorting applies to the answer only: /old comes last in recentSummaries() yet stays first in
    // the file.
    EXPECT_LT(written.find("\"/old\""), written.find("\"/tie-a\""));  // the file keeps the registry's order
}

TEST_F(ProjectRegistryTest, UndecodableFileLoadsEmptyIsLoggedAndKeptAside) {
    // One row without a required key is enough to make the whole list load as empty.
    const std::string content =
        R"([{"id": "1", "filePath": "/x", "name": "X", "lastOpenedAt": "2025-01-01T10:00:00Z"}])";  // no videoCount
    test::writeFile(file(), content);
    ProjectRegistry registry(file());
    EXPECT_TRUE(recent(registry).empty());
    // An ASSERT, because the next check indexes the first message.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].toStdString(), "registry decode failed at registry.json: The JSON data could not be read: the "
                                 "required key \"videoCount\" is missing (at [0]). Falling back to empty recents.");

    test::await(registry.record(makeProject("N", "New", 0), "/new.qvdorvik"));
    ProjectRegistry reloaded(file());
    EXPECT_EQ(paths(recent(reloaded)), std::vector<std::string>{"/new.qvdorvik"});
    EXPECT_EQ(test::readFile(dir / "registry.json.unreadable"), content);  // the old list is not lost
}

// The unreadable file removed while the application runs: there is nothing left to keep, and writes go on.
TEST_F(ProjectRegistryTest, UnreadableFileRemovedMeanwhileDoesNotStopLaterWrites) {
    test::writeFile(file(), "{not json");
    ProjectRegistry registry(file());
    fs::remove(file());
    // Drops whatever was logged about the undecodable text, so that the check below sees only what
    // the two writes log.
    log.clear();
    test::await(registry.record(makeProject("A", "A", 0), "/a.qvdorvik"));
    test::await(registry.record(makeProject("B", "B", 0), "/b.qvdorvik"));
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join("\n").toStdString();
    ProjectRegistry reloaded(file());
    EXPECT_EQ(paths(recent(reloaded)), (std::vector<std::string>{"/b.qvdorvik", "/a.qvdorvik"}));
    EXPECT_FALSE(fs::exists(dir / "registry.json.unreadable"));
}

TEST_F(ProjectRegistryTest, UpdatingFollowsTheSavedProjectInItsPlaceAndWritesOnlyChanges) {
    ProjectRegistry registry(file());
    test::await(registry.record(makeProject("A", "Alpha", 0), "/p/a.qvdorvik"));
    test::await(registry.record(makeProject("B", "Beta", 2), "/p/b.qvdorvik"));
    // Newest first, so B is at index 0 and A at index 1.
    const auto before = recent(registry);

    EXPECT_TRUE(test::await(registry.update(makeProject("A", "Alpha", 9), "/p/a.qvdorvik")));
    auto rows = recent(registry);
    // Starting from the earlier rows and changing one count makes the comparison cover the date
    // and order too.
    auto expected = before;
    expected[1].videoCount = 9;
    EXPECT_EQ(rows, expected);  // the same place and date, the new count
    EXPECT_TRUE(test::await(registry.update(makeProject("A", "Alpha (day 2)", 11), "/p/a.qvdorvik")));
    ProjectRegistry reloaded(file());
    rows = recent(reloaded);
    EXPECT_EQ(paths(rows), (std::vector<std::string>{"/p/b.qvdorvik", "/p/a.qvdorvik"}));
    EXPECT_EQ(rows[1].name, "Alpha (day 2)");
    EXPECT_EQ(rows[1].videoCount, 11);

    // Nothing to bring up to date: no row of that path, or the row says it already. The file is not written.
    fs::remove(file());
    EXPECT_FALSE(test::await(registry.update(makeProject("A", "Alpha (day 2)", 11), "/p/a.qvdorvik")));
    EXPECT_FALSE(test::await(registry.update(makeProject("C", "Gamma", 4), "/p/c.qvdorvik")));
    EXPECT_FALSE(test::await(registry.update(makeProject("A", "Alpha", 4), "/p/./a.qvdorvik")));
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(recent(registry).size(), 2u);
}

TEST_F(ProjectRegistryTest, APathThatIsNotTextIsRefusedAndLaterRowsStillReachTheFile) {
    ProjectRegistry registry(file());
    // The byte 0xFF never occurs in valid UTF-8, so this path cannot be written as JSON text. The
    // dot after it ends the hex escape.
    test::await(registry.record(makeProject("A", "A", 0), "/p/\xff.qvdorvik"));
    test::await(registry.record(makeProject("B", "B", 0), "/p/b.qvdorvik"));
    ProjectRegistry reloaded(file());
    EXPECT_EQ(paths(recent(reloaded)), std::vector<std::string>{"/p/b.qvdorvik"});
    // One message for two records: the refused row does not make the later write complain again.
    EXPECT_EQ(log.messages().size(), 1);
}

TEST_F(ProjectRegistryTest, ThousandsOfRowsStayWhole) {
    std::string content = "[";
    for (int i = 0; i < 3000; ++i)
        content += std::string(i ? "," : "") + R"({"id":"x","filePath":"/p/)" + std::to_string(i) +
                   R"(","name":"P","lastOpenedAt":"2025-01-01T00:00:00Z","videoCount":1})";
    test::writeFile(file(), content + "]");
    ProjectRegistry registry(file());
    // Calls queued together run one at a time, in order.
    auto first = registry.record(makeProject("N", "New", 0), "/p/10");
    // Started before the first call is awaited, so both are pending together.
    auto second = registry.forget("/p/11");
    test::await(std::move(first));
    test::await(std::move(second));
    ProjectRegistry reloaded(file());
    const auto rows = recent(reloaded);
    // Recording /p/10 replaces its existing row and forgetting /p/11 removes one: 3000 - 1 = 2999.
    ASSERT_EQ(rows.size(), 2999u);
    EXPECT_EQ(rows.front().filePath, "/p/10");
    // The untouched rows share one date, so they keep their file order and the last one written
    // stays last.
    EXPECT_EQ(rows.back().filePath, "/p/2999");
}

TEST(ProjectSummaryTest, EqualityAndHashCoverAllFields) {
    ProjectSummary a{"id", "/f", "n", Date(std::chrono::milliseconds(5)), 2};
    ProjectSummary b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    // One microsecond is finer than the three decimals the file format writes, yet it must still
    // make two values differ.
    b.lastOpenedAt += std::chrono::microseconds(1);
    EXPECT_NE(a, b);
    // Back to equal first, so that the count is the only difference in the next check.
    b = a;
    b.videoCount = 3;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace dorvik
