/*
 * Checks which media folders are approved for which project file, and how that map is kept in a
 * JSON file. A store loads the file when it is constructed, answers roots() from memory and writes
 * on an approval that adds something, so the tests often open a second store on the same path to
 * see what really reached the disk. Paths are brought to one standard form on the way in, for
 * approvals and queries alike. Content that cannot be loaded counts as empty, is logged, and is
 * set aside under another name when the next write comes.
 */
#include "store/ApprovedMediaRootsStore.h"

#include "store/LogCapture.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>


namespace dorvik {
namespace {

namespace fs = std::filesystem;
using Roots = std::vector<std::string>;

// The folders exist before a test body runs, so paths through links and ".." can be resolved on
// the real file system. The two project files are never created: a project path serves as a key
// whether or not the file exists. The log capture is in place before a store is constructed, which
// matters because loading can already log.
class ApprovedMediaRootsStoreTest : public ::testing::Test {
protected:
    ApprovedMediaRootsStoreTest() : log("com.quivane.dorvik.ApprovedMediaRootsStore") {
        fs::create_directories(dir / "Card" / "DCIM");
        fs::create_directories(dir / "Shoot");
        project = (dir / "Shoot" / "Shoot.qvdorvik").string();
        other = (dir / "Other.qvdorvik").string();
    }
    fs::path file() const { return dir / "approved-media-roots.json"; }
    std::string card() const { return (dir / "Card").string(); }

    test::TempDir dir;
    test::LogCapture log;
    std::string project;
    std::string other;
};

TEST_F(ApprovedMediaRootsStoreTest, MissingFileStartsEmptySilentlyAndTheFirstApprovalCreatesIt) {
    ApprovedMediaRootsStore store(file());
    EXPECT_TRUE(store.roots(project).empty());
    EXPECT_FALSE(fs::exists(file()));  // reading roots writes nothing
    store.approveRoot(dir / "Card", project);
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ApprovedMediaRootsStoreTest, FileIsCompactWithEscapedSlashesAndKeepsApprovalOrder) {
    ApprovedMediaRootsStore store(file());
    store.approveRoot(dir / "Card", project);
    store.approveRoot(dir / "Shoot", project);
    // The expected text is put together by hand because the exact bytes count. Each "/" becomes
    // "\/", so "/a/b" is expected as "\/a\/b".
    auto escaped = [](std::string s) {
        std::string out;
        for (char c : s) out += c == '/' ? std::string("\\/") : std::string(1, c);
        return out;
    };
    EXPECT_EQ(test::readFile(file()),
              "{\"" + escaped(project) + "\":[\"" + escaped(card()) + "\",\"" + escaped((dir / "Shoot").string()) + "\"]}");

    ApprovedMediaRootsStore reloaded(file());
    EXPECT_EQ(reloaded.roots(project), (Roots{card(), (dir / "Shoot").string()}));
}

TEST_F(ApprovedMediaRootsStoreTest, ApprovingTwiceWritesOnce) {
    ApprovedMediaRootsStore store(file());
    store.approveRoot(dir / "Card", project);
    // Deleting the file turns it into a write detector: the store still holds Card in memory, and
    // any later save would make the file appear again. The three spellings that follow, plain,
    // with a trailing slash and by way of DCIM/.., must come down to the same folder.
    fs::remove(file());
    store.approveRoot(dir / "Card", project);
    store.approveRoot(dir / "Card/", project);
    store.approveRoot(dir / "Card" / "DCIM" / "..", project);
    EXPECT_FALSE(fs::exists(file()));  // nothing new, nothing written
    EXPECT_EQ(store.roots(project), Roots{card()});
}

TEST_F(ApprovedMediaRootsStoreTest, PathsAreStandardised) {
    fs::create_directory_symlink(dir / "Card", dir / "CardLink");
    fs::create_symlink(dir / "Shoot", dir / "ShootLink");
    ApprovedMediaRootsStore store(file());
    store.approveRoot(dir / "CardLink", project);                                   // the link's target is stored
    store.approveRoot(fs::path((dir / "Shoot").string() + "/"), project);           // no trailing "/"
    // From Card/DCIM two steps up lead to the temporary folder itself. New does not exist, yet
    // "New/.." still cancels out, so the third root is the temporary folder.
    store.approveRoot(dir / "Card" / "DCIM" / ".." / ".." / "New" / "..", project);  // /a/b/../c → /a/c
    const Roots expected{card(), (dir / "Shoot").string(), dir.path().string()};
    EXPECT_EQ(store.roots(project), expected);
    // Shoot.qvdorvik does not exist, so the link in its parent folder has to be followed without
    // the file being there. Another file name in the same folder gets nothing, as approvals belong
    // to the project file and not to its folder.
    EXPECT_EQ(store.roots((dir / "ShootLink" / "Shoot.qvdorvik").string()), expected);  // same file through a link
    EXPECT_TRUE(store.roots((dir / "Shoot" / "Moved.qvdorvik").string()).empty());
}

TEST_F(ApprovedMediaRootsStoreTest, SameFolderUnderTwoProjectsAndCanonicallyEquivalentNames) {
    ApprovedMediaRootsStore store(file());
    store.approveRoot(dir / "Card", project);
    store.approveRoot(dir / "Card", other);
    EXPECT_EQ(store.roots(other), Roots{card()});
    EXPECT_EQ(store.roots(project), Roots{card()});

    const std::string composed = (dir / "Caf\xC3\xA9.qvdorvik").string();     // é as one code point
    const std::string decomposed = (dir / "Cafe\xCC\x81.qvdorvik").string();  // e + combining acute
    // The two spellings are different byte strings, C3 A9 against 65 CC 81, so a plain comparison
    // would tell them apart. Card is expected once after being approved under both.
    store.approveRoot(dir / "Card", composed);
    store.approveRoot(dir / "Card", decomposed);
    EXPECT_EQ(store.roots(decomposed), Roots{card()});
}

TEST_F(ApprovedMediaRootsStoreTest, UndecodableFileLoadsEmptyIsLoggedAndKeptAside) {
    // Three ways to fail: JSON with an array on top instead of an object, an object whose list
    // holds a number beside a text, and text that is not JSON. The second shows that one bad
    // element discards the whole content, as /p gets no roots although "/a" alone would be fine.
    for (const std::string& content : {std::string("[\"a\"]"), std::string("{\"\\/p\":[\"\\/a\",3]}"), std::string("{not json")}) {
        SCOPED_TRACE(content);
        test::writeFile(file(), content);
        log.clear();
        ApprovedMediaRootsStore store(file());
        EXPECT_TRUE(store.roots("/p").empty());
        ASSERT_EQ(log.messages().size(), 1);
        // The reason is logged; it is no secret, unlike a path.
        EXPECT_TRUE(log.messages()[0].startsWith("approved-media-roots decode failed at approved-media-roots.json: "));
        EXPECT_TRUE(log.messages()[0].endsWith(". Falling back to empty.")) << log.messages()[0].toStdString();
        EXPECT_FALSE(log.messages()[0].contains("<private>")) << log.messages()[0].toStdString();

        store.approveRoot(dir / "Card", project);
        EXPECT_EQ(ApprovedMediaRootsStore(file()).roots(project), Roots{card()});
        // The old content is kept beside the file, never silently lost.
        const fs::path aside = dir / "approved-media-roots.json.undecodable";
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(test::readFile(aside), content);
        fs::remove(aside);
    }
}

// The undecodable file removed while the application runs: there is nothing left to keep, and writes go on.
TEST_F(ApprovedMediaRootsStoreTest, UndecodableFileRemovedMeanwhileDoesNotStopLaterWrites) {
    test::writeFile(file(), "{not json");
    ApprovedMediaRootsStore store(file());
    // The file goes after loading but before the first write. Since no .undecodable copy exists at
    // the end, setting the old content aside must happen at that write and not while loading.
    fs::remove(file());
    // Drops the decode message from loading, so the emptiness check below covers only the two
    // writes.
    log.clear();
    store.approveRoot(dir / "Card", project);
    store.approveRoot(dir / "Shoot", other);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join("\n").toStdString();
    const ApprovedMediaRootsStore reloaded(file());
    EXPECT_EQ(reloaded.roots(project), Roots{card()});
    EXPECT_EQ(reloaded.roots(other), Roots{(dir / "Shoot").string()});
    EXPECT_FALSE(fs::exists(dir / "approved-media-roots.json.undecodable"));
}

TEST_F(ApprovedMediaRootsStoreTest, PlainSlashesAreReadAndStoredEntriesAreTakenAsTheyAre) {
    test::writeFile(file(), R"({"/x/../P.qvdorvik":["/a/","/a/"]})");
    ApprovedMediaRootsStore store(file());
    // The query becomes "/P.qvdorvik", which differs from the stored key, so even the identical
    // text finds nothing. In the second content the key already has the standard form, and its two
    // equal entries come back unmerged and with their trailing slashes.
    EXPECT_TRUE(store.roots("/x/../P.qvdorvik").empty());  // the query is standardised, the stored key is not
    test::writeFile(file(), R"({"/P.qvdorvik":["/a/","/a/"]})");
    EXPECT_EQ(ApprovedMediaRootsStore(file()).roots("/P.qvdorvik"), (Roots{"/a/", "/a/"}));
}

TEST_F(ApprovedMediaRootsStoreTest, WriteFailureKeepsTheApprovalInMemoryAndLogs) {
    test::writeFile(dir / "plain", "");  // a file where the file's folder should be: nothing can be written there
    ApprovedMediaRootsStore store(dir / "plain" / "approved-media-roots.json");
    // Opening a path below a regular file fails with ENOTDIR, the source of "Not a directory" in
    // the message. Unlike withdrawn permissions, this fails for a superuser too.
    store.approveRoot(dir / "Card", project);
    EXPECT_EQ(store.roots(project), Roots{card()});
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].toStdString(), "approved-media-roots write failed at approved-media-roots.json: Not a directory");
}

// A file that cannot be read is not replaced either: it is kept aside, and the log says why.
TEST_F(ApprovedMediaRootsStoreTest, UnreadableFileIsLoggedWithItsReasonAndKeptAside) {
    // A folder with an entry inside stands where the file should be, so the read fails for a
    // reason other than its content. Finding the entry under the .undecodable name afterwards
    // shows that the folder was moved whole, which frees the path for the new file.
    fs::create_directories(file() / "in-the-way");
    ApprovedMediaRootsStore store(file());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].toStdString(),
              "approved-media-roots read failed at approved-media-roots.json: Not a regular file. Falling back to empty.");
    store.approveRoot(dir / "Card", project);
    EXPECT_TRUE(fs::exists(dir / "approved-media-roots.json.undecodable" / "in-the-way"));
    EXPECT_EQ(ApprovedMediaRootsStore(file()).roots(project), Roots{card()});
}

TEST_F(ApprovedMediaRootsStoreTest, APathThatIsNotTextIsRefusedSoTheFileStaysReadable) {
    ApprovedMediaRootsStore store(file());
    store.approveRoot(dir / "Card", project);
    // The byte FF never occurs in UTF-8, so this name cannot be stored as JSON text. The approval
    // is refused in memory as well as on disk, with one message, and Card stays readable.
    store.approveRoot(dir / "bad\xff", project);
    EXPECT_EQ(store.roots(project), Roots{card()});
    EXPECT_EQ(ApprovedMediaRootsStore(file()).roots(project), Roots{card()});
    EXPECT_EQ(log.messages().size(), 1);
}

}  // namespace
}  // namespace dorvik
