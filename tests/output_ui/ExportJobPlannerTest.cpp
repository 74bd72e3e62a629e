/*
 * Checks how the planner turns a project and a settings value into an ordered list of export rows,
 * each with its source, target names, trim range and grade. Small builders make clips, subclips,
 * projects and settings in memory, and a test then changes the one field it is about before
 * calling planJobs. Results are mostly compared as lists of row ids, which show what was picked
 * and in which order, or as lists of proposed names, which show how clashes were settled. The
 * paths are plain text that the planning tests never create; the reopening test alone writes a
 * project file, into a temporary folder.
 */
#include "output_ui/ExportJobPlanner.h"

#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/ExportedState.h"
#include "support/Samples.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvik;
namespace fs = std::filesystem;
using Numbering = ExportNamingOptions::NumberingMode;

namespace {

// The expected destinations further down spell this folder out as text, so a change here has to be
// repeated in them.
const fs::path kOut = "/out/selects";

// A clip is selected unless told otherwise and carries no export date, so with the default
// settings it yields a whole-clip row. Tests that want only a subclip of it exported pass false.
VideoItem clip(const std::string& id, const std::string& fileName, bool selected = true) {
    VideoItem c;
    c.id = id;
    c.fileName = fileName;
    c.sourcePath = "/media/" + fileName;
    c.durationSeconds = 10;
    c.selectedForExport = selected;
    return c;
}

// The creation index is given apart from the id and from the place in the vector, so a test can
// store subclips out of order and see which of these decides. No label is set, which is why a
// numbered name ends in text such as "subclip-1".
Subclip subclip(const std::string& id, int64_t creationIndex, double in, double out, bool selected = true) {
    Subclip s;
    s.id = id;
    s.creationIndex = creationIndex;
    s.inSeconds = in;
    s.outSeconds = out;
    s.selectedForExport = selected;
    return s;
}

// Clips keep the order they are passed in, so a test can hand them over unsorted. The project name
// is "Shoot", but planJobs gets its base name through the naming options, not from this field in
// the numbering test.
Project projectOf(std::vector<VideoItem> clips) {
    Project p;
    p.id = "P";
    p.name = "Shoot";
    p.filePath = "/work/Shoot.qvdorvik";
    p.videos = ClipList(std::move(clips));
    return p;
}

// Everything but the folder and the output mode stays at its default, and the tests lean on those
// defaults: whole clips and subclips are both included, and items exported before are left out.
ExportJobPlanner::Settings settings(OutputMode outputMode = OutputMode::primaryOnly) {
    ExportJobPlanner::Settings s;
    s.outputFolder = kOut;
    s.outputMode = outputMode;
    return s;
}

// A row id reads "whole:" plus the clip id, or "sub:" plus the clip id and the subclip id. One
// list comparison therefore checks selection, kind and order together.
std::vector<std::string> ids(const std::vector<ExportRowJob>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.id);
    return out;
}

std::vector<std::string> names(const std::vector<ExportRowJob>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.proposedName);
    return out;
}

}  // namespace

TEST(ExportJobPlanner, SubclipRangeWidensByHandlesWithinTheClip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in, out, handles, duration, wantIn, wantOut;
    };
    // In the first row 1 - 2 = -1 is raised to 0 and 3 + 2 = 5 is cut to the duration 4. With
    // duration 0 or less the same end stays 5, because a clip of unknown length must not have its
    // range cut to nothing.
    const Case cases[] = {
        {1, 3, 2, 4, 0, 4},       // both ends clamped
        {1, 3, 2, 0, 0, 5},       // unknown duration: no upper limit
        {1, 3, 2, -1, 0, 5},      // a negative duration is no limit either
        {3, 5, 1, 10, 2, 6},      // inside the clip
        {1, 3, 0, 10, 1, 3},      // no handles
        {1, 3, nan, 10, 0, nan},  // the start falls back to 0; the end stays what the arithmetic gives
    };
    for (const Case& c : cases) {
        const auto [in, out] = ExportJobPlanner::subclipRange(c.in, c.out, c.handles, c.duration);
        EXPECT_EQ(in, c.wantIn) << c.in << " " << c.handles << " " << c.duration;
        // NaN is unequal to itself, so EXPECT_EQ would fail even on the right answer; the end
        // needs this separate test.
        if (std::isnan(c.wantOut)) {
            EXPECT_TRUE(std::isnan(out));
        } else {
            EXPECT_EQ(out, c.wantOut) << c.in << " " << c.handles << " " << c.duration;
        }
    }
}

// The custom options are passed in for every preset but come back only for the custom one, which
// proves that their shoot date and base name do not leak into the others. For the numbered preset
// the display name loses spaces and tabs at both ends, and a blank or absent name becomes
// "Project".
TEST(ExportJobPlanner, PresetOptions) {
    ExportNamingOptions custom;
    custom.includeShootDate = true;
    custom.baseName = "Mine";
    // These values are matched to the fields of ExportNamingOptions by position. Several
    // neighbours are plain booleans, so swapping two of those fields in the struct would still
    // compile and change what is expected here.
    const ExportNamingOptions keep{true, std::nullopt, false, true, false, Numbering::off, true, false};
    const auto numbered = [](std::string base) {
        return ExportNamingOptions{false, std::move(base), false, false, false, Numbering::sequential, true, false};
    };
    struct Case {
        NamingPreset preset;
        std::optional<std::string> displayName;
        ExportNamingOptions want;
    };
    const Case cases[] = {
        {NamingPreset::keepOriginal, "Shoot", keep},
        {NamingPreset::projectNameNumber, "Shoot", numbered("Shoot")},
        {NamingPreset::projectNameNumber, " \tShoot Day\t ", numbered("Shoot Day")},
        {NamingPreset::projectNameNumber, "\nShoot\n", numbered("\nShoot\n")},  // line breaks are kept
        {NamingPreset::projectNameNumber, " \t ", numbered("Project")},
        {NamingPreset::projectNameNumber, std::nullopt, numbered("Project")},
        {NamingPreset::custom, "Shoot", custom},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExportJobPlanner::presetOptions(c.preset, custom, c.displayName), c.want)
            << int(c.preset) << " " << c.displayName.value_or("<none>");
    }
}

// The clip is selected and was not exported before, so it would give a row under the plain
// settings. The empty lists thus come from the missing folder and from the two switched-off
// includes, and a missing folder is answered with no rows, not with an error.
TEST(ExportJobPlanner, NothingWithoutFolderOrIncludes) {
    const Project p = projectOf({clip("c1", "A001.MOV")});
    auto noFolder = settings();
    noFolder.outputFolder.reset();
    EXPECT_TRUE(ExportJobPlanner::planJobs(p, noFolder).empty());
    auto nothingIncluded = settings();
    nothingIncluded.includeWholeVideoSelects = false;
    nothingIncluded.includeSubclipSelects = false;
    EXPECT_TRUE(ExportJobPlanner::planJobs(p, nothingIncluded).empty());
}

TEST(ExportJobPlanner, SelectsSortedByClipIdThenWholeClipThenCreationIndex) {
    VideoItem b = clip("b", "B001.MOV");
    b.subclips = {subclip("s2", 2, 1, 2), subclip("s1", 1, 3, 4), subclip("off", 3, 0, 1, false)};
    VideoItem a = clip("a", "A001.MOV", false);  // not selected itself: only its subclip is exported
    a.subclips = {subclip("s9", 9, 0, 1)};
    VideoItem c = clip("c", "C001.MOV");
    // The clips go in as c, b, a and must come out as a, b, c. Within b the subclip with index 1
    // precedes the one with index 2 although it is stored second, and the deselected one with
    // index 3 gives no row.
    const Project p = projectOf({c, b, a});

    auto all = settings();
    EXPECT_EQ(ids(ExportJobPlanner::planJobs(p, all)),
              (std::vector<std::string>{"sub:a:s9", "whole:b", "sub:b:s1", "sub:b:s2", "whole:c"}));
    auto wholeOnly = all;
    wholeOnly.includeSubclipSelects = false;
    EXPECT_EQ(ids(ExportJobPlanner::planJobs(p, wholeOnly)), (std::vector<std::string>{"whole:b", "whole:c"}));
    auto subsOnly = all;
    subsOnly.includeWholeVideoSelects = false;
    EXPECT_EQ(ids(ExportJobPlanner::planJobs(p, subsOnly)),
              (std::vector<std::string>{"sub:a:s9", "sub:b:s1", "sub:b:s2"}));
}

TEST(ExportJobPlanner, ExportNewOnlyLeavesOutItemsExportedBefore) {
    VideoItem a = clip("a", "A001.MOV");
    // A default-constructed date is enough: having a date at all marks the item as exported,
    // whatever its value.
    a.exportedAt = Date{};
    a.subclips = {subclip("s1", 1, 0, 1), subclip("s2", 2, 1, 2)};
    a.subclips[1].exportedAt = Date{};
    const Project p = projectOf({a});
    // The clip's own date does not cover its subclips. The first subclip has none and is still
    // planned, while the clip and the second subclip drop out.
    EXPECT_EQ(ids(ExportJobPlanner::planJobs(p, settings())), (std::vector<std::string>{"sub:a:s1"}));
    auto again = settings();
    again.exportNewOnly = false;
    EXPECT_EQ(ids(ExportJobPlanner::planJobs(p, again)),
              (std::vector<std::string>{"whole:a", "sub:a:s1", "sub:a:s2"}));
}

// An item exported by a version that recorded no state with its export counts as exported as it is, as before; one
// with a recorded state counts only while that state is still its own.
TEST(ExportJobPlanner, ExportNewOnlyComparesTheStateRecordedWithTheExport) {
    VideoItem a = clip("a", "A001.MOV");
    a.subclips = {subclip("s1", 1, 2, 5), subclip("s2", 2, 6, 7), subclip("s3", 3, 8, 9)};
    a.exportedAt = Date{};
    // The clip's recorded state does not cover its subclips' ranges: further down a longer subclip
    // brings back that subclip's row but not the row of the whole clip.
    a.exportedStateHash = exported_state::ofClip(a);
    for (Subclip& sub : a.subclips) sub.exportedAt = Date{};
    // The clip is passed along because a subclip's state includes settings it takes from its clip.
    // That is why the changed rotation below brings back the subclip rows too.
    a.subclips[0].exportedStateHash = exported_state::ofSubclip(a, a.subclips[0]);
    a.subclips[1].exportedStateHash = exported_state::ofSubclip(a, a.subclips[1]);
    EXPECT_TRUE(ExportJobPlanner::planJobs(projectOf({a}), settings()).empty());

    VideoItem longer = a;
    longer.subclips[0].outSeconds = 9;  // 2–5 s became 2–9 s
    longer.subclips[2].outSeconds = 9.5;  // no state recorded: counts as exported as it is
    EXPECT_EQ(ids(ExportJobPlanner::planJobs(projectOf({longer}), settings())), (std::vector<std::string>{"sub:a:s1"}));
    VideoItem turned = a;
    // The third subclip also follows the new rotation, but with no recorded state there is nothing
    // to compare, so it stays out of the expected list.
    turned.manualRotationDegrees = 0;  // an override of 0 is a rotation setting of its own
    EXPECT_EQ(ids(ExportJobPlanner::planJobs(projectOf({turned}), settings())),
              (std::vector<std::string>{"whole:a", "sub:a:s1", "sub:a:s2"}));
    VideoItem neutral = a;
    neutral.colorAdjustment = ColorAdjustment::defaultGrade();  // a grade that changes nothing writes nothing new
    EXPECT_TRUE(ExportJobPlanner::planJobs(projectOf({neutral}), settings()).empty());
}

// The state recorded with an export is the one the reopened project still has: values that the project file's
// reader brings back one unit in the last place apart (a frame time, a grade value picked off a curve) are the
// same range and grade.
TEST(ExportJobPlanner, ExportNewOnlyKeepsAnExportedItemOutAfterTheProjectIsReopened) {
    test::TempDir dir;
    Project project = test::smallProject();
    VideoItem a = test::smallClip("c0", 1);
    a.selectedForExport = true;
    a.durationSeconds = 10;
    a.colorAdjustment = ColorAdjustment::defaultGrade();
    a.colorAdjustment->enabled = true;
    a.colorAdjustment->exposure = 1.7379118170389019;
    // This reference points into the clip's vector, so no subclip may be added to the clip while
    // it is in use.
    Subclip& s = a.subclips[0];
    s.selectedForExport = true;
    s.inSeconds = 1.7379118170389019;
    s.outSeconds = 4.2;
    a.exportedAt = s.exportedAt = test::sampleDate();
    // Both states have to be taken after the range and the grade are set, and before the clip is
    // copied into the project. Taken earlier, they would describe other values and the items would
    // count as changed.
    a.exportedStateHash = exported_state::ofClip(a);
    s.exportedStateHash = exported_state::ofSubclip(a, s);
    project.videos = ClipList({a});
    // Checked before saving, so that a row showing up after the reload can only come from writing
    // and reading the file.
    ASSERT_TRUE(ExportJobPlanner::planJobs(project, settings()).empty());

    const fs::path file = dir / "shoot.qvdorvik";
    ProjectFile::save(project, file, false);
    EXPECT_TRUE(ExportJobPlanner::planJobs(ProjectFile::load(file), settings()).empty());
}

TEST(ExportJobPlanner, RowFields) {
    VideoItem a = clip("a", "A001.MOV");
    a.durationSeconds = 4;
    a.colorAdjustment = ColorAdjustment{};
    a.colorAdjustment->exposure = 0.5;
    a.sidecarPath = "/media/A001M01.XML";
    a.subclips = {subclip("s1", 1, 1, 3)};
    a.subclips[0].label = "Wave";
    const Project p = projectOf({a});
    auto s = settings();
    // Two seconds of handles on the range 1–3 of a 4 second clip reach past both ends, so the
    // subclip row below must show 0 and 4.
    s.subclipHandleSeconds = 2;
    const auto rows = ExportJobPlanner::planJobs(p, s);
    // This has to stop the test on failure, since both rows are then taken by index.
    ASSERT_EQ(rows.size(), 2u);

    const ExportRowJob& whole = rows[0];
    EXPECT_EQ(whole.kind, ExportRowKind::wholeClip);
    EXPECT_EQ(whole.sourcePath, "/media/A001.MOV");
    EXPECT_EQ(whole.destinationPath, "/out/selects/A001.MOV");
    // A whole clip carries no range at all, which differs from a range of 0 to its full length.
    EXPECT_FALSE(whole.inSeconds);
    EXPECT_FALSE(whole.outSeconds);
    EXPECT_EQ(whole.sidecarSource, "/media/A001M01.XML");
    // The sidecar takes the stem of the exported clip and keeps its own extension: A001M01.XML
    // next to A001.MOV becomes A001.XML.
    EXPECT_EQ(whole.sidecarDestination, "/out/selects/A001.XML");
    EXPECT_EQ(whole.parentVideoId, "a");
    EXPECT_FALSE(whole.subclipId);
    EXPECT_FALSE(whole.hdDestinationPath);
    EXPECT_EQ(whole.originalFilename, "A001.MOV");
    EXPECT_EQ(whole.colorAdjustment, a.colorAdjustment);

    const ExportRowJob& sub = rows[1];
    EXPECT_EQ(sub.kind, ExportRowKind::subclip);
    EXPECT_EQ(sub.proposedName, "A001_Wave.MOV");
    EXPECT_EQ(sub.destinationPath, "/out/selects/A001_Wave.MOV");
    EXPECT_EQ(sub.inSeconds, 0.0);
    EXPECT_EQ(sub.outSeconds, 4.0);
    EXPECT_FALSE(sub.sidecarSource);  // sidecars go with whole clips only
    EXPECT_FALSE(sub.sidecarDestination);
    EXPECT_EQ(sub.subclipId, "s1");
    EXPECT_EQ(sub.colorAdjustment, a.colorAdjustment);  // a subclip carries its clip's grade
}

TEST(ExportJobPlanner, NamesAndHdPaths) {
    // Both expected lists run in row order, one entry per row. An HD path is present only when a
    // second file is written beside the primary; in HD-only mode the mp4 is the primary itself, so
    // the entry is empty.
    struct Case {
        const char* what;
        std::vector<VideoItem> clips;
        OutputMode outputMode;
        ExportBatch::Mode mode;
        std::vector<std::string> names;
        std::vector<std::optional<std::string>> hd;
    };
    const auto none = std::optional<std::string>();
    // In the first case clip a is named before clip b and gets the plain name; A001.MOV differs
    // from a001.mov only in letter case, so it gets " (2)". In the third case the primaries could
    // coexist, but both HD copies would be A001.mp4, so the second row's number goes into its
    // primary name as well and the pair keeps one stem.
    const Case cases[] = {
        {"equal names by clip id", {clip("b", "A001.MOV"), clip("a", "a001.mov")}, OutputMode::primaryOnly,
         ExportBatch::Mode::fastCopy, {"a001.mov", "A001 (2).MOV"}, {none, none}},
        {"stems may repeat without HD", {clip("a", "A001.MOV"), clip("b", "A001.MXF")}, OutputMode::primaryOnly,
         ExportBatch::Mode::fastCopy, {"A001.MOV", "A001.MXF"}, {none, none}},
        {"HD copies need their own stems", {clip("a", "A001.MOV"), clip("b", "A001.MXF")}, OutputMode::primaryAndHd,
         ExportBatch::Mode::fastCopy, {"A001.MOV", "A001 (2).MXF"},
         {"/out/selects/HD/A001.mp4", "/out/selects/HD/A001 (2).mp4"}},
        {"HD only writes mp4", {clip("a", "A001.MOV"), clip("b", "A001.MXF")}, OutputMode::hdOnly,
         ExportBatch::Mode::fastCopy, {"A001.mp4", "A001 (2).mp4"}, {none, none}},
        {"re-encodes write mp4", {clip("a", "A001.MOV")}, OutputMode::primaryOnly,
         ExportBatch::Mode::accurateTranscode, {"A001.mp4"}, {none}},
    };
    for (const Case& c : cases) {
        auto s = settings(c.outputMode);
        s.mode = c.mode;
        const auto rows = ExportJobPlanner::planJobs(projectOf(c.clips), s);
        EXPECT_EQ(names(rows), c.names) << c.what;
        std::vector<std::optional<std::string>> hd;
        for (const auto& r : rows) hd.push_back(r.hdDestinationPath);
        EXPECT_EQ(hd, c.hd) << c.what;
    }
}

// Subclips use up numbers from the same sequence as whole clips. Clip a and its two subclips take
// 001 to 003 in creation order, so clip b gets 004 although it was passed in first.
TEST(ExportJobPlanner, SequentialNumbersCountEveryRowInExportOrder) {
    VideoItem a = clip("a", "A001.MOV");
    a.subclips = {subclip("s2", 2, 0, 1), subclip("s1", 1, 1, 2)};
    const Project p = projectOf({clip("b", "B001.MOV"), a});
    auto s = settings();
    s.naming = ExportJobPlanner::presetOptions(NamingPreset::projectNameNumber, {}, "Trip");
    EXPECT_EQ(names(ExportJobPlanner::planJobs(p, s)),
              (std::vector<std::string>{"Trip_001.MOV", "Trip_002_subclip-1.MOV", "Trip_003_subclip-2.MOV",
                                        "Trip_004.MOV"}));
}

TEST(ExportJobPlanner, WholeClipsSharingAStemNeverShareASidecarTarget) {
    VideoItem mov = clip("a", "A001.MOV");
    mov.sidecarPath = "/media/A001.XML";
    VideoItem mxf = clip("b", "A001.MXF");
    mxf.sidecarPath = "/media/A001M01.XML";
    VideoItem plain = clip("c", "A001.MP4");  // no sidecar: its stem may repeat
    const auto rows = ExportJobPlanner::planJobs(projectOf({mov, mxf, plain}), settings());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(names(rows), (std::vector<std::string>{"A001.MOV", "A001 (2).MXF", "A001.MP4"}));
    EXPECT_EQ(rows[0].sidecarDestination, "/out/selects/A001.XML");
    EXPECT_EQ(rows[1].sidecarDestination, "/out/selects/A001 (2).XML");
    EXPECT_FALSE(rows[2].sidecarDestination);
}

// Primary names and sidecar names are claimed in one shared pool. The first row claims both
// A001.MOV and A001.XML, so the second clip cannot have its own name and becomes A001 (2).XML.
TEST(ExportJobPlanner, ASidecarTargetIsNotTakenByALaterPrimaryFile) {
    VideoItem mov = clip("a", "A001.MOV");
    mov.sidecarPath = "/media/A001.XML";
    const VideoItem xml = clip("b", "A001.XML");  // a clip file whose name the sidecar already claims
    const auto rows = ExportJobPlanner::planJobs(projectOf({mov, xml}), settings());
    EXPECT_EQ(names(rows), (std::vector<std::string>{"A001.MOV", "A001 (2).XML"}));
}

// Names already in the output folder or its HD folder are never planned: a row moves on to the first number whose
// primary file, sidecar and HD copy are all free. Names compare without letter case, as the planner's own do.
TEST(ExportJobPlanner, NamesAlreadyInTheFoldersAreNeverTaken) {
    // The existing names come as two groups, the output folder first and its HD folder second.
    struct Case {
        const char* what;
        OutputMode outputMode;
        ExportJobPlanner::ExistingNames existing;
        std::vector<std::string> names;
    };
    // The second clip is the control. It has no sidecar, so b001.xml does not hold it back, and
    // b001.mov in the HD folder does not either, as its HD copy would be B001.mp4. In the first
    // case "b001 (2).mov" is taken, but the plain name is free and no number is needed.
    const Case cases[] = {
        {"the primary's name", OutputMode::primaryOnly, {{"a001.mov", "b001 (2).mov"}, {}},
         {"A001 (2).MOV", "B001.MOV"}},
        {"a file the sidecar would take", OutputMode::primaryOnly, {{"a001.xml", "b001.xml"}, {}},
         {"A001 (2).MOV", "B001.MOV"}},
        {"a sidecar name with another extension is free", OutputMode::primaryOnly, {{"a001.json"}, {}},
         {"A001.MOV", "B001.MOV"}},
        {"an HD copy's name", OutputMode::primaryAndHd, {{}, {"a001.mp4", "b001.mov"}},
         {"A001 (2).MOV", "B001.MOV"}},
        {"HD names are nothing without HD copies", OutputMode::primaryOnly, {{}, {"a001.mp4"}},
         {"A001.MOV", "B001.MOV"}},
    };
    VideoItem a = clip("a", "A001.MOV");
    // Without this sidecar, a001.xml in the folder would not stand in the way of the first clip.
    a.sidecarPath = "/media/A001M01.XML";
    const Project p = projectOf({a, clip("b", "B001.MOV")});
    for (const Case& c : cases) {
        const auto rows = ExportJobPlanner::planJobs(p, settings(c.outputMode), c.existing);
        EXPECT_EQ(names(rows), c.names) << c.what;
    }
}
