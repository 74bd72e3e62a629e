/*
 * Pins the wording and enabled states that the import preview derives from its rows, without a
 * scan or a view. Rows made by one helper are tallied into a ResultsCounts, and the summary, the
 * begin button and the bulk boxes are read from that single value. Badges, names and opacity are
 * asked of one row that is changed step by step, so the order of those checks matters. Source
 * symbols are checked against a real temporary folder.
 */
#include "import_ui/ImportPreviewTexts.h"

#include "support/TempFiles.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace import_stage;

// The proposed name starts out equal to the file name in the path, so tests of a changed name must
// overwrite it themselves.
ImportPreviewRow row(CollisionStatus status, bool included, bool speech = false, bool autoOn = false) {
    ImportPreviewRow r;
    r.id = "R";
    r.source.path = "/footage/A001.mov";
    r.proposedName = "A001.mov";
    r.status = status;
    r.included = included;
    r.hasSpeech = speech;
    r.autoTranscribeOnImport = autoOn;
    return r;
}

TEST(ImportPreviewTexts, CountsAndTheirTexts) {
    using S = CollisionStatus;
    struct Case {
        const char* name;
        std::size_t found;
        std::vector<ImportPreviewRow> rows;
        const char* summary;
        const char* included;
        // The bulk flags look at different rows. In the last case the included rows are one with
        // speech and auto and one without speech: bulkSpeech is false because the second lacks
        // speech, while bulkAuto is true because it asks only the included rows that have speech.
        bool anySpeech, bulkSpeech, bulkAuto, begin;
    };
    const Case cases[] = {
        {"nothing found", 0, {}, "Found 0 videos.", "0 of 0 included", false, false, false, false},
        {"one video", 1, {row(S::ok, true)}, "Found 1 video.", "1 of 1 included", false, false, false, true},
        {"already imported", 3, {row(S::alreadyImported, false), row(S::renamed, true), row(S::ok, false)},
         "Found 3 videos \u00B7 1 already imported.", "1 of 3 included", false, false, false, true},
        {"all already imported", 2, {row(S::alreadyImported, false, true), row(S::alreadyImported, false)},
         "Found 2 videos \u00B7 2 already imported.", "0 of 2 included", false, false, false, false},
        // Speech on a row that is left out counts for neither bulk box.
        {"speech on every included row", 3,
         {row(S::ok, true, true), row(S::ok, true, true, true), row(S::ok, false)}, "Found 3 videos.",
         "2 of 3 included", true, true, false, true},
        {"auto on every included speech row", 3,
         {row(S::ok, true, true, true), row(S::ok, true), row(S::ok, false, true)}, "Found 3 videos.",
         "2 of 3 included", true, false, true, true},
    };
    for (const Case& c : cases) {
        const ResultsCounts counts = ResultsCounts::of(c.found, c.rows);
        EXPECT_EQ(summaryLine(counts), c.summary) << c.name;
        EXPECT_EQ(includedCountText(counts), c.included) << c.name;
        EXPECT_EQ(counts.anyIncludedSpeech, c.anySpeech) << c.name;
        EXPECT_EQ(counts.bulkSpeech, c.bulkSpeech) << c.name;
        EXPECT_EQ(counts.bulkAutoTranscribe, c.bulkAuto) << c.name;
        EXPECT_EQ(beginImportEnabled(counts), c.begin) << c.name;
        EXPECT_EQ(bulkAutoTranscribeToolTip(counts),
                  c.anySpeech ? "Enqueue a transcription job for each clip marked Contains speech as soon as the "
                                "import has fully committed."
                              : "Mark at least one clip Contains speech first.")
            << c.name;
    }
}

TEST(ImportPreviewTexts, RowBadgesNamesAndSwitches) {
    EXPECT_EQ(collisionBadge(CollisionStatus::ok), std::nullopt);
    EXPECT_EQ(collisionBadge(CollisionStatus::renamed), "renamed");
    EXPECT_EQ(collisionBadge(CollisionStatus::alreadyImported), "already imported");

    ImportPreviewRow r = row(CollisionStatus::renamed, true);
    EXPECT_EQ(sourceFileName(r), "A001.mov");
    // The status says renamed, yet nothing is shown: the comparison of the two names decides, not
    // the status.
    EXPECT_EQ(shownProposedName(r), std::nullopt);
    r.proposedName = "A001-2.mov";
    EXPECT_EQ(shownProposedName(r), "A001-2.mov");
    r.proposedName = "a001.mov";  // the comparison is exact
    EXPECT_EQ(shownProposedName(r), "a001.mov");

    EXPECT_TRUE(includeEnabled(r));
    EXPECT_EQ(rowOpacity(r), 1.0);
    // Only the status changes here; included stays true. Dimming and the locked box therefore
    // follow from the status alone.
    r.status = CollisionStatus::alreadyImported;
    EXPECT_FALSE(includeEnabled(r));
    EXPECT_EQ(rowOpacity(r), 0.5);
    r.status = CollisionStatus::notImportable;
    EXPECT_FALSE(includeEnabled(r));
    EXPECT_EQ(rowOpacity(r), 0.5);

    // Both names show their control characters escaped; an unchanged name is still recognised as such.
    r.source.path = "/card/NEW\nLINE.MP4";
    r.proposedName = "NEW\nLINE.MP4";
    // The escape is expected as visible text, a backslash followed by u000A, so the name stays on
    // one line.
    EXPECT_EQ(sourceFileName(r), "NEW\\u000ALINE.MP4");
    EXPECT_EQ(shownProposedName(r), std::nullopt);
    r.proposedName = "NEW\nLINE (2).MP4";
    EXPECT_EQ(shownProposedName(r), "NEW\\u000ALINE (2).MP4");

    EXPECT_EQ(rowAutoTranscribeToolTip(r), "Check Contains speech first.");
    r.hasSpeech = true;
    EXPECT_EQ(rowAutoTranscribeToolTip(r), "Auto-transcribe this clip when the import commits.");
}

TEST(ImportPreviewTexts, SourceSymbolAsksTheFileSystemEachTime) {
    test::TempDir dir;
    const auto folder = dir / "Card";
    std::filesystem::create_directories(folder);
    test::writeFile(dir / "clip.mov", "x");
    EXPECT_STREQ(sourceSymbol(folder), "folder");
    EXPECT_STREQ(sourceSymbol(dir / "clip.mov"), "doc");
    EXPECT_STREQ(sourceSymbol(dir / "missing"), "doc");
    // The same path answered "folder" a moment ago, so a remembered answer would fail the next
    // check. The folder is still empty, which remove needs.
    std::filesystem::remove(folder);
    EXPECT_STREQ(sourceSymbol(folder), "doc");
    EXPECT_FALSE(scanEnabled({}));
    // The folder is gone by now: a listed source is enough to enable the scan, whether or not it
    // exists.
    EXPECT_TRUE(scanEnabled({folder}));
}

}  // namespace
}  // namespace dorvik
