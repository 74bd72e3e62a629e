/*
 * Pins down how a model folder on disk is compared with its manifest: the result, the exact text
 * of a failure and which failure is reported when several apply. The table test writes an intact
 * folder, lets a case spoil the folder or the manifest entries, and runs the check through a
 * helper that turns the outcome into a string. Separate tests cover a linked root folder, the
 * listing of what lies on disk and the check of a single file.
 */
#include "speech/ModelFolderCheck.h"
#include "speech/ModelIntegrityError.h"

#include "ModelFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using Files = std::vector<std::pair<std::string, std::string>>;

// The cases rely on this order, with index 0 as the 15-byte weights file and index 1 as the file
// in sub.
const Files kFiles = {{"ggml-model.bin", "weights-weights"}, {"sub/config.json", "{\"a\":1}"}};

// Catches just the integrity error; another exception leaves the helper and fails the test instead
// of passing for a message.
std::string failureOf(const fs::path& folder, const std::vector<ModelIntegrityManifest::FileEntry>& files) {
    try {
        ModelFolderCheck::verify(folder, files);
    } catch (const ModelIntegrityError& e) {
        return e.what();
    }
    return "verified";
}

TEST(ModelFolderCheck, EachFailureHasItsTextInCheckOrder) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder, std::vector<ModelIntegrityManifest::FileEntry>& files)> spoil;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"intact", [](auto&, auto&) {}, "verified"},
        {"parent part", [](auto&, auto& files) { files[1].relativePath = "sub/../../x"; },
         "Model integrity check refused sub/../../x: it resolves outside the model cache root."},
        {"leading slash", [](auto&, auto& files) { files[0].relativePath = "/etc/passwd"; },
         "Model integrity check refused /etc/passwd: it resolves outside the model cache root."},
        {"link leading outside",
         [](const fs::path& folder, auto&) {
             // The link leads to the temporary folder, which holds no config.json. The refusal
             // still speaks of the root and not of a missing file, so the place is checked before
             // existence.
             fs::remove_all(folder / "sub");
             fs::create_directory_symlink(folder.parent_path(), folder / "sub");
         },
         "Model integrity check refused sub/config.json: it resolves outside the model cache root."},
        {"missing", [](const fs::path& folder, auto&) { fs::remove(folder / "sub/config.json"); },
         "Model integrity check failed: sub/config.json is in the manifest but missing on disk."},
        {"replaced by a folder",
         [](const fs::path& folder, auto&) {
             // A folder in the file's place counts as missing, unlike the link in the next case.
             fs::remove(folder / "ggml-model.bin");
             fs::create_directory(folder / "ggml-model.bin");
         },
         "Model integrity check failed: ggml-model.bin is in the manifest but missing on disk."},
        {"replaced by a link to the right bytes",
         [](const fs::path& folder, auto&) {
             // The link's target is relative, lies inside the folder and has the right bytes, yet
             // the entry is refused. The moved file is now an extra one as well, but that is not
             // what gets reported.
             fs::rename(folder / "ggml-model.bin", folder / "sub/real.bin");
             fs::create_symlink("sub/real.bin", folder / "ggml-model.bin");
         },
         "Model integrity check refused ggml-model.bin: not a regular file (symlink or directory)."},
        {"one byte short", [](const fs::path& folder, auto&) { test::writeFile(folder / "ggml-model.bin", "weights-weight"); },
         "Model integrity check failed: ggml-model.bin is 14 bytes, manifest expects 15."},
        {"same size, other bytes",
         [](const fs::path& folder, auto&) { test::writeFile(folder / "ggml-model.bin", "weights-weightX"); },
         "Model integrity check failed: ggml-model.bin does not match its manifest SHA-256."},
        {"extra hidden file", [](const fs::path& folder, auto&) { test::writeFile(folder / "sub/.DS_Store", "x"); },
         "Model integrity check failed: sub/.DS_Store exists on disk but is not in the manifest."},
        {"several extras: the first in sorted order",
         [](const fs::path& folder, auto&) {
             // The files are written against their sorted order, so a check that reported extras
             // as they were created would name zz.
             test::writeFile(folder / "zz", "x");
             test::writeFile(folder / "b/extra", "x");
             test::writeFile(folder / "a", "x");
         },
         "Model integrity check failed: a exists on disk but is not in the manifest."},
        {"an earlier entry's failure wins over a later one",
         [](const fs::path& folder, auto&) {
             // Three faults at once: entry 0 has 5 bytes instead of 15, entry 1 is gone and one
             // file is extra. The size of entry 0 is reported because entries are taken in
             // manifest order and extras come after them.
             fs::remove(folder / "sub/config.json");
             test::writeFile(folder / "ggml-model.bin", "short");
             test::writeFile(folder / "extra", "x");
         },
         "Model integrity check failed: ggml-model.bin is 5 bytes, manifest expects 15."},
        {"an empty extra folder passes", [](const fs::path& folder, auto&) { fs::create_directories(folder / "empty/deeper"); },
         "verified"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path folder = dir / "variant";
        test::writeFiles(folder, kFiles);
        // A fresh copy for each case, since spoil may rewrite paths in it while the files on disk
        // keep their names.
        auto files = test::manifestOf("o/n", "", kFiles).files;
        c.spoil(folder, files);
        EXPECT_EQ(failureOf(folder, files), c.expected);
    }
}

TEST(ModelFolderCheck, AFolderReachedThroughALinkVerifies) {
    TempDir dir;
    test::writeFiles(dir / "real", kFiles);
    // A link is accepted as the root folder itself, though not as an entry within it.
    fs::create_directory_symlink(dir / "real", dir / "linked");
    EXPECT_EQ(failureOf(dir / "linked", test::manifestOf("o/n", "", kFiles).files), "verified");
}

TEST(ModelFolderCheck, InventoryListsLinksAsMinusOne) {
    TempDir dir;
    test::writeFile(dir / "f/a.bin", "abc");
    fs::create_symlink("a.bin", dir / "f/link");
    const auto found = ModelFolderCheck::inventory(dir / "f");
    // The link leads to three bytes, but -1 keeps it from passing for a file of that size.
    EXPECT_EQ(found, (std::map<std::string, std::int64_t>{{"a.bin", 3}, {"link", -1}}));
}

TEST(ModelFolderCheck, FileMatchesOnlyARegularFileOfTheRightSizeAndDigest) {
    TempDir dir;
    test::writeFile(dir / "a", "abc");
    fs::create_symlink(dir / "a", dir / "link");
    const auto entry = test::entryFor("a", "abc");
    EXPECT_TRUE(ModelFolderCheck::fileMatches(dir / "a", entry.sizeBytes, entry.sha256Hex));
    EXPECT_FALSE(ModelFolderCheck::fileMatches(dir / "link", entry.sizeBytes, entry.sha256Hex));
    // The digest is right here, so the size alone has to cause the refusal.
    EXPECT_FALSE(ModelFolderCheck::fileMatches(dir / "a", 4, entry.sha256Hex));
    EXPECT_FALSE(ModelFolderCheck::fileMatches(dir / "a", 3, std::string(64, '0')));
    EXPECT_FALSE(ModelFolderCheck::fileMatches(dir / "missing", 3, entry.sha256Hex));
}

}  // namespace
}  // namespace dorvik
