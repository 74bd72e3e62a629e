/*
 * Follows a LUT file through import: the extension, size and text checks, parsing, the stored copy
 * and its manifest entry, then lookup by id. Library gives a test an empty folder with a store on
 * it, and keeps source files outside that folder so that counting its files shows what an import
 * left behind. The import helper turns a thrown ImportError into a value; importError and imported
 * then unwrap the expected outcome and report a test failure for the other one.
 */
#include "color/engine/LUTStore.h"
#include "store/LogCapture.h"
#include "support/Await.h"
#include "support/Fixtures.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cstdlib>

#include <fstream>
#include <optional>
#include <variant>

using namespace dorvik;
namespace fs = std::filesystem;
using Kind = LUTStore::ImportError::Kind;

namespace {

// The first row is separate so that a caller can change the content, and with it the hash, while
// the file stays valid. The loop starts at 1 for that reason: 1 + 4912 rows make the 4913 that
// size 17 needs.
std::string cube17(const std::string& eol = "\n", const std::string& first = "0 0 0") {
    std::string text = "TITLE \"t\"" + eol + "LUT_3D_SIZE 17" + eol + first + eol;
    for (int i = 1; i < 17 * 17 * 17; ++i) text += "0.5 0.25 1" + eol;
    return text;
}

using Outcome = std::variant<LUTReference, LUTStore::ImportError>;

Outcome import(const LUTStore& store, const fs::path& source) {
    try {
        // await blocks until the coroutine ends and lets its exception through. Other exception
        // types are not caught here and fail the test.
        return test::await(store.importLUT(source));
    } catch (const LUTStore::ImportError& e) {
        return e;
    }
}

LUTStore::ImportError importError(const LUTStore& store, const fs::path& source) {
    auto result = import(store, source);
    if (auto* e = std::get_if<LUTStore::ImportError>(&result)) return *e;
    // ADD_FAILURE records the failure but does not leave the function, so some error still has to
    // be returned.
    ADD_FAILURE() << "import of " << source << " succeeded";
    return LUTStore::ImportError::readFailed();
}

LUTReference imported(const LUTStore& store, const fs::path& source) {
    auto result = import(store, source);
    if (auto* e = std::get_if<LUTStore::ImportError>(&result)) {
        ADD_FAILURE() << e->what();
        return {};
    }
    return std::get<LUTReference>(result);
}

// A fresh, empty library for each test, in the folder "LUTs" of a temporary folder unless given one.
struct Library {
    // The order of these three members matters: they are initialised as declared, folder may be
    // built from sources, and store is built from folder.
    test::TempDir sources;
    fs::path folder;
    LUTStore store;
    explicit Library(std::optional<fs::path> at = std::nullopt) : folder(at.value_or(sources / "LUTs")), store(folder) {
        // A folder given by the caller may still hold files from an earlier run. Removing a path
        // that does not exist is not an error, so the temporary case passes through here too.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    fs::path manifest() const { return folder / "manifest.json"; }
    size_t fileCount() const {
        // Counts direct entries, the manifest included.
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
        return n;
    }
    fs::path source(const std::string& name, const std::string& bytes) const {
        test::writeFile(sources / name, bytes);
        return sources / name;
    }
};

void makeFileOfSize(const fs::path& path, std::uintmax_t size, const std::string& head) {
    test::writeFile(path, head);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // A '#' starts a comment in a .cube file, so the filler adds bytes but no table rows. It is
    // written in blocks of 1 MiB, the last one cut to fit: for the limit plus one, 15 bytes of
    // head, 63 full blocks and 1048562 bytes.
    const std::string block(1 << 20, '#');
    for (std::uintmax_t written = head.size(); written < size;) {
        const auto n = std::min<std::uintmax_t>(block.size(), size - written);
        out.write(block.data(), static_cast<std::streamsize>(n));
        written += n;
    }
}

}  // namespace

TEST(LUTStore, ImportsAByteIdenticalCopyAndRecordsItInTheManifest) {
    Library lib;
    const std::string bytes = "\xEF\xBB\xBF" + cube17("\r\n");  // a byte-order mark and CRLF line ends
    // The upper-case extension is deliberate input: it must be accepted, left out of the display
    // name, and kept in the original filename.
    const auto entry = imported(lib.store, lib.source("My Look.CUBE", bytes));
    EXPECT_EQ(entry.name, "My Look");
    EXPECT_EQ(entry.originalFilename, "My Look.CUBE");
    EXPECT_EQ(entry.storedRelativePath, entry.id + ".cube");
    EXPECT_EQ(entry.id.size(), 36u);
    EXPECT_EQ(entry.cubeSize, 17);
    EXPECT_EQ(entry.fileHash->size(), 64u);
    EXPECT_EQ(test::readFile(lib.folder / entry.storedRelativePath), bytes);

    // The manifest's keys, in their order.
    const auto manifest = boost::json::parse(test::readFile(lib.manifest())).as_array();
    ASSERT_EQ(manifest.size(), 1u);
    std::vector<std::string> keys;
    for (const auto& kv : manifest[0].as_object()) keys.emplace_back(kv.key());
    // The parsed object keeps the order of the text, so this comparison covers the order of the
    // keys as well as their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "storedRelativePath", "originalFilename", "importedAt",
                                              "fileHash", "cubeSize"}));
    // The entry read back from disk must equal the one importLUT returned, so no field, the import
    // time included, may lose precision when written.
    EXPECT_EQ(lib.store.loadManifest(), std::vector<LUTReference>{entry});
    EXPECT_EQ(lib.store.resolvePath(entry.id), lib.folder / entry.storedRelativePath);
    EXPECT_EQ(lib.store.resolvePath("unknown"), std::nullopt);

    // The same bytes under another name give back the first entry and add nothing.
    const auto again = imported(lib.store, lib.source("other name.cube", bytes));
    EXPECT_EQ(again, entry);
    EXPECT_EQ(lib.fileCount(), 2u);  // the copy and the manifest
    EXPECT_EQ(lib.store.loadManifest().size(), 1u);

    // Different bytes append a second entry.
    const auto second = imported(lib.store, lib.source("   .cube", cube17("\n", "0 0 0.5")));
    EXPECT_EQ(second.name, "LUT");
    EXPECT_EQ(lib.store.loadManifest(), (std::vector<LUTReference>{entry, second}));
}

TEST(LUTStore, RefusesBadSourcesWithTheirSentences) {
    Library lib;
    // The extension is refused before the file is looked at (these files do not exist).
    for (const std::string name : {"look.cube.bak", "look", "look.txt"}) {
        // For "look.cube.bak" the last extension counts, not a ".cube" somewhere in the name.
        const auto e = importError(lib.store, lib.sources / "missing" / name);
        EXPECT_EQ(e.kind(), Kind::wrongExtension) << name;
        EXPECT_STREQ(e.what(), "LUT file must have a `.cube` extension.");
    }
    EXPECT_EQ(importError(lib.store, lib.sources / "missing.cube").kind(), Kind::readFailed);
    EXPECT_STREQ(importError(lib.store, lib.sources / "missing.cube").what(), "Could not read the source LUT file.");

    // C3 announces a two-byte character, but 28 is not a continuation byte (80 to BF), so the text
    // is invalid UTF-8.
    EXPECT_STREQ(importError(lib.store, lib.source("bin.cube", "LUT_3D_SIZE 17\n\xC3\x28\n")).what(),
                 "LUT could not be parsed: LUT file is not UTF-8 text.");
    EXPECT_STREQ(importError(lib.store, lib.source("1d.cube", "LUT_1D_SIZE 4\n0 0 0\n")).what(),
                 "LUT could not be parsed: 1D `.cube` LUTs are not supported. Please use a 3D LUT.");
    EXPECT_EQ(lib.fileCount(), 0u);  // nothing copied, no manifest
}

TEST(LUTStore, SixtyFourMebibytesIsTheLimit) {
    Library lib;
    const auto over = lib.sources / "over.cube";
    makeFileOfSize(over, LUTStore::fileSizeLimit + 1, "LUT_3D_SIZE 17\n");
    EXPECT_STREQ(importError(lib.store, over).what(),
                 "LUT could not be parsed: LUT file is too large (67108865 bytes; limit 67108864).");
    fs::remove(over);
    // Exactly at the limit the file is read and parsed (and refused for its content).
    const auto at = lib.sources / "at.cube";
    makeFileOfSize(at, LUTStore::fileSizeLimit, "LUT_3D_SIZE 17\n");
    // Reaching the entry count proves that the size check let the file pass: the limit itself is
    // still allowed.
    EXPECT_STREQ(importError(lib.store, at).what(),
                 "LUT could not be parsed: Expected 4913 entries (N\u00B3 for declared size); got 0.");
}

TEST(LUTStore, CorruptManifestIsNeverOverwritten) {
    // Under the home folder, which the sentence writes as "~".
    Library lib(fs::path(std::getenv("HOME")) / "lut library" / "LUTs");
    // This is valid JSON of the wrong shape, so a parser that merely checks syntax would accept
    // it.
    test::writeFile(lib.manifest(), "{\"not\": \"an array\"}");
    test::LogCapture log("com.quivane.dorvik.LUTStore");
    const auto e = importError(lib.store, lib.source("a.cube", cube17()));
    EXPECT_EQ(log.messages(), QStringList{"manifest decode failed at manifest.json: <private>"});
    EXPECT_EQ(e.kind(), Kind::manifestCorrupt);
    const std::string sentence = e.what();
    // rfind with position 0 can match at the start only, which makes it a test for a prefix.
    EXPECT_EQ(sentence.rfind("LUT library manifest is corrupted (", 0), 0u) << sentence;
    EXPECT_NE(sentence.find("). Importing now would overwrite existing entries \u2014 refusing. Move or delete "
                            "`~/lut library/LUTs/manifest.json` and re-import."),
              std::string::npos)
        << sentence;
    EXPECT_EQ(test::readFile(lib.manifest()), "{\"not\": \"an array\"}");
    // Just the manifest: the refused import leaves no copied file behind.
    EXPECT_EQ(lib.fileCount(), 1u);
    // Reading must throw as well. An empty list would look like a new library, and the next import
    // would then replace the damaged file.
    EXPECT_THROW(lib.store.loadManifest(), LUTStore::ImportError);
}

TEST(LUTStore, ResolvesOnlyFilesInsideTheFolder) {
    Library lib;
    test::writeFile(lib.folder / "inside.cube", cube17());
    // The outside file really exists, so "up" is refused for where it points and not because
    // nothing is there.
    test::writeFile(lib.folder.parent_path() / "outside.cube", cube17());
    const std::string date = "\"importedAt\": \"2025-03-14T09:26:53Z\"";
    // "up" leaves the folder, "empty" resolves to the folder itself, and "gone" points inside it
    // to a file that is absent. None of the entries has a hash or a cube size, so the reader has
    // to accept both as optional.
    test::writeFile(lib.manifest(), "[" +
                                        std::string("{\"id\": \"in\", \"name\": \"n\", \"storedRelativePath\": "
                                                    "\"inside.cube\", \"originalFilename\": \"o\", ") +
                                        date + "}," +
                                        "{\"id\": \"up\", \"name\": \"n\", \"storedRelativePath\": "
                                        "\"../outside.cube\", \"originalFilename\": \"o\", " +
                                        date + "}," +
                                        "{\"id\": \"empty\", \"name\": \"n\", \"storedRelativePath\": \"\", "
                                        "\"originalFilename\": \"o\", " +
                                        date + "}," +
                                        "{\"id\": \"gone\", \"name\": \"n\", \"storedRelativePath\": \"gone.cube\", "
                                        "\"originalFilename\": \"o\", " +
                                        date + "}]");
    test::LogCapture log("com.quivane.dorvik.LUTStore");
    EXPECT_EQ(lib.store.resolvePath("in"), lib.folder / "inside.cube");
    for (const std::string id : {"up", "empty", "gone"}) EXPECT_EQ(lib.store.resolvePath(id), std::nullopt) << id;
    // Names read as written, unquoted; a missing file is not logged.
    EXPECT_EQ(log.messages(), (QStringList{"Refusing LUT path that escapes storage dir: outside.cube",
                                           "Refusing LUT path that escapes storage dir: LUTs"}));

    // Entries without a hash are read, and never matched: the same bytes make a new entry.
    const auto entry = imported(lib.store, lib.source("same.cube", cube17()));
    EXPECT_NE(entry.id, "in");
    EXPECT_EQ(lib.store.loadManifest().size(), 5u);
}
