/*
 * Checks how project files are saved, loaded, decoded and imported, using sample projects and
 * hand-built JSON text in temporary folders. Refusals are caught as typed errors, so that both
 * their kind and their exact text can be compared. The first tests cover migration and limits on
 * load; the next ones cover the guard that stops a save from shrinking or replacing a file, and
 * the memo that spares the guard its read. The later ones bring in a second writer: a killed
 * process, a turn left behind, a changed file or a racing rename. The import tests come last.
 */
#include "model/ProjectFile.h"
#include "model/ProjectLockFile.h"
#include "model/ProjectValidation.h"
#include "platform/base/Text.h"
#include "platform/base/TurnFile.h"
#include "support/FuseDrive.h"
#include "support/LongNames.h"
#include "support/Samples.h"
#include "support/TempFiles.h"
#include "support/TurnRecords.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <thread>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t MiB = 1024 * 1024;

// A version-10 document with one clip ("c0") holding one subclip; `extra` goes in as further top-level members.
std::string documentText(const std::string& extra = "", const std::string& version = "10") {
    // The version goes in as raw text and `extra` follows it directly, so a further member must
    // bring its own leading comma, as in `,"x":1`. Plain whitespace is valid there too.
    return R"({"id":"P","name":"Shoot","filePath":"/old/place.qvdorvik","rootFolders":[],)"
           R"("videos":[{"id":"c0","sourcePath":"/footage/c0.mov","sourceImportMode":"in-place",)"
           R"("fileName":"c0.mov","parentFolder":"/footage","durationSeconds":12.5,"rating":3,)"
           R"("rejected":false,"favorite":false,"selectedForExport":false,"reviewed":true,"tags":[],)"
           R"("subclips":[{"id":"s0","sourceVideoId":"c0","inSeconds":1,"outSeconds":2,"selectedForExport":true,)"
           R"("rating":0,"favorite":false,"createdAt":"2025-03-14T09:26:53.589Z","creationIndex":1}],)"
           R"("createdAt":"2025-03-14T09:26:53Z","updatedAt":"2025-03-14T09:26:53.589Z"}],)"
           R"("exportBatches":[],"derivatives":[],"createdAt":"2025-03-14T09:26:53.589Z",)"
           R"("updatedAt":"2025-03-14T09:26:53.589Z","schemaVersion":)" +
           version + extra + "}";
}

// Counts what the token limit counts: commas and opening brackets of both sorts. `{"a":[1,2]}`
// gives 3: a brace, a square bracket and a comma.
std::size_t tokensIn(const std::string& text) {  // the documents here hold no such character inside strings
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return c == ',' || c == '[' || c == '{';
    }));
}

// Runs the call and hands its error back by value, so the caller can look at kind and text after
// the handler has ended. A call that throws something else, or nothing, is recorded as a failure
// and then leaves by an exception, since there is no Error to return.
template <class Error>
Error failure(const std::function<void()>& call) {
    try {
        // The handler for Error has to stand before the one for std::exception, which would
        // otherwise take each Error derived from it.
        call();
    } catch (const Error& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "other failure: " << e.what();
        throw;
    }
    ADD_FAILURE() << "no failure";
    throw std::logic_error("no failure");
}

ProjectLoadError loadFailure(const fs::path& file) {
    return failure<ProjectLoadError>([&] { ProjectFile::load(file); });
}

// allowDecrease is false unless given, so the disk guard takes part in the save and its refusals
// arrive here as well as write failures.
ProjectSaveError saveFailure(const Project& p, const fs::path& file, bool allowDecrease = false) {
    return failure<ProjectSaveError>([&] { ProjectFile::save(p, file, allowDecrease); });
}

ProjectImportError importFailure(const fs::path& source, const fs::path& destination) {
    return failure<ProjectImportError>([&] { ProjectFile::importLegacyProject(source, destination); });
}

// Project file names that take all or nearly all of the 255 bytes a name holds.
struct LongName {
    const char* what;
    std::string name;
};
// The extension takes 9 bytes, which leaves 246 for the stem of a 255-byte name. 82 characters of
// 3 bytes give 246, and so do 1 + 61 * 4 + 1. The last name has 237 + 9 = 246 bytes and leaves 9
// bytes for whatever a turn or break name adds.
std::vector<LongName> longNames() {
    const std::string extension = ".qvdorvik";
    return {
        {"255 bytes of CJK", test::repeated(test::kCjkCharacter, 82) + extension},
        {"255 letters", std::string(246, 'a') + extension},
        {"255 bytes of four-byte characters", "a" + test::repeated(test::kFourByteCharacter, 61) + "b" + extension},
        {"246 bytes: a turn name that fits, a break name that does not", std::string(237, 'a') + extension},
    };
}

// A project saved under a long name and opened: the memo knows the file as saved.
struct OpenedUnderALongName {
    // Stays declared before `file`, whose initializer joins the name to this folder: members are
    // built in the order of their declaration.
    test::TempDir dir;
    fs::path file;
    DiskGuardMemo memo;
    Project project;

    // The save goes without the memo, so what the memo knows of the file comes from the load that
    // follows it.
    explicit OpenedUnderALongName(const std::string& name) : file(dir / name) {
        ProjectFile::save(test::smallProject(2), file, false);
        project = ProjectFile::load(file, memo);
    }
    // Uses the memo that the load filled, which is how a file replaced since then is noticed and
    // the save refused.
    void save() { ProjectFile::saveUnlessChangedElsewhere(project, file, false, memo); }
};

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no particular order, so they are sorted to make
    // the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// The next save refused with `kind`, its edits kept in a copy beside the file whose name fits a file name.
void expectKeptInACopy(OpenedUnderALongName& opened, ProjectSaveError::Kind kind) {
    // The callers change the notes before they come here, so the refused save has edits that must
    // not get lost.
    const ProjectSaveError refused = failure<ProjectSaveError>([&] { opened.save(); });
    EXPECT_EQ(refused.kind(), kind) << refused.what();
    const std::string name = refused.copy().filename().string();
    EXPECT_EQ(refused.copy().parent_path(), opened.file.parent_path());
    // size() counts bytes, which is what the 255 limit of a name is about; the same name may have
    // far fewer characters. The validity check after it catches a cut in the middle of a
    // multi-byte character.
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_TRUE(text::isValidUtf8(name)) << name;
    EXPECT_NE(name.find(" (conflict "), std::string::npos) << name;
    // Loading the copy proves that it is a complete project file. Its notes show that it holds the
    // refused edits and not the content that stands on disk.
    EXPECT_EQ(ProjectFile::load(refused.copy()).notes, opened.project.notes);
}

}  // namespace

TEST(ProjectFile, SavedFileReadsBackAtTheCurrentVersionWithItsOwnPath) {
    test::TempDir dir;
    Project p = test::smallProject(3, 2);
    // An outdated version in memory shows that the file gets the current one, 10, while the
    // caller's project keeps its 4.
    p.schemaVersion = 4;
    p.notes = "a/b";
    ProjectFile::save(p, dir / "a.qvdorvik", false);
    EXPECT_EQ(p.filePath, "/projects/shoot.qvdorvik");  // the caller's value is not changed
    EXPECT_EQ(p.schemaVersion, 4);
    EXPECT_NE(test::readFile(dir / "a.qvdorvik").find("\"notes\": \"a/b\""), std::string::npos) << "slashes unescaped";

    Project loaded = ProjectFile::load(dir / "a.qvdorvik");
    EXPECT_EQ(loaded.filePath, (dir / "a.qvdorvik").string());
    EXPECT_EQ(loaded.schemaVersion, 10);
    // Two fields are expected to differ from what was saved: the path, which follows the file's
    // location, and the version. Aligning them lets one comparison cover all the rest of the
    // project.
    Project expected = p;
    expected.filePath = loaded.filePath;
    expected.schemaVersion = 10;
    EXPECT_TRUE(loaded == expected);

    // moved elsewhere, the file reports where it is now, whatever it says inside
    fs::create_directory(dir / "moved");
    fs::rename(dir / "a.qvdorvik", dir / "moved" / "b.qvdorvik");
    EXPECT_EQ(ProjectFile::load(dir / "moved" / "b.qvdorvik").filePath, (dir / "moved" / "b.qvdorvik").string());
}

TEST(ProjectFile, LoadMigratesOldFilesAndRepairsValues) {
    test::TempDir dir;
    // version 1: subclips without creation index, rating or favourite; a clip rating out of range
    test::writeFile(dir / "old.qvdorvik",
                    R"({"id":"P","name":"Old","filePath":"","rootFolders":[],"exportBatches":[],)"
                    R"("createdAt":"2024-01-01T00:00:00Z","updatedAt":"2024-01-01T00:00:00Z",)"
                    R"("videos":[{"id":"c0","sourcePath":"/f/c0.mov","sourceImportMode":"copied",)"
                    R"("fileName":"c0.mov","parentFolder":"/f","durationSeconds":-1,"rating":9,"rejected":false,)"
                    R"("favorite":false,"selectedForExport":false,"reviewed":false,"tags":["x"],)"
                    R"("createdAt":"2024-01-01T00:00:00Z","updatedAt":"2024-01-01T00:00:00Z","subclips":[)"
                    R"({"id":"late","sourceVideoId":"zzz","inSeconds":9,"outSeconds":10,"selectedForExport":true,"createdAt":"2024-01-01T00:00:00Z"},)"
                    R"({"id":"early","sourceVideoId":"c0","inSeconds":1,"outSeconds":2,"selectedForExport":false,"createdAt":"2024-01-01T00:00:00Z"}]}]})");
    // The file has no schemaVersion key at all, and it is read as the oldest version and migrated
    // up to 10.
    const Project p = ProjectFile::load(dir / "old.qvdorvik");
    ASSERT_EQ(p.videos.size(), 1u);
    const VideoItem& clip = p.videos[0];
    // Values out of range are brought back to the nearest bound and do not refuse the file: a
    // rating of 9 becomes 5, a duration of -1 becomes 0.
    EXPECT_EQ(clip.rating, 5);
    EXPECT_EQ(clip.durationSeconds, 0);
    ASSERT_EQ(clip.subclips.size(), 2u);
    // Both subclips have the same createdAt. The one stored second starts at 1 s and gets index 1,
    // the one stored first starts at 9 s and gets index 2, and their places in the array stay as
    // they were.
    EXPECT_EQ(clip.subclips[0].creationIndex, 2);
    EXPECT_EQ(clip.subclips[1].creationIndex, 1);
    // The file names "zzz" as this subclip's source; the clip that holds the subclip decides, so
    // the id is corrected to "c0".
    EXPECT_EQ(clip.subclips[0].sourceVideoId, "c0");
    EXPECT_EQ(clip.subclips[0].rating, 0);
    EXPECT_FALSE(clip.subclips[0].favorite);
    EXPECT_TRUE(p.derivatives.empty());
    // A flag that the file lacks stays without a value after the migration, which keeps "not
    // recorded" apart from false.
    EXPECT_FALSE(p.logFormatBackfillCompleted.has_value());
    EXPECT_EQ(p.schemaVersion, 10);
}

TEST(ProjectFile, SizeCapPassesExactlySixtyFourMiB) {
    test::TempDir dir;
    const std::string doc = documentText();
    // Spaces after the closing brace are valid JSON, so the padded file differs from a small one
    // in size alone. It has 64 * 1,048,576 = 67,108,864 bytes, the largest size that passes; the
    // next file has one byte more.
    test::writeFile(dir / "exact.qvdorvik", doc + std::string(64 * MiB - doc.size(), ' '));
    EXPECT_EQ(ProjectFile::load(dir / "exact.qvdorvik").videos.size(), 1u);

    const fs::path over = dir / "over.qvdorvik";
    test::writeFile(over, doc + std::string(64 * MiB - doc.size() + 1, ' '));
    const auto e = loadFailure(over);
    EXPECT_EQ(e.kind(), ProjectLoadError::Kind::tooLarge);
    EXPECT_EQ(std::string(e.what()), over.string() + " exceeds the maximum project file size (64 MB) and was refused.");
}

TEST(ProjectFile, NestingDepthPassesAtOneHundred) {
    test::TempDir dir;
    // The arrays sit one inside the other within the top-level object, so 99 of them reach level
    // 100 and still pass, while 100 reach level 101 and are refused.
    const auto nested = [](int arrays) { return ",\"deep\":" + std::string(arrays, '[') + std::string(arrays, ']'); };
    // the top-level object is the first level
    test::writeFile(dir / "deep.qvdorvik", documentText(nested(99)));
    EXPECT_EQ(ProjectFile::load(dir / "deep.qvdorvik").videos.size(), 1u);
    test::writeFile(dir / "deeper.qvdorvik", documentText(nested(100)));
    const auto e = loadFailure(dir / "deeper.qvdorvik");
    EXPECT_EQ(e.kind(), ProjectLoadError::Kind::invalidJSON);
    EXPECT_EQ(std::string(e.what()), (dir / "deeper.qvdorvik").string() +
                                         " exceeds the maximum nesting depth of a project file (100 levels) and was refused.");
    // brackets inside strings count for nothing
    test::writeFile(dir / "quoted.qvdorvik", documentText(",\"s\":\"" + std::string(500, '[') + "\\\"[\""));
    EXPECT_EQ(ProjectFile::load(dir / "quoted.qvdorvik").videos.size(), 1u);
}

TEST(ProjectFile, TokenLimitHoldsBeforeAndAfterMigration) {
    // The reading pipeline is the same at any limit; a small one keeps the documents small.
    constexpr std::size_t limit = 2'000;
    static_assert(ProjectFile::maxTokens == 8'000'000, "the required limit is the default");
    // The text is decoded from memory, so no file needs to exist here; the path is the one the
    // messages begin with.
    const fs::path file = "/projects/P.qvdorvik";
    // ,"pad":[0,0,…] adds one comma, one bracket and a comma between each two elements
    const auto padded = [](const std::string& base, std::size_t tokens) {
        // The member adds its leading comma, its bracket and one comma fewer than it has elements,
        // so n elements add n + 1 tokens. With 30 tokens in the base and 2,000 wanted, n is 1,969:
        // 30 + 2 + 1,968 = 2,000.
        const std::size_t elements = tokens - tokensIn(base) - 1;
        std::string pad = ",\"pad\":[0";
        for (std::size_t i = 1; i < elements; ++i) pad += ",0";
        return pad + "]";
    };
    // Like the shared failure helper, but a text that decodes against expectation gives a stand-by
    // error in place of an exception, so the checks after it still run and report.
    const auto decodeFailure = [&](const std::string& text) {
        try {
            ProjectFile::decode(text, file, ProjectFile::StoredFilePath::replaced, limit);
        } catch (const ProjectLoadError& e) {
            return e;
        }
        ADD_FAILURE() << "decoded";
        return ProjectLoadError::readFailed(file, "", {});
    };
    const std::string current = documentText();
    const std::string atLimit = documentText(padded(current, limit));
    // Makes sure that the padding hits the limit exactly; otherwise the decode after it would say
    // nothing about the boundary.
    ASSERT_EQ(tokensIn(atLimit), limit);
    EXPECT_EQ(ProjectFile::decode(atLimit, file, ProjectFile::StoredFilePath::replaced, limit).videos.size(), 1u);

    // a file far below the size limit names the limit it exceeds
    const std::string tokenText = " exceeds the maximum number of JSON tokens in a project file (2,000 commas and "
                                  "opening brackets) and was refused.";
    // One token above the limit is enough for a refusal, and its kind is tooLarge although the
    // text itself is small.
    auto e = decodeFailure(documentText(padded(current, limit + 1)));
    EXPECT_EQ(e.kind(), ProjectLoadError::Kind::tooLarge);
    EXPECT_EQ(std::string(e.what()), file.string() + tokenText);

    // a version-9 file exactly at the limit gains keys (and commas) from the migration
    const std::string old = documentText("", "9");
    e = decodeFailure(documentText(padded(old, limit), "9"));
    EXPECT_EQ(e.kind(), ProjectLoadError::Kind::tooLarge);
    EXPECT_EQ(std::string(e.what()), file.string() + tokenText);
}

TEST(ProjectFile, RefusalsCarryTheirTexts) {
    test::TempDir dir;
    std::string duplicateId = documentText();
    // Both strings have 9 bytes. The subclip now has the id of its own clip, which is refused
    // because clips and subclips share one set of ids.
    duplicateId.replace(duplicateId.find("\"id\":\"s0\""), 9, "\"id\":\"c0\"");
    std::string repeatedClipKey = documentText();
    // A replaced length of 0 makes this an insertion before the rating, so the clip holds "notes"
    // twice, first with a text and then with null.
    repeatedClipKey.replace(repeatedClipKey.find("\"rating\":3"), 0, "\"notes\":\"keep\",\"notes\":null,");
    struct Case { const char* name; std::string content; ProjectLoadError::Kind kind; std::string text; };
    const Case cases[] = {
        {"empty", "", ProjectLoadError::Kind::invalidJSON, " is not a valid `.qvdorvik` JSON document."},
        {"array", "[]", ProjectLoadError::Kind::invalidJSON, " is not a valid `.qvdorvik` JSON document."},
        {"string", "\"project\"", ProjectLoadError::Kind::invalidJSON, " is not a valid `.qvdorvik` JSON document."},
        {"garbage", "{\"id\": nope}", ProjectLoadError::Kind::invalidJSON, " is not a valid `.qvdorvik` JSON document."},
        {"truncated", documentText().substr(0, 200), ProjectLoadError::Kind::invalidJSON,
         " is not a valid `.qvdorvik` JSON document."},
        {"number beyond double", documentText(",\"x\":1e400"), ProjectLoadError::Kind::invalidJSON,
         " is not a valid `.qvdorvik` JSON document."},
        {"number beyond double in a future file", documentText(",\"x\":[-1e400]", "11"),
         ProjectLoadError::Kind::invalidJSON, " is not a valid `.qvdorvik` JSON document."},
        {"number beyond double in an old file", documentText(",\"x\":{\"y\":1e400}", "1"),
         ProjectLoadError::Kind::invalidJSON, " is not a valid `.qvdorvik` JSON document."},
        {"future", documentText("", "11"), ProjectLoadError::Kind::unknownFutureSchema,
         " uses schema version 11, which is newer than this build supports (10). Update Quivane Dorvik to open this file."},
        {"duplicate id", duplicateId, ProjectLoadError::Kind::unsafeContent,
         " was refused: the file contains a duplicate clip/subclip id (c0). It may be corrupt or hand-edited."},
        // read as the last of each, it would open empty, or without its note
        {"repeated videos", documentText(",\n\"videos\":[]"), ProjectLoadError::Kind::unsafeContent,
         " was refused: the file repeats the key \"videos\" on line 2, in the top-level object. It may be corrupt or "
         "hand-edited."},
        {"repeated clip key", repeatedClipKey, ProjectLoadError::Kind::unsafeContent,
         " was refused: the file repeats the key \"notes\" on line 1, in the object at videos[0]. It may be corrupt "
         "or hand-edited."},
    };
    for (const auto& c : cases) {
        // The case's name becomes the file's name, so each must be unique and usable as one.
        const fs::path file = dir / (std::string(c.name) + ".qvdorvik");
        test::writeFile(file, c.content);
        const auto e = loadFailure(file);
        EXPECT_EQ(e.kind(), c.kind) << c.name;
        EXPECT_EQ(std::string(e.what()), file.string() + c.text) << c.name;
    }
    // Reads the file that the loop wrote for the case named "future", so renaming that case breaks
    // this line. The error carries the version found as a number, not just within its text.
    EXPECT_EQ(loadFailure(dir / "future.qvdorvik").schemaVersion(), 11);
}

TEST(ProjectFile, DecodeAndReadFailuresNameTheFile) {
    test::TempDir dir;
    std::string wrongType = documentText();
    // The rating becomes a string. The document is still valid JSON, so the failure belongs to
    // decoding and has a kind of its own.
    wrongType.replace(wrongType.find("\"rating\":3"), 10, "\"rating\":\"3\"");
    test::writeFile(dir / "typed.qvdorvik", wrongType);
    auto e = loadFailure(dir / "typed.qvdorvik");
    EXPECT_EQ(e.kind(), ProjectLoadError::Kind::decodeFailed);
    // rfind with position 0 can match at the very start alone, which makes it a test for a prefix.
    // The decoder's detail after the prefix is left open.
    EXPECT_EQ(std::string(e.what()).rfind("Failed to decode " + (dir / "typed.qvdorvik").string() + ": ", 0), 0u)
        << e.what();

    e = loadFailure(dir / "missing.qvdorvik");
    EXPECT_EQ(e.kind(), ProjectLoadError::Kind::readFailed);
    EXPECT_EQ(std::string(e.what()), "Failed to read " + (dir / "missing.qvdorvik").string() + ": No such file or directory");
    // Callers can tell a file that is gone from one that cannot be read: both are readFailed, but
    // the pipe further down gives false here.
    EXPECT_TRUE(ProjectFile::isFileNotFoundError(e));

    // Opening a pipe for reading normally blocks until some process opens it for writing, so a
    // load that did not guard against this would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.qvdorvik").c_str(), 0600), 0);
    e = loadFailure(dir / "pipe.qvdorvik");  // refused without waiting for a writer
    EXPECT_EQ(std::string(e.what()), "Failed to read " + (dir / "pipe.qvdorvik").string() + ": Not a regular file");
    EXPECT_FALSE(ProjectFile::isFileNotFoundError(e));
}

TEST(ProjectFile, DiskGuardRefusesToOverwriteAFullerFile) {
    struct Case {
        const char* name;
        Project onDisk, inMemory;
        std::string text;  // "" when the save goes through
    };
    // The second number is the count of subclips in each clip, while the guard compares totals:
    // project(2, 2) has 4 subclips and project(1, 3) has 3.
    const auto project = [](std::size_t clips, std::size_t subclips) { return test::smallProject(clips, subclips); };
    // A drop in either total is enough for a refusal. In the third case the clips grow from 1 to
    // 2, yet the subclips fall from 3 to 2 and the save is stopped. Equal totals pass.
    const Case cases[] = {
        {"fewer clips", project(3, 0), project(2, 0),
         "Save aborted: in-memory has 2 videos but disk has 3. Refusing to overwrite a fuller file."},
        {"fewer subclips", project(2, 2), project(2, 1),
         "Save aborted: in-memory has 2 subclips but disk has 4. Refusing to overwrite a fuller file."},
        {"more clips, fewer subclips", project(1, 3), project(2, 1),
         "Save aborted: in-memory has 2 subclips but disk has 3. Refusing to overwrite a fuller file."},
        {"equal counts", project(2, 1), project(2, 1), ""},
        {"more of both", project(2, 1), project(3, 1), ""},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path file = dir / "p.qvdorvik";
        ProjectFile::save(c.onDisk, file, true);
        const std::string before = test::readFile(file);
        if (c.text.empty()) {
            ProjectFile::save(c.inMemory, file, false);
            EXPECT_EQ(ProjectFile::load(file).videos.size(), c.inMemory.videos.size()) << c.name;
            continue;
        }
        const auto e = saveFailure(c.inMemory, file);
        EXPECT_EQ(std::string(e.what()), c.text) << c.name;
        // A refused save must not have touched the file, so its bytes are compared and not just
        // its counts.
        EXPECT_EQ(test::readFile(file), before) << c.name;
        ProjectFile::save(c.inMemory, file, true);  // allowed after a removal
        EXPECT_EQ(ProjectFile::load(file).videos.size(), c.inMemory.videos.size()) << c.name;
    }
}

TEST(ProjectFile, DiskGuardRefusesToOverwriteAnUnreadableFile) {
    test::TempDir dir;
    const Project p = test::smallProject(1);
    struct Case { const char* name; std::string content; std::string reason; };
    // The guard has to load the file to count its contents. Where that load fails it cannot know
    // what would be lost, so it refuses and quotes the loader's message inside its own.
    const Case cases[] = {
        {"not JSON", "{ oops", " is not a valid `.qvdorvik` JSON document."},
        {"future", documentText("", "12"),
         " uses schema version 12, which is newer than this build supports (10). Update Quivane Dorvik to open this file."},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / (std::string(c.name) + ".qvdorvik");
        test::writeFile(file, c.content);
        const auto e = saveFailure(p, file);
        EXPECT_EQ(e.kind(), ProjectSaveError::Kind::diskCorruptAbort);
        EXPECT_EQ(std::string(e.what()), "Save aborted: existing " + file.string() + " is corrupt or unreadable (" +
                                             file.string() + c.reason +
                                             "). Inspect the file and recover from a `.qvdorvik.bak` if needed.")
            << c.name;
        EXPECT_EQ(test::readFile(file), c.content);
        // allowDecrease turns the guard off as a whole, so that even a file nobody can read is
        // replaced.
        ProjectFile::save(p, file, true);
        EXPECT_EQ(ProjectFile::load(file).videos.size(), 1u);
    }
    // nothing there: no guard
    ProjectFile::save(p, dir / "new.qvdorvik", false);
    EXPECT_TRUE(fs::exists(dir / "new.qvdorvik"));
}

// What a guarded call ended with: "" when it passed, else the refusal's text.
std::string outcome(const std::function<void()>& call) {
    // Catches save refusals alone; an error of another type leaves the helper and fails the test.
    // The text is copied into the returned string before the exception ends.
    try {
        call();
    } catch (const ProjectSaveError& e) {
        return e.what();
    }
    return "";
}

TEST(ProjectFile, DiskGuardMemoSkipsTheReadOnlyWhileTheFileIsUnchanged) {
    const auto project = [](std::size_t clips, std::size_t subclips) { return test::smallProject(clips, subclips); };
    const Project mine = project(2, 1);
    {
        test::TempDir dir;
        const fs::path file = dir / "p.qvdorvik";
        DiskGuardMemo memo;
        // Each save through the memo also records what it wrote, so the saves after it compare
        // with the recorded totals and the count of guard reads stays 0. The load through the memo
        // further down does not count as a guard read either.
        ProjectFile::save(mine, file, false, memo);  // nothing there yet
        ProjectFile::save(mine, file, false, memo);
        ProjectFile::save(project(3, 1), file, false, memo);
        EXPECT_EQ(ProjectFile::load(file, memo).videos.size(), 3u);
        ProjectFile::save(project(3, 2), file, false, memo);
        EXPECT_EQ(memo.guardReads(), 0u);
        // what the memo knows still guards: the file holds 3 clips and 6 subclips now
        EXPECT_EQ(outcome([&] { ProjectFile::save(mine, file, false, memo); }),
                  "Save aborted: in-memory has 2 videos but disk has 3. Refusing to overwrite a fuller file.");
        // Still 0: the refusal came from the remembered totals, without opening the file.
        EXPECT_EQ(memo.guardReads(), 0u);
    }

    // Changed on disk behind the memo: the guard reads the file and answers exactly as without a memo.
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::string expected;  // "" when the save goes through
    };
    const std::string fuller = "Save aborted: in-memory has 2 videos but disk has 3. Refusing to overwrite a fuller file.";
    // The changes reach the file by different ways. A save replaces it by a new file, a truncating
    // stream rewrites the same file in place, and one case alters nothing but its time. The memo
    // has to notice each of them. An empty expected text means that the save passes after the new
    // look at the file.
    const Case cases[] = {
        {"replaced by a file with more clips", [&](const fs::path& f) { ProjectFile::save(project(3, 0), f, true); },
         fuller},
        {"replaced by a file with more subclips",
         [&](const fs::path& f) { ProjectFile::save(project(2, 3), f, true); },
         "Save aborted: in-memory has 2 subclips but disk has 6. Refusing to overwrite a fuller file."},
        {"written in place, not JSON", [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "{ oops"; },
         "corrupt"},
        {"written in place with more clips",
         [&](const fs::path& f) {
             // The fuller project is built in a second file and its bytes are then copied over,
             // because saving straight to `f` would replace the file and not write into it.
             const fs::path other = f.parent_path() / "other.qvdorvik";
             ProjectFile::save(project(3, 0), other, true);
             std::ofstream(f, std::ios::trunc) << test::readFile(other);
         },
         fuller},
        {"touched only", [](const fs::path& f) {
             // The access time is left alone and the modification time is set to 12,345 seconds
             // after the epoch. Content and size are unchanged, so the guard reads the file once,
             // finds equal totals and lets the save pass.
             timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
         },
         ""},
        {"removed", [](const fs::path& f) { fs::remove(f); }, ""},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path file = dir / "p.qvdorvik";
        DiskGuardMemo memo;
        ProjectFile::save(mine, file, false, memo);
        c.change(file);
        const std::string before = fs::exists(file) ? test::readFile(file) : "";
        // Has to run before the save through the memo, since a save that passes replaces the file
        // and the two answers would no longer be about the same content.
        const std::string withoutMemo = outcome([&] { ProjectFile::checkDiskGuard(mine, file); });
        const std::string withMemo = outcome([&] { ProjectFile::save(mine, file, false, memo); });
        EXPECT_EQ(withMemo, withoutMemo) << c.name;
        // "corrupt" is a marker, not the text itself: the real message contains the temporary
        // folder's path, so just its beginning is compared.
        if (c.expected == "corrupt") {
            EXPECT_EQ(withMemo.rfind("Save aborted: existing " + file.string() + " is corrupt or unreadable (", 0), 0u)
                << c.name << ": " << withMemo;
        } else {
            EXPECT_EQ(withMemo, c.expected) << c.name;
        }
        // A removed file leaves nothing to read, hence 0; each other change costs exactly one
        // read. The conversion to std::string makes this a comparison of texts, where two char
        // pointers would compare addresses.
        EXPECT_EQ(memo.guardReads(), c.name == std::string("removed") ? 0u : 1u) << c.name;
        if (!withMemo.empty()) {
            EXPECT_EQ(test::readFile(file), before) << c.name;
            // and again: still refused with the same text
            EXPECT_EQ(outcome([&] { ProjectFile::save(mine, file, false, memo); }), withMemo) << c.name;
        }
    }
}

TEST(ProjectFile, DiskGuardMemoNeverVouchesForAFileThatWouldNotLoad) {
    test::TempDir dir;
    const fs::path file = dir / "p.qvdorvik";
    Project unsafe = test::smallProject(2);
    unsafe.videos.edit(1, [](VideoItem& c) { c.id = "a/b"; });
    DiskGuardMemo memo;
    // With allowDecrease the guard is not asked, so this save writes the id "a/b" to disk although
    // a load would refuse it.
    ProjectFile::save(unsafe, file, true, memo);
    // The totals are equal, so a memo that kept just the counts would let this save pass. It has
    // to read the file instead, once, and give the same refusal as a check without a memo.
    const std::string withMemo = outcome([&] { ProjectFile::save(unsafe, file, false, memo); });
    EXPECT_EQ(withMemo, outcome([&] { ProjectFile::checkDiskGuard(unsafe, file); }));
    EXPECT_NE(withMemo.find("was refused: the file contains an unsafe clip/subclip id (a/b)."), std::string::npos)
        << withMemo;
    EXPECT_EQ(memo.guardReads(), 1u);
}

TEST(ProjectFile, FailedWritesLeaveThePreviousFile) {
    test::TempDir dir;
    const fs::path file = dir / "p.qvdorvik";
    ProjectFile::save(test::smallProject(1), file, false);
    const std::string before = test::readFile(file);

    Project unencodable = test::smallProject(2);
    // NaN has no form in JSON, so encoding fails. The project has 2 clips against 1 on disk, which
    // takes it past the guard and makes the write the step that fails.
    unencodable.videos.edit(0, [](VideoItem& c) { c.cameraMetadata = JSONObject{{"gain", JSONValue(std::nan(""))}}; });
    auto e = saveFailure(unencodable, file);
    EXPECT_EQ(e.kind(), ProjectSaveError::Kind::writeFailed);
    EXPECT_EQ(std::string(e.what()).rfind("Failed to write " + file.string() + ": ", 0), 0u) << e.what();
    EXPECT_EQ(test::readFile(file), before);

    e = saveFailure(test::smallProject(1), dir / "no" / "p.qvdorvik");
    EXPECT_EQ(std::string(e.what()),
              "Failed to write " + (dir / "no" / "p.qvdorvik").string() + ": No such file or directory");
    // One entry is left, the project itself, so neither failure leaves a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ProjectFile, KillDuringSaveLeavesTheOldOrTheNewFileWhole) {
    test::TempDir dir;
    const fs::path file = dir / "big.qvdorvik";
    // 4,000 clips make each write long enough for the watching process to find the temporary file
    // before it is renamed.
    Project first = test::smallProject(4000, 1);
    first.notes = "first";
    Project second = first;
    // The two versions differ in their notes, which tell them apart after the kill, and in one
    // extra clip.
    second.notes = "second";
    second.videos.push_back(test::smallClip("extra"));
    ProjectFile::save(first, file, false);
    const std::string tempPrefix = ".big.qvdorvik.tmp-";

    for (int attempt = 0; attempt < 3; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child saves both versions by turns, starting with `second`, until it is killed.
            // allowDecrease is needed because `first` has one clip fewer than `second`.
            for (int i = 0;; ++i) {
                // An exception must not leave this loop, or the child would carry on as a second
                // copy of the test run. It ends at once with status 3 instead.
                try {
                    ProjectFile::save(i % 2 ? first : second, file, true);
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        // Kill the writer while a temporary file is partly written.
        bool caughtMidWrite = false;
        // Bounds the wait, so that a child that ends early or never shows a temporary file cannot
        // hang the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!caughtMidWrite && std::chrono::steady_clock::now() < deadline) {
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                // The writer may rename or remove the entry between the listing and this call. The
                // error code turns that into a skipped entry where the other overload would throw.
                std::error_code ec;
                const auto size = fs::file_size(entry.path(), ec);
                if (!ec && size > 0 && entry.path().filename().string().rfind(tempPrefix, 0) == 0) {
                    ::kill(child, SIGKILL);
                    caughtMidWrite = true;
                    break;
                }
            }
        }
        // After the deadline the child may still be saving, and the wait that follows would then
        // never return.
        if (!caughtMidWrite) ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(caughtMidWrite);
        // False when the child ended by itself with status 3, which means that one of its saves
        // threw.
        ASSERT_TRUE(WIFSIGNALED(status));

        const Project loaded = ProjectFile::load(file);
        ASSERT_TRUE(loaded.notes == first.notes || loaded.notes == second.notes);
        // The notes choose the version to compare with. Comparing the whole project then rules out
        // a mix of both, such as the new notes without the extra clip.
        Project expected = loaded.notes == first.notes ? first : second;
        expected.filePath = file.string();
        EXPECT_TRUE(loaded == expected);
        // A leftover must go before the next attempt: its name and size would match at once, and
        // the new child would be killed before it wrote anything.
        for (const auto& entry : fs::directory_iterator(dir.path()))  // the killed writer's leftover
            if (entry.path() != file) fs::remove(entry.path());
    }
}

// A project file name may take all 255 bytes of a name: its saves take their turn under names that fit, also over a
// turn that an instance ended during its save left behind, with the break file of a waiter killed while it took that
// turn over.
TEST(ProjectFile, ALongNameSavesAndTakesOverATurnLeftBehind) {
    for (const auto& [what, name] : longNames()) {
        SCOPED_TRACE(what);
        OpenedUnderALongName opened(name);
        opened.project.notes = "edited";
        opened.save();
        EXPECT_EQ(ProjectFile::load(opened.file).notes, opened.project.notes);

        const fs::path turn = ProjectLockFile::turnOf(opened.file);
        // The record names a process that has already ended, so the next save may take the turn
        // over and need not wait for its owner.
        test::writeFile(turn, test::turnRecord(test::endedProcessHere()));
        test::writeFile(TurnFile::breakOf(turn), test::turnRecord(test::endedProcessHere()));
        opened.project.notes = "edited after an instance ended during its save";
        opened.save();
        EXPECT_EQ(ProjectFile::load(opened.file).notes, opened.project.notes);
        // The turn, its break file and any temporary are gone, and no conflict copy was written:
        // the folder holds the project alone.
        EXPECT_EQ(namesIn(opened.dir.path()), std::vector<std::string>{name});
    }
}

// Where a save of such a project cannot have its turn, or finds the file changed elsewhere, its edits go to a conflict
// copy whose name fits.
TEST(ProjectFile, ALongNamesEditsGoToACopyWhoseNameFits) {
    for (const auto& [what, name] : longNames()) {
        SCOPED_TRACE(what);
        OpenedUnderALongName opened(name);
        const std::string before = test::readFile(opened.file);

        // A folder cannot be taken over like a turn file that was left behind, so the save never
        // gets its turn.
        fs::create_directory(ProjectLockFile::turnOf(opened.file));  // something else stands at the turn's name
        opened.project.notes = "edited without a turn";
        expectKeptInACopy(opened, ProjectSaveError::Kind::writeFailedKeptAside);
        EXPECT_EQ(test::readFile(opened.file), before);
        // Clears the way for the second half, where the turn can be had and the refusal must come
        // from the changed file.
        fs::remove(ProjectLockFile::turnOf(opened.file));

        // Saves without the memo of the opened project, which therefore still describes the former
        // file. It has 3 clips against 2, so the disk guard lets it pass.
        ProjectFile::save(test::smallProject(3), opened.file, false);  // another program
        opened.project.notes = "edited while the file changed elsewhere";
        expectKeptInACopy(opened, ProjectSaveError::Kind::changedElsewhere);
    }
}

// The conflict copy's name keeps the marker and the extension whole and cuts the stem between two characters, so that
// it fits a file name for every project file name.
TEST(ProjectFile, ConflictCopyNamesFitWithTheirMarkerAndExtensionWhole) {
    const auto time = test::sampleDate();
    // The time stands in the name with hyphens in place of the colons. The marker has 36 bytes.
    const std::string marker = " (conflict 2025-03-14T09-26-53.589Z)";
    const std::string extension = ".qvdorvik";
    EXPECT_EQ(ProjectFile::conflictCopyName("/p/Shoot.qvdorvik", time), "Shoot" + marker + extension);
    struct Case {
        const char* what;
        std::string stem;
        std::string extension;
        std::size_t stemKept;  // bytes of the stem the name keeps
    };
    // 255 - 36 - 9 = 210 bytes are left for the stem.
    const std::size_t room = 255 - marker.size() - extension.size();
    // A cut falls between two characters, so it may keep fewer than 210 bytes. After the one-byte
    // "a", 209 bytes are left: 69 CJK characters take 207 and make 208 in all, 52 four-byte
    // characters take 208 and make 209. In the last case the extension has 241 bytes, and with the
    // marker's 36 that is 277, too long to keep, so 255 - 36 = 219 bytes are kept.
    const std::vector<Case> cases{
        {"a copy name of 254 bytes", std::string(room - 1, 'a'), extension, room - 1},
        {"a copy name of exactly 255 bytes", std::string(room, 'a'), extension, room},
        {"a copy name of 256 bytes", std::string(room + 1, 'a'), extension, room},
        {"a project file name of 255 bytes of CJK", "a" + test::repeated(test::kCjkCharacter, 81) + "bc", extension, 1 + (room - 1) / 3 * 3},
        {"a project file name of 255 bytes of four-byte characters", "a" + test::repeated(test::kFourByteCharacter, 61) + "b", extension,
         1 + (room - 1) / 4 * 4},
        {"an extension too long to keep", "x", "." + std::string(240, 'e'), 255 - marker.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = ProjectFile::conflictCopyName(fs::path("/p") / (c.stem + c.extension), time);
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(text::isValidUtf8(name)) << name;
        // Cut from stem and extension together, because the last case keeps its 219 bytes across
        // both: the "x" and the first 218 bytes of the extension.
        const std::string kept = (c.stem + c.extension).substr(0, c.stemKept);
        EXPECT_TRUE(name.starts_with(kept)) << name;
        // Where the extension fits, the marker stands between stem and extension; where it does
        // not, the name ends with the marker.
        EXPECT_EQ(name.substr(kept.size()), c.extension.size() + marker.size() > 255 ? marker : marker + c.extension);
    }
}

// A load through a second mount of the folder (a FUSE view) while another instance's save lands: the view tells of the
// file that replaced the one read, so the load cannot learn which file its bytes are, or learns the wrong one. The save
// after it still never lands over the other's save. The other save lands at another moment of the load each round.
TEST(ProjectFile, ALoadThroughASecondMountRacingAnotherSaveNeverLetsASaveOverwriteIt) {
    test::TempDir dir;
    const fs::path file = dir / "Shoot.qvdorvik";
    const fs::path theirs = dir / "theirs.qvdorvik";
    DORVIK_FUSE_VIEW_OR_SKIP(view, dir.path());
    const fs::path throughView = view->path() / file.filename();
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        // Longer and shorter by turns: a read cut at the other file's size is never taken for a refusal.
        Project first = test::smallProject(2);
        // Adding 1000 keeps the round number at four digits, so the two files differ in length by
        // just the 40 dots, which change sides each round.
        first.notes = "round " + std::to_string(1000 + round) + " saved by a" + std::string(round % 2 ? 40 : 0, '.');
        Project other = first;
        other.notes = "round " + std::to_string(1000 + round) + " saved by b" + std::string(round % 2 ? 0 : 40, '.');
        ProjectFile::save(first, file, true);
        // Written to the same folder beforehand, so that the other save's landing is a single
        // rename that replaces the file in one step.
        ProjectFile::save(other, theirs, true);  // the other save, all but its rename
        std::atomic<bool> go{false};
        std::thread landing([&] {
            while (!go) std::this_thread::yield();
            // Between 0 and 9 yields move the rename to different moments of the load.
            for (int i = 0; i < round % 10; ++i) std::this_thread::yield();
            fs::rename(theirs, file);
        });
        DiskGuardMemo memo;
        std::optional<Project> mine;
        go = true;
        try {
            mine = ProjectFile::load(throughView, memo);
        } catch (const ProjectLoadError& e) {
            ADD_FAILURE() << e.what();
        }
        // The rename must be done before the save below, otherwise the save could come first and
        // the outcome would prove nothing. The thread also has to be joined before its object goes
        // away.
        landing.join();
        if (!mine) continue;
        // The load may see either version. This decides what a save may do: landing is right if
        // the other's content was the one read.
        const bool readTheirs = mine->notes == other.notes;
        mine->name = "edited here";
        try {
            // allowDecrease is true, so that a refusal can come from the changed file and not from
            // a comparison of totals.
            ProjectFile::saveUnlessChangedElsewhere(*mine, throughView, true, memo);
            EXPECT_TRUE(readTheirs) << "landed over the other instance's save";
        } catch (const ProjectSaveError& e) {
            EXPECT_EQ(e.kind(), ProjectSaveError::Kind::changedElsewhere) << e.what();
            // Read through the folder itself and not through the view, to see what really stands
            // on disk after the refusal.
            EXPECT_EQ(ProjectFile::load(file).notes, other.notes);
            fs::remove(e.copy());
        }
    }
}

TEST(ProjectFileImport, ConvertsALegacyFileAndLeavesItUntouched) {
    test::TempDir dir;
    const fs::path source = dir / "old.quivane";
    // A version-7 document, so the import has to migrate it. The read-only mode and the times
    // taken before and after, down to the nanosecond, show that the source is not written to.
    test::writeFile(source, documentText("", "7"));
    ::chmod(source.c_str(), 0444);
    struct stat before {};
    ::stat(source.c_str(), &before);
    const std::string bytes = test::readFile(source);

    const fs::path destination = dir / "new.qvdorvik";
    EXPECT_EQ(ProjectFile::importLegacyProject(source, destination), destination);
    EXPECT_EQ(test::readFile(source), bytes);
    struct stat after {};
    ::stat(source.c_str(), &after);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

    const Project imported = ProjectFile::load(destination);
    EXPECT_EQ(imported.filePath, destination.string());
    EXPECT_EQ(imported.schemaVersion, 10);
    EXPECT_EQ(imported.videos[0].id, "c0");
    EXPECT_EQ(imported.videos[0].createdAt, test::dateFromMillis(1741944413000));  // dates stay as read
    // Looks at the raw text, because a load sets the path from the file's location and would hide
    // an old path left inside.
    EXPECT_NE(test::readFile(destination).find("\"filePath\": \"" + destination.string() + "\""), std::string::npos);
}

TEST(ProjectFileImport, RefusalsLeaveNoDestination) {
    test::TempDir dir;
    const fs::path destination = dir / "new.qvdorvik";
    std::string storedPathOver200000Bytes = documentText();
    const std::string storedPath = "/old/place.qvdorvik";
    // A slash and 200,000 letters make 200,001 bytes, one above the limit.
    storedPathOver200000Bytes.replace(storedPathOver200000Bytes.find(storedPath), storedPath.size(),
                                      "/" + std::string(200000, 'x'));
    struct Case { const char* name; std::string content; ProjectImportError::Kind kind; std::string text; };
    // The messages follow those of a load but name `.quivane` for the source. The large file is
    // over the size limit by the length of the document, and the deep one has 100 arrays inside
    // the top-level object, thus 101 levels.
    const Case cases[] = {
        {"bad", "[1,2]", ProjectImportError::Kind::invalidJSON, " is not a valid `.quivane` JSON document."},
        {"future", documentText("", "11"), ProjectImportError::Kind::unknownFutureSchema,
         " uses schema version 11, which is newer than this build supports (10). Update Quivane Dorvik to open this file."},
        {"large", documentText() + std::string(64 * MiB, ' '), ProjectImportError::Kind::tooLarge,
         " exceeds the maximum project file size (64 MB) and was refused."},
        {"deep", documentText(",\"deep\":" + std::string(100, '[') + std::string(100, ']')),
         ProjectImportError::Kind::invalidJSON,
         " exceeds the maximum nesting depth of a project file (100 levels) and was refused."},
        {"repeated key", documentText(",\"videos\":[]"), ProjectImportError::Kind::unsafeContent,
         " was refused: the file repeats the key \"videos\" on line 1, in the top-level object. It may be corrupt or "
         "hand-edited."},
        // The limits hold for the file as stored, before the import gives it its new path.
        {"stored path", storedPathOver200000Bytes, ProjectImportError::Kind::unsafeContent,
         " was refused: the file exceeds a resource limit (project filePath string over 200000 bytes). "
         "It may be corrupt or hand-edited."},
    };
    for (const auto& c : cases) {
        const fs::path source = dir / (std::string(c.name) + ".quivane");
        test::writeFile(source, c.content);
        const auto e = importFailure(source, destination);
        EXPECT_EQ(e.kind(), c.kind) << c.name;
        EXPECT_EQ(std::string(e.what()), source.string() + c.text);
        // The cases share one destination, so a file left by one of them would also make the next
        // import fail for the wrong reason.
        EXPECT_FALSE(fs::exists(destination)) << c.name;
    }
    // A load ignores the stored path: the same file opens as a project.
    test::writeFile(dir / "stored.qvdorvik", storedPathOver200000Bytes);
    EXPECT_EQ(ProjectFile::load(dir / "stored.qvdorvik").filePath, (dir / "stored.qvdorvik").string());
    // A missing source has a text of its own and is not reported as a failed read.
    const auto missing = importFailure(dir / "gone.quivane", destination);
    EXPECT_EQ(std::string(missing.what()), "Could not find source file " + (dir / "gone.quivane").string() + ".");
}

TEST(ProjectFileImport, NeverReplacesAnExistingDestination) {
    test::TempDir dir;
    const fs::path source = dir / "old.quivane";
    test::writeFile(source, "not even JSON");  // refused for the destination before it is read
    test::writeFile(dir / "taken.qvdorvik", "keep me");
    const auto e = importFailure(source, dir / "taken.qvdorvik");
    EXPECT_EQ(e.kind(), ProjectImportError::Kind::destinationExists);
    EXPECT_EQ(std::string(e.what()), "A project already exists at " + (dir / "taken.qvdorvik").string() +
                                         ". Choose a different name or location.");
    EXPECT_EQ(test::readFile(dir / "taken.qvdorvik"), "keep me");
    // The link's target does not exist, and a check that follows links would find nothing there.
    // The name is taken all the same, so the import refuses it.
    fs::create_symlink(dir / "nowhere", dir / "dangling.qvdorvik");
    EXPECT_EQ(importFailure(source, dir / "dangling.qvdorvik").kind(), ProjectImportError::Kind::destinationExists);
}

TEST(ProjectFileImport, ASourceChangedDuringTheImportIsReported) {
    test::TempDir dir;
    const fs::path source = dir / "old.quivane";
    const fs::path destination = dir / "new.qvdorvik";
    test::writeFile(source, documentText());
    const auto e = failure<ProjectImportError>([&] {
        // The callback runs during the import, after the source was read. It writes the same
        // document with one space more, still valid JSON, so the refusal comes from the changed
        // bytes and not from a broken file.
        ProjectFile::importLegacyProject(source, destination, [&] { test::writeFile(source, documentText(" ")); });
    });
    EXPECT_EQ(e.kind(), ProjectImportError::Kind::sourceModified);
    EXPECT_EQ(std::string(e.what()), "Import aborted: " + source.string() +
                                         " was modified during import. Quivane Dorvik refuses to consider an import "
                                         "valid if the source `.quivane` file is not byte-identical before and after.");
    EXPECT_EQ(ProjectFile::load(destination).videos.size(), 1u);  // the new file stays
}
