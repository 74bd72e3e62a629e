/*
 * Checks how a Quivane Sello selects file becomes a list of clips. Each test writes media and a
 * JSON manifest into a temporary folder, calls importSelects and looks at the result or at the
 * ImportError thrown. The tests cover the mapping from verdicts to clip flags, the rule that paths
 * stay inside the manifest's folder, the exact texts of refusals, and the limits on bytes, clips,
 * nodes and nesting, which can be passed in so that small files reach them.
 */
#include "import/SelloSelectsDecision.h"
#include "import/SelloSelectsImporter.h"

#include "support/Fixtures.h"

#include <QString>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using Kind = SelloSelectsImporter::ImportError::Kind;

// The extra text lands between the version and the clips, so it must start with its own comma. The
// clips are bare objects joined by commas.
std::string manifest(const std::string& clips, const std::string& extra = "") {
    return R"({"format":"quivane-sello-selects","version":1)" + extra + R"(,"clips":[)" + clips + "]}";
}

// Media and manifest share one folder because relative paths in a manifest are resolved against
// the folder it sits in.
struct Folder {
    test::TempDir dir;
    fs::path selects = dir / "triage.qvsello.json";
    void media(const std::string& relative) { test::writeFile(dir / relative, "media"); }
    void write(const std::string& json) { test::writeFile(selects, json); }
};

// The error an import ends with, or no kind when it succeeds.
std::pair<std::optional<Kind>, std::string> failure(const fs::path& file, std::uint64_t maxBytes = 16'777'216,
                                                    std::size_t maxClips = 20'000, std::size_t maxNodes = 2'000'000) {
    try {
        // The result is dropped since just the error matters here. An exception of another type
        // isn't caught and fails the test that called.
        SelloSelectsImporter::importSelects(file, maxBytes, maxClips, maxNodes);
    } catch (const SelloSelectsImporter::ImportError& e) {
        return {e.kind(), e.what()};
    }
    return {std::nullopt, ""};
}

// Letter case is ignored but nothing else: a leading space or a longer word such as "selected" is
// undecided, as is a missing value.
TEST(SelloSelectsDecision, MatchesTheThreeWordsInAnyCaseOnly) {
    const std::pair<std::optional<std::string>, SelloSelectsDecision> cases[] = {
        {"select", SelloSelectsDecision::select},   {"SELECT", SelloSelectsDecision::select},
        {"sElEcT", SelloSelectsDecision::select},   {"Maybe", SelloSelectsDecision::maybe},
        {"REJECT", SelloSelectsDecision::reject},   {" select", SelloSelectsDecision::undecided},
        {"selected", SelloSelectsDecision::undecided}, {"yes", SelloSelectsDecision::undecided},
        {"", SelloSelectsDecision::undecided},      {std::nullopt, SelloSelectsDecision::undecided},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(parseSelloSelectsDecision(text), expected) << text.value_or("<none>");
}

TEST(SelloSelectsImporter, BuildsClipsFromVerdicts) {
    Folder f;
    for (const char* name : {"a.mov", "b.mov", "c.mov", "d.mov", "e.mov", "sub/f.mov"}) f.media(name);
    // Ratings outside 0 to 5 are pulled to the nearest end, so 7 becomes 5 and -2 becomes 0. Null
    // values and unknown members are accepted as if they were left out.
    f.write(manifest(R"({"fileName":"a.mov","decision":"select","rating":7,"notes":"keep"},)"
                     R"({"fileName":"b.mov","decision":"Maybe"},)"
                     R"({"fileName":"c.mov","decision":"reject","rating":-2},)"
                     R"({"fileName":"d.mov","favorite":true},)"
                     R"({"fileName":"e.mov","rating":null,"decision":null,"extra":1},)"
                     R"({"relativePath":"sub/../sub/f.mov","fileName":"ignored.mov","rating":2})",
                     R"(,"generatedAt":"whenever","generatedBy":"Sello")"));
    const auto r = SelloSelectsImporter::importSelects(f.selects);
    ASSERT_EQ(r.videos.size(), 6u);
    EXPECT_EQ(r.selectCount, 1);
    EXPECT_EQ(r.maybeCount, 1);
    EXPECT_EQ(r.rejectCount, 1);
    // The undecided ones are d.mov, e.mov and f.mov: neither a favourite nor a rating counts as a
    // decision.
    EXPECT_EQ(r.undecidedCount, 3);

    const VideoItem& a = r.videos[0];
    EXPECT_EQ(a.rating, 5);
    EXPECT_TRUE(a.selectedForExport);
    EXPECT_TRUE(a.reviewed);
    EXPECT_EQ(a.reviewedAt, a.createdAt);
    EXPECT_EQ(a.notes, "keep");
    EXPECT_EQ(a.sourceImportMode, SourceImportMode::inPlace);
    EXPECT_EQ(a.sourcePath, (f.dir / "a.mov").string());
    EXPECT_EQ(a.parentFolder, f.dir.path().string());
    // The helper writes the five letters "media" into each file.
    EXPECT_EQ(a.fileSizeBytes, 5);
    EXPECT_EQ(a.durationSeconds, 0);
    EXPECT_EQ(a.id.size(), 36u);
    // An id equals its own upper-case form, so a UUID text of 36 characters with lower-case digits
    // would fail.
    EXPECT_EQ(a.id, QString::fromStdString(a.id).toUpper().toStdString());

    // A maybe is kept as a tag: it marks the clip as reviewed without selecting it for export.
    EXPECT_EQ(r.videos[1].tags, std::vector<std::string>{"maybe"});
    EXPECT_TRUE(r.videos[1].reviewed);
    EXPECT_FALSE(r.videos[1].selectedForExport);
    EXPECT_TRUE(r.videos[2].rejected);
    EXPECT_EQ(r.videos[2].rating, 0);
    EXPECT_TRUE(r.videos[3].favorite);
    EXPECT_FALSE(r.videos[3].reviewed);  // a favourite alone is no verdict
    EXPECT_FALSE(r.videos[4].reviewed);
    EXPECT_FALSE(r.videos[4].reviewedAt);
    // The source path keeps the manifest's spelling, dots included, while the file name comes from
    // the end of that path and not from the fileName member.
    EXPECT_EQ(r.videos[5].sourcePath, (f.dir / "sub/../sub/f.mov").string());
    EXPECT_EQ(r.videos[5].fileName, "f.mov");
    // One import stamps its clips with a single time, so they can't differ by the moments spent on
    // each file.
    for (const auto& v : r.videos) EXPECT_EQ(v.createdAt, a.createdAt);
}

TEST(SelloSelectsImporter, KeepsPathsInsideTheFolder) {
    test::TempDir outside;
    test::writeFile(outside / "x.mov", "media");
    Folder f;
    f.media("a.mov");
    f.media("inner.mov");
    // One link leads out of the folder and the other stays within it, so links are judged by where
    // they end, not refused as such.
    fs::create_directory_symlink(outside.path(), f.dir / "out");
    fs::create_symlink(f.dir / "inner.mov", f.dir / "link.mov");
    fs::create_directory(f.dir / "folder.mov");
    // The twelve entries split into five blocked, two imported, one duplicate and four missing.
    // The missing four give three names, since gone.mov is listed twice. Blocked entries are
    // counted each time, which is why "../x.mov" adds two. An empty relativePath is blocked and
    // doesn't fall back to the fileName.
    f.write(manifest(R"({"relativePath":"../x.mov","fileName":"x.mov"},)"
                     R"({"relativePath":"","fileName":"a.mov"},)"
                     R"({"relativePath":".","fileName":"a.mov"},)"
                     R"({"relativePath":"out/x.mov","fileName":"x.mov"},)"
                     R"({"relativePath":"../x.mov","fileName":"x.mov"},)"
                     R"({"relativePath":"/a.mov","fileName":"a.mov"},)"
                     R"({"fileName":"./a.mov"},)"
                     R"({"fileName":"A.MOV"},)"
                     R"({"fileName":"link.mov"},)"
                     R"({"fileName":"folder.mov"},)"
                     R"({"fileName":"gone.mov"},)"
                     R"({"relativePath":"./gone.mov","fileName":"gone.mov"})"));
    const auto r = SelloSelectsImporter::importSelects(f.selects);
    EXPECT_EQ(r.blocked, 5);  // ../ twice, the folder itself twice, the link out of it
    ASSERT_EQ(r.videos.size(), 2u);  // "/a.mov" is a.mov under the folder; ./a.mov is a duplicate
    EXPECT_EQ(r.videos[0].sourcePath, (f.dir / "a.mov").string());
    EXPECT_EQ(r.videos[1].sourcePath, (f.dir / "link.mov").string());
    // A linked clip counts the bytes it plays, not the link's own few.
    EXPECT_EQ(r.videos[1].fileSizeBytes, int64_t(fs::file_size(f.dir / "inner.mov")));
    // A.MOV names no file here (case matters), the folder and the absent file are missing once each.
    EXPECT_EQ(r.missing, (std::vector<std::string>{"A.MOV", "folder.mov", "gone.mov"}));
}

TEST(SelloSelectsImporter, RefusesWithTheFileSpecificTexts) {
    Folder f;
    f.media("a.mov");
    struct Case {
        std::string json;
        Kind kind;
        std::string text;
    };
    const std::string notSelects =
        "triage.qvsello.json isn't a Quivane Sello selects file (expected a JSON with \"format\": "
        "\"quivane-sello-selects\"). Pick the triage.qvsello.json (or selects.qvsello.json) your Sello app exported.";
    // A wrong format name, a missing fileName, a fractional or quoted rating and a quoted version
    // share one text: the file is not taken for a selects file. A newer version has its own. With
    // x.mov missing and y.mov blocked, the text speaks of the blocked one alone.
    const Case cases[] = {
        {"not json", Kind::notSelectsFile, notSelects},
        {R"({"format":"Quivane-Sello-Selects","version":1,"clips":[]})", Kind::notSelectsFile, notSelects},
        {manifest(R"({"relativePath":"a.mov"})"), Kind::notSelectsFile, notSelects},
        {manifest(R"({"fileName":null})"), Kind::notSelectsFile, notSelects},
        {manifest(R"({"fileName":"a.mov","rating":1.5})"), Kind::notSelectsFile, notSelects},
        {manifest(R"({"fileName":"a.mov","rating":"3"})"), Kind::notSelectsFile, notSelects},
        {manifest(R"(7)"), Kind::notSelectsFile, notSelects},
        {R"({"format":"quivane-sello-selects","version":"1","clips":[]})", Kind::notSelectsFile, notSelects},
        {R"({"format":"quivane-sello-selects","version":2,"clips":[]})", Kind::unsupportedVersion,
         "This selects file is version 2, newer than this build of Quivane Dorvik supports (1). Update Dorvik."},
        {manifest(""), Kind::noResolvableClips,
         "None of the clips in the selects file could be imported. Make sure the file sits in the same folder as "
         "the footage."},
        {manifest(R"({"fileName":"x.mov"},{"fileName":"y.mov"})"), Kind::noResolvableClips,
         "None of the clips in the selects file could be imported (2 listed, none present). Make sure the file "
         "sits in the same folder as the footage."},
        {manifest(R"({"fileName":"x.mov"},{"relativePath":"../y.mov","fileName":"y.mov"})"), Kind::noResolvableClips,
         "None of the clips in the selects file could be imported (1 pointed outside the folder and were blocked). "
         "Make sure the file sits in the same folder as the footage."},
        {std::string(101, '[') + std::string(101, ']'), Kind::tooDeeplyNested,
         "This selects file is nested far more deeply than a valid one ever is and was refused. The file is corrupt "
         "or malicious."},
    };
    for (const Case& c : cases) {
        f.write(c.json);
        const auto [kind, text] = failure(f.selects);
        EXPECT_EQ(kind, c.kind) << c.json;
        EXPECT_EQ(text, c.text) << c.json;
    }
    std::string versionZero = manifest(R"({"fileName":"a.mov","rating":null})");
    // The 11 characters replaced are the quoted word (9), the colon and the digit.
    versionZero.replace(versionZero.find("\"version\":1"), 11, "\"version\":0");
    f.write(versionZero);
    EXPECT_FALSE(failure(f.selects).first) << "version 0 and null rating pass";
}

TEST(SelloSelectsImporter, LimitsAreInclusive) {
    Folder f;
    f.media("a.mov");
    const std::string three = manifest(R"({"fileName":"a.mov"},{"fileName":"a.mov"},{"fileName":"a.mov"})");
    f.write(three);
    const auto size = fs::file_size(f.selects);
    // Each limit is tried at the exact value, which passes, and one step past it, which is
    // refused.
    EXPECT_FALSE(failure(f.selects, size).first);
    const auto [kind, text] = failure(f.selects, size - 1);
    EXPECT_EQ(kind, Kind::manifestTooLarge);
    // Sizes are given in whole megabytes, so this file of a few hundred bytes or less reads as 0
    // MB.
    EXPECT_EQ(text, "This selects file is unusually large (0 MB) and was refused. A triage file should be a few "
                    "kilobytes — the file looks wrong.");

    // The three entries name the same file, yet count as three: the limit applies to listed
    // entries, before duplicates are dropped.
    EXPECT_FALSE(failure(f.selects, size, 3).first);
    EXPECT_EQ(failure(f.selects, size, 2).second,
              "This selects file lists 3 clips, more than Quivane Dorvik will import at once (20000). The file looks "
              "wrong.");

    // Opening brackets and commas count as nodes: one for the outer object, two commas between its
    // members, one for the array, three for the clips and two commas between those, 9 in all.
    const std::size_t tokens = 9;  // {  ,  ,  [  {  ,  {  ,  {
    EXPECT_FALSE(failure(f.selects, size, 3, tokens).first);
    EXPECT_EQ(failure(f.selects, size, 3, tokens - 1).first, Kind::tooManyNodes);

    // Depth 100 passes the nesting screen, and the file then fails for another reason: its top
    // level is an array, not an object.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    f.write(deep);
    EXPECT_EQ(failure(f.selects).first, Kind::notSelectsFile) << "100 levels pass the screen";
}

// A selects file may nest as deep as its screen allows; only deeper ones are refused, by the screen.
TEST(SelloSelectsImporter, NestingUpToOneHundredLevelsIsRead) {
    Folder f;
    f.media("a.mov");
    const struct {
        int depth;
        std::optional<Kind> kind;
    } cases[] = {{32, std::nullopt}, {33, std::nullopt}, {100, std::nullopt}, {101, Kind::tooDeeplyNested}};
    for (const auto& c : cases) {
        // The top-level object is the first level; an unknown member holds the rest.
        const int arrays = c.depth - 1;
        f.write(manifest(R"({"fileName":"a.mov"})", R"(,"extra":)" + std::string(arrays, '[') + std::string(arrays, ']')));
        EXPECT_EQ(failure(f.selects).first, c.kind) << c.depth;
    }
}

TEST(SelloSelectsImporter, ReadsOnlyRegularFiles) {
    Folder f;
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. The
    // import must refuse it without waiting, or the test would hang.
    ASSERT_EQ(::mkfifo((f.dir / "pipe.json").c_str(), 0600), 0);
    const auto [kind, text] = failure(f.dir / "pipe.json");
    EXPECT_EQ(kind, Kind::readFailed);
    EXPECT_TRUE(text.starts_with("Couldn't read pipe.json: ")) << text;

    // The part after the file name is the system's own text for a missing file.
    EXPECT_EQ(failure(f.dir / "absent.json").second, "Couldn't read absent.json: No such file or directory");
}

}  // namespace
}  // namespace dorvik
