/*
 * Runs single rows of a handoff, whole clips and subclips, against small real media files made in
 * temporary folders, and checks what each row leaves behind. A RowRig stands in for the run: it
 * builds the run's state by hand, with the folders already open and the makers of grades and
 * filmstrips replaced by its own. A test sets the plan, the clip or the services first, then calls
 * whole() or sub(), which await one row and advance the run's counters. What the row did is then
 * read from the state's succeeded, failed and packageClips lists, from the files on disk and from
 * the recorded progress reports. A refused or cancelled row shows up in failed and adds nothing to
 * packageClips, while trouble with an HD copy or a filmstrip leaves the row succeeded.
 */
#include "handoff/HandoffRows.h"
#include "platform/base/NumberFormat.h"

#include "model/ContentHasher.h"
#include "model/ExportedState.h"
#include "platform/base/StandardPath.h"
#include "platform/media/MediaAsset.h"
#include "support/Await.h"
#include "support/CardFixtures.h"
#include "support/Fixtures.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <numeric>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using Phase = HandoffProgress::Phase;

namespace {

// The id that clip() and subclipOf() use by default. Cache files are named by it, for example
// thumbnails/<id>.jpg, so the tests can spell out the paths they expect.
constexpr const char* kClipId = "00000000-0000-4000-8000-000000000001";

// The temperature does not show in the pixels here, because the rig's makeGrade ignores its
// argument. It gives a record a grade that can be compared after the row has run.
ColorAdjustment warm() {
    ColorAdjustment grade;
    grade.enabled = true;
    grade.temperature = 0.5;
    return grade;
}

// The mean brightness (0…255) of a file's first picture.
double meanLuma(const fs::path& file) {
    // The decoded picture is written beside the measured file, as .luma-A001.mp4 for A001.mp4, and
    // is removed again so that it does not turn up in later checks of the folder's contents.
    const auto raw = file.parent_path() / (".luma-" + file.filename().string());
    // The name keeps the measured file's extension, so the raw output format has to be given
    // explicitly. Gray has one byte per pixel, which makes the mean of the bytes the mean of the
    // picture.
    generateMedia(raw, {"-i", QString::fromStdString(file.string()), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                        "gray"});
    const std::string bytes = readFile(raw);
    fs::remove(raw);
    // The cast matters where char is signed: a white byte 0xFF would otherwise add -1 to the sum
    // instead of 255. An output without bytes gives -1, which no real mean can be, and avoids
    // dividing by zero.
    return bytes.empty() ? -1 : std::accumulate(bytes.begin(), bytes.end(), 0.0,
                                                [](double sum, char c) { return sum + uint8_t(c); }) /
                                    double(bytes.size());
}

// Reads the duration from the file itself, so it can be held against the duration that a record or
// a range claims.
double durationOf(const fs::path& file) { return MediaAsset::open(file).duration().seconds(); }

// A camera card with 1 s clips (64×36, H.264 with an AAC tone), the source project's cache, and a package
// whose skeleton the run would have made, with the run's state over it. The grade filter paints pictures
// white, so a baked grade shows in the pixels; the filmstrip maker records its calls and writes one frame.
struct RowRig {
    // Members are initialized in the order they are declared, so the two folders must come before
    // the paths derived from them, and work before sourceCache.
    TempDir cardDir;
    TempDir workDir;
    fs::path card = paths::standardized(cardDir.path());
    fs::path work = paths::standardized(workDir.path());
    fs::path sourceCache = work / "project" / ".qvdorvik-cache";
    // The state keeps a pointer to this member, and the progress and filmstrip lambdas capture the
    // rig, so a rig must stay where it was built: a copy or a move would leave them pointing at
    // the old one.
    HandoffServices services;
    HandoffRunState state;
    // Holds the progress reports in the order they arrive, over the rows a rig runs. Tests that
    // read its front or back therefore rely on having run a single row.
    std::vector<HandoffProgress> reports;
    std::vector<std::pair<fs::path, std::string>> filmstripCalls;

    // The output mode is needed here and not just in the plan, because it also decides whether the
    // HD folder is made and opened. Changing state.plan.outputMode afterwards would leave state.hd
    // unopened.
    explicit RowRig(ExportBatch::Mode mode = ExportBatch::Mode::fastCopy,
                    HandoffOutputMode outputMode = HandoffOutputMode::primaryOnly) {
        services.makeGrade = [](const ColorAdjustment&) -> FrameFilter {
            return [](VideoFrame& frame) {
                // A pixel takes 4 bytes in rgba8 and 8 in the other case. The fill goes row by
                // row, since bytesPerLine may be larger than the picture's own bytes: 64 rgba8
                // pixels fill 256 bytes, and any padding after them is left alone.
                const int pixelBytes = frame.format == VideoFrame::Format::rgba8 ? 4 : 8;
                for (int y = 0; y < frame.height; ++y)
                    std::fill_n(frame.data + y * frame.bytesPerLine, frame.width * pixelBytes, uint8_t(0xFF));
            };
        };
        services.generateFilmstrip = [this](fs::path source, std::string id, fs::path cacheRoot,
                                            StopFlagPtr) -> QCoro::Task<std::vector<fs::path>> {
            // The call is recorded before the frame is written, so a test can check which file and
            // which id the row passed. The frame holds plain text and is no picture, so a test
            // that measures brightness has to install its own maker.
            filmstripCalls.emplace_back(source, id);
            const fs::path frame = cacheRoot / id / "filmstrip" / "frame-00.jpg";
            writeFile(frame, "jpeg");
            co_return std::vector<fs::path>{frame};
        };
        // The clock stands still, so the times a row stamps on a clip can be compared for equality
        // with another call of now().
        services.now = [] { return Date(std::chrono::seconds(1'700'000'000)); };
        state.plan.destinationFolder = work / "Out";
        state.plan.projectName = "Trip";
        state.plan.sourceCacheRoot = sourceCache;
        state.plan.mode = mode;
        state.plan.outputMode = outputMode;
        state.packageFolder = work / "Out" / "Trip";
        state.mediaFolder = state.packageFolder / "media";
        state.hdFolder = state.mediaFolder / "HD";
        state.cacheFolder = state.packageFolder / ".qvdorvik-cache";
        fs::create_directories(state.cacheFolder / "thumbnails");
        // The HD folder lies below the media folder, so creating it creates both. Without HD
        // output the media folder alone is made.
        fs::create_directories(outputMode == HandoffOutputMode::primaryAndHd ? state.hdFolder : state.mediaFolder);
        // Each folder is opened through the one above it, so the folders must exist on disk before
        // this point. state.hd keeps its default value when the plan asks for no HD copies.
        state.package = OpenFolder::openFollowingLinks(state.packageFolder);
        state.media = state.package.openBelowNoLinks("media");
        if (outputMode == HandoffOutputMode::primaryAndHd) state.hd = state.media.openBelowNoLinks("HD");
        state.token = std::make_shared<CancelToken>();
        // The card is the one approved source folder, written in the same standardized form that
        // clip() uses for its source paths. A test that wants a refusal replaces this list.
        state.approvedRoots = {card.string()};
        state.progress = [this](const HandoffProgress& p) { reports.push_back(p); };
        state.services = &services;
        // A number to recognize in the reports, where it appears as the total. It is unrelated to
        // how many rows a test runs.
        state.total = 9;
    }

    // Gives the record an import would have made for a file on the card, making the file first if
    // it is not there. The duration and the picture size are written as constants and not probed,
    // so a test with other media has to correct them.
    HandoffClip clip(const std::string& fileName, const std::string& id = kClipId) {
        const fs::path file = card / fileName;
        // A file already on the card is kept, which lets a test place its own media under this
        // name first and then ask for a record of it.
        if (!fs::exists(file)) {
            // The media is made under a fixed .mp4 name and then renamed, so the same content can
            // stand under names such as A001.MOV or A.mov.
            const fs::path made = makeRateClip(cardDir, ".fixture.mp4", "25", 1.0, 25, false, "64x36");
            fs::rename(made, file);
        }
        HandoffClip c;
        c.video.id = id;
        c.video.sourcePath = file.string();
        c.video.fileName = fileName;
        c.video.parentFolder = card.string();
        c.video.durationSeconds = 1.0;
        c.video.width = 64;
        c.video.height = 36;
        // The size is that of the file at this moment. If a test rewrites the file afterwards, the
        // record is out of date, which is how a clip changed since its import is set up.
        c.video.fileSizeBytes = int64_t(fs::file_size(file));
        // A rating and a tag that differ from an empty record show whether the review travels into
        // the package. The rating is also what a subclip's own rating has to override.
        c.video.rating = 2;
        c.video.tags = {"keep"};
        c.isWholeClipSelected = true;
        return c;
    }

    // One row as the run starts it: numbered, then counted, with the byte reports that hop threads delivered.
    void whole(const HandoffClip& c) {
        // The sequence number goes up before the row and the row index after it, so the first row
        // runs as number 1 with index 0. The reports made during the row carry the index from
        // before it.
        ++state.sequenceNumber;
        await(HandoffRows::copyWholeClipRow(state, c));
        ++state.rowIndex;
        QCoreApplication::processEvents();
    }
    // Takes the same steps as whole(), so that rows of both kinds could follow one another in one
    // rig with their numbering intact.
    void sub(const HandoffClip& c, const Subclip& s) {
        ++state.sequenceNumber;
        await(HandoffRows::extractSubclipRow(state, c, s));
        ++state.rowIndex;
        QCoreApplication::processEvents();
    }

    // Leaves out the reports of copying and extracting, whose number a test cannot count on. What
    // remains is the fixed sequence of steps, which can be compared as a whole list.
    std::vector<std::pair<Phase, double>> phases() const {
        std::vector<std::pair<Phase, double>> out;
        for (const auto& r : reports)
            if (r.phase != Phase::copyingMedia && r.phase != Phase::extractingSubclip) out.emplace_back(r.phase, r.rowProgress);
        return out;
    }
};

// The subclip belongs to the clip that clip() makes by default, under an id of its own. Without a
// label the creation index names it: index 4 appears as subclip-4 in the file name.
Subclip subclipOf(double in, double out, std::optional<std::string> label = std::nullopt, int64_t index = 4) {
    Subclip s;
    s.id = "00000000-0000-4000-8000-0000000000AA";
    s.sourceVideoId = kClipId;
    s.label = std::move(label);
    s.inSeconds = in;
    s.outSeconds = out;
    s.creationIndex = index;
    return s;
}

}  // namespace

TEST(WholeClipRow, FastCopyIsAByteCopyRepointedWithItsCarryOverAndReports) {
    RowRig rig;
    HandoffClip c = rig.clip("C0001.MP4");
    // The camera's sidecar has a suffix that the clip lacks. In the package it takes the stem of
    // the delivered clip, so C0001M01.XML becomes C0001.XML beside C0001.MP4.
    writeFile(rig.card / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    c.video.sidecarPath = (rig.card / "C0001M01.XML").string();
    // Neither of these paths leads to a file this test has written. The thumbnail must be found by
    // the clip's id in the source cache, and the package's record must be rewritten instead of
    // repeating the old paths.
    c.video.thumbnailPath = "thumbnails/old.jpg";
    c.video.filmstripPath = "somewhere";
    c.video.colorAdjustment = warm();
    writeFile(rig.sourceCache / "thumbnails" / (std::string(kClipId) + ".jpg"), "thumb");
    rig.state.plan.naming.keepOriginalForWholeVideos = true;
    rig.state.plan.bakeColorIntoOutput = true;  // never applies to a byte copy
    // A start other than zero makes the index visible in the reports: those made during the row
    // show 2, and the final one shows 3.
    rig.state.rowIndex = 2;
    rig.whole(c);

    const fs::path d = rig.state.mediaFolder / "C0001.MP4";
    // The streamed text is evaluated only when the check fails, so failed[0] is not read while the
    // list is empty. The same pattern serves the checks further down.
    ASSERT_TRUE(rig.state.failed.empty()) << rig.state.failed[0].error;
    EXPECT_EQ(rig.state.succeeded, (std::vector<HandoffRowOutcome>{{kClipId, d.string(), std::nullopt}}));
    EXPECT_EQ(readFile(d), readFile(c.video.sourcePath));
    EXPECT_EQ(readFile(rig.state.mediaFolder / "C0001.XML"), R"(<Clip name="C0001"/>)");
    EXPECT_EQ(readFile(rig.state.cacheFolder / "thumbnails" / (std::string(kClipId) + ".jpg")), "thumb");
    // The copy must leave no temporary file beside the finished one.
    EXPECT_TRUE(namesStartingWith(rig.state.mediaFolder, ".tmp").empty());

    ASSERT_EQ(rig.state.packageClips.size(), 1u);
    // Starts from the whole source record and changes just the fields that delivery rewrites. Any
    // other field, the grade included, must therefore arrive unchanged, and a field the row alters
    // by mistake breaks the comparison below.
    VideoItem expected = c.video;
    expected.sourcePath = d.string();
    expected.sourceImportMode = SourceImportMode::copied;
    // The package remembers the source by its file name alone, without the card's folder.
    expected.originalSourcePath = "C0001.MP4";
    expected.parentFolder = "media";
    expected.thumbnailPath = "thumbnails/" + std::string(kClipId) + ".jpg";
    expected.filmstripPath = std::nullopt;
    expected.sidecarPath = (rig.state.mediaFolder / "C0001.XML").string();
    // A clip without a fingerprint gets the one of the bytes copied, so that a copy of the package knows its file.
    ASSERT_FALSE(c.video.contentHash);
    expected.contentHash = ContentHasher::quickFingerprint(d);
    EXPECT_EQ(rig.state.packageClips[0], expected);

    const uint64_t size = uint64_t(*c.video.fileSizeBytes);
    ASSERT_GE(rig.reports.size(), 4u);
    // The first report comes before any byte is copied and already carries the total, taken from
    // the size in the clip's record.
    EXPECT_EQ(rig.reports.front(), (HandoffProgress{2, 9, "C0001.MP4", Phase::copyingMedia, 0, size, 0.0}));
    // Searched from the back, because the reports of later steps follow the copy. The last copy
    // report has to reach the full size, while its row progress stays at 0.0: a byte copy shows
    // its progress in bytes.
    const auto last = std::find_if(rig.reports.rbegin(), rig.reports.rend(), [](const HandoffProgress& p) {
        return p.phase == Phase::copyingMedia;
    });
    EXPECT_EQ(*last, (HandoffProgress{2, 9, "C0001.MP4", Phase::copyingMedia, size, size, 0.0}));
    // The step at 0.7 is reported under copyingHD even though this plan asks for no HD copy. A row
    // that does make one adds a further report at 0.8.
    EXPECT_EQ(rig.phases(), (std::vector<std::pair<Phase, double>>{{Phase::copyingHD, 0.7}, {Phase::done, 1.0}}));
    // The final report counts the row itself as finished: 2 rows before it and this one make 3,
    // although whole() raises rowIndex only after the row has returned.
    EXPECT_EQ(rig.reports.back(), (HandoffProgress{3, 9, "C0001.MP4", Phase::done, 0, 0, 1.0}));
}

// A transcript the sender's screen shows, found by the clip's id, is in the package also when the clip no longer
// records it (an undo took the record back and left the sidecar), copied or re-encoded.
TEST(WholeClipRow, ATranscriptTheScreenShowsIsInThePackage) {
    for (const ExportBatch::Mode mode : {ExportBatch::Mode::fastCopy, ExportBatch::Mode::accurateTranscode}) {
        SCOPED_TRACE(int(mode));
        RowRig rig(mode);
        HandoffClip c = rig.clip("C0001.MP4");
        // With no transcript path in the record, the clip's id is the one thing left that can lead
        // the row to the sidecar in the source cache.
        ASSERT_FALSE(c.video.transcriptPath);
        const std::string sidecar = std::string(R"({"videoId":")") + kClipId + R"(","segments":[]})";
        writeFile(rig.sourceCache / "transcripts" / (std::string(kClipId) + ".json"), sidecar);
        rig.whole(c);
        ASSERT_TRUE(rig.state.failed.empty()) << rig.state.failed[0].error;
        EXPECT_EQ(readFile(rig.state.cacheFolder / "transcripts" / (std::string(kClipId) + ".json")), sidecar);
        // A transcript that could not be carried over would be listed here, so an empty list goes
        // with the copied file checked above.
        EXPECT_TRUE(rig.state.droppedCacheFiles().empty());
    }
}

// An original copy larger than the package's drive holds (FAT32 holds files below 4 GiB; the test's drive much
// less) fails its row before a byte is copied, saying so, and leaves nothing in the package.
TEST(WholeClipRow, AClipLargerThanThePackagesDriveHoldsIsRefusedBeforeItsCopy) {
    RowRig rig;
    // The limit is set on the open media folder that the row writes through, so no small drive is
    // needed. The generated clip is larger than these 1000 bytes, and the message shows the limit
    // as 1 KB, counting 1000 bytes to the kilobyte.
    rig.state.media.setFileSizeLimit(FileSizeLimit{1000, "FAT32"});
    const HandoffClip c = rig.clip("C0001.MP4");
    rig.state.plan.naming.keepOriginalForWholeVideos = true;
    rig.whole(c);

    ASSERT_EQ(rig.state.failed.size(), 1u);
    EXPECT_EQ(rig.state.failed[0].error, "Cannot write to C0001.MP4: at " +
                                             numfmt::byteCount(uint64_t(*c.video.fileSizeBytes)) +
                                             " it is larger than the destination drive holds: its file system "
                                             "(FAT32) holds files of up to 1 KB");
    EXPECT_TRUE(fs::is_empty(rig.state.mediaFolder));
    // The row may announce itself before it is refused, so reports are allowed here, but none of
    // them may count a copied byte.
    for (const HandoffProgress& report : rig.reports) EXPECT_EQ(report.bytesDone, 0u) << "the copy began";
}

// A sidecar the carry-over leaves out is not named by the package's project, and the run lists it.
TEST(WholeClipRow, ASidecarLeftOutIsNotNamedByThePackageAndIsReported) {
    RowRig rig;
    HandoffClip kept = rig.clip("C0001.MP4", "00000000-0000-4000-8000-000000000001");
    HandoffClip dropped = rig.clip("C0002.MP4", "00000000-0000-4000-8000-000000000002");
    // Both sidecars are XML under names that fit their clips. The second one is turned down for
    // its content, which the reason listed below states.
    writeFile(rig.card / "C0001M01.XML", R"(<Clip name="C0001"/>)");
    writeFile(rig.card / "C0002M01.XML", R"(<NonRealTimeMeta><Duration value="25"/></NonRealTimeMeta>)");
    kept.video.sidecarPath = (rig.card / "C0001M01.XML").string();
    dropped.video.sidecarPath = (rig.card / "C0002M01.XML").string();
    // Both records name a type, so the second clip shows that the type is cleared along with the
    // path. A type without a path would describe a file the package does not hold.
    kept.video.sidecarType = dropped.video.sidecarType = SidecarType::xml;
    rig.whole(kept);
    rig.whole(dropped);

    ASSERT_EQ(rig.state.packageClips.size(), 2u);
    EXPECT_EQ(rig.state.packageClips[0].sidecarPath, (rig.state.mediaFolder / "C0001.XML").string());
    EXPECT_EQ(rig.state.packageClips[0].sidecarType, SidecarType::xml);
    EXPECT_FALSE(rig.state.packageClips[1].sidecarPath);
    EXPECT_FALSE(rig.state.packageClips[1].sidecarType);
    EXPECT_FALSE(fs::exists(rig.state.mediaFolder / "C0002.XML"));
    // The entry names the sidecar as it is called on the card, C0002M01.XML, and not as C0002.XML,
    // the name it would have had in the package.
    EXPECT_EQ(rig.state.droppedSidecars,
              std::vector<std::string>{"C0002M01.XML: its content does not look like camera metadata for the clip"});
    EXPECT_EQ(rig.state.succeeded.size(), 2u) << "a sidecar never fails its row";
}

TEST(WholeClipRow, AnUnknownOrNegativeSizeReportsNoByteTotal) {
    // A total of 0 stands for an unknown size. A plain conversion of -5 to an unsigned 64-bit
    // number would instead announce 18446744073709551611 bytes.
    for (const std::optional<int64_t> size : {std::optional<int64_t>(), std::optional<int64_t>(-5)}) {
        RowRig rig;
        HandoffClip clip = rig.clip("A001.MOV");
        clip.video.fileSizeBytes = size;
        rig.whole(clip);
        ASSERT_EQ(rig.state.succeeded.size(), 1u);
        // Shows that the copy still reports the bytes it has done when no total is known. Without
        // this check, a row that reported no bytes at all would pass too.
        bool sawBytes = false;
        for (const auto& r : rig.reports) {
            EXPECT_EQ(r.bytesTotal, 0u);
            sawBytes |= r.bytesDone > 0;
        }
        EXPECT_TRUE(sawBytes);
        // Named by the plan's options, the package's clip keeps the source clip's own file name.
        const fs::path delivered = rig.state.succeeded[0].destinationPath;
        EXPECT_EQ(rig.state.packageClips[0].sourcePath, delivered.string());
        EXPECT_EQ(rig.state.packageClips[0].fileName, "A001.MOV");
    }
}

TEST(WholeClipRow, GradeIsBakedOnlyIntoReEncodesAndHdCopiesThatAskForIt) {
    // The expectations for one combination of mode and setting. hdWhite is separate from
    // primaryWhite because an HD copy is encoded anew and can take the grade even when the primary
    // file is a byte copy.
    struct Case {
        ExportBatch::Mode mode;
        bool bake;
        const char* primaryName;
        bool primaryWhite;
        bool hdWhite;
        bool keepsGrade;
    };
    // A record loses its grade only when the primary file already shows it, or the grade would be
    // applied twice. In the third case the primary is an ungraded byte copy, so the record keeps
    // the grade although the HD copy is white.
    const Case cases[] = {
        {ExportBatch::Mode::accurateTranscode, true, "A001.mp4", true, true, false},
        {ExportBatch::Mode::accurateTranscode, false, "A001.mp4", false, false, true},
        {ExportBatch::Mode::fastCopy, true, "A001.MOV", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.primaryName) + (c.bake ? " baked" : " not baked"));
        RowRig rig(c.mode, HandoffOutputMode::primaryAndHd);
        rig.state.plan.naming.keepOriginalForWholeVideos = true;
        rig.state.plan.bakeColorIntoOutput = c.bake;
        HandoffClip clip = rig.clip("A001.MOV");
        clip.video.colorAdjustment = warm();
        rig.whole(clip);

        ASSERT_EQ(rig.state.succeeded.size(), 1u) << rig.state.failed[0].error;
        const fs::path primary = rig.state.mediaFolder / c.primaryName;
        const fs::path hd = rig.state.hdFolder / "A001.mp4";
        EXPECT_EQ(rig.state.succeeded[0].destinationPath, primary.string());
        EXPECT_EQ(rig.state.succeeded[0].hdPath, hd.string());
        EXPECT_EQ(rig.state.packageClips[0].hdPath, hd.string());
        // The limit is 250 and not 255, which leaves room for small losses in encoding after the
        // filter has painted the frame white.
        EXPECT_EQ(meanLuma(primary) > 250, c.primaryWhite);
        EXPECT_EQ(meanLuma(hd) > 250, c.hdWhite);
        EXPECT_EQ(rig.state.packageClips[0].colorAdjustment.has_value(), c.keepsGrade);
        // Both files must keep the tone beside the picture, so that a grade applied to the frames
        // does not cost the clip its sound.
        for (const fs::path& file : {primary, hd}) {
            const MediaAsset asset = MediaAsset::open(file);
            EXPECT_EQ(asset.videoTrackCount(), 1) << file;
            EXPECT_EQ(asset.audioTrackCount(), 1) << file;
        }
        if (c.mode == ExportBatch::Mode::fastCopy) { EXPECT_EQ(readFile(primary), readFile(clip.video.sourcePath)); }
        // A baked clip's filmstrip is made from its new media.
        std::vector<std::pair<Phase, double>> phases = {{Phase::copyingHD, 0.7}, {Phase::copyingHD, 0.8}, {Phase::done, 1.0}};
        // The extra step lands second, which gives 0.7, 0.75, 0.8 and 1.0: the filmstrip of a
        // baked clip comes before its HD copy.
        if (!c.keepsGrade) phases.insert(phases.begin() + 1, {Phase::generatingFilmstrip, 0.75});
        EXPECT_EQ(rig.phases(), phases);
        const auto hdReport = std::find_if(rig.reports.begin(), rig.reports.end(),
                                           [](const HandoffProgress& p) { return p.rowProgress == 0.8; });
        // During the HD step the report names the HD file, so a primary called A001.MOV is
        // followed by a report for A001.mp4.
        EXPECT_EQ(hdReport->currentFilename, "A001.mp4");
        // A re-encode shows its progress in rowProgress and ends this phase at 1.0, where a byte
        // copy stays at 0.0 and counts bytes. The next phase then reports 0.7, so the value has to
        // be read together with its phase.
        if (c.mode == ExportBatch::Mode::accurateTranscode) {
            const auto last = std::find_if(rig.reports.rbegin(), rig.reports.rend(), [](const HandoffProgress& p) {
                return p.phase == Phase::copyingMedia;
            });
            EXPECT_EQ(last->rowProgress, 1.0);
        }
    }
}

// A package whose clip plays with its grade baked in shows it graded: its thumbnail, filmstrip and subclip
// thumbnails are made from the package's media, not carried from the source's cache, where they are ungraded. Where
// the grade is not baked (a byte copy, or the setting off), the clip keeps its grade and its pictures travel as
// they are. The rig's grade paints pictures white; the pictures of the source are a dark grey.
TEST(WholeClipRow, ABakedClipsPackagePicturesAreOfItsGradedMedia) {
    // madeFromMedia is true just where the package's media carries the grade, which takes both a
    // re-encode and the setting. In the other two cases the pictures are carried over.
    struct Case {
        ExportBatch::Mode mode;
        bool bake;
        bool madeFromMedia;
    };
    for (const Case& c : {Case{ExportBatch::Mode::accurateTranscode, true, true},
                          Case{ExportBatch::Mode::accurateTranscode, false, false},
                          Case{ExportBatch::Mode::fastCopy, true, false}}) {
        SCOPED_TRACE(std::string(c.mode == ExportBatch::Mode::fastCopy ? "fast copy" : "accurate transcode") +
                     (c.bake ? ", baked" : ", not baked"));
        RowRig rig(c.mode);
        rig.state.plan.bakeColorIntoOutput = c.bake;
        // Pictures as the makers write them: a frame of the file they are given at the time asked for.
        const auto still = [](const fs::path& source, double seconds, const fs::path& target) {
            fs::create_directories(target.parent_path());
            generateMedia(target, {"-ss", QString::number(seconds), "-i", QString::fromStdString(source.string()),
                                   "-frames:v", "1"});
        };
        std::vector<std::pair<fs::path, double>> subclipCalls;
        // Replaces the rig's maker, which writes text, with one that takes a real frame, so the
        // brightness tells which file the picture came from. The lambda refers to local helpers,
        // which outlive the row because whole() waits for it to finish.
        rig.services.generateFilmstrip = [&](fs::path source, std::string id, fs::path cacheRoot,
                                             StopFlagPtr) -> QCoro::Task<std::vector<fs::path>> {
            const fs::path frame = cacheRoot / id / "filmstrip" / "frame-00.jpg";
            still(source, 0.5, frame);
            co_return std::vector<fs::path>{frame};
        };
        rig.services.writeSubclipThumbnail = [&](Subclip subclip, fs::path source, fs::path cacheRoot,
                                                 double seconds) -> QCoro::Task<> {
            // Keeps the file and the time the row asked for, which must be the delivered media and
            // the subclip's in point.
            subclipCalls.emplace_back(source, seconds);
            still(source, seconds, cacheRoot / "subclip-thumbs" / (subclip.id + ".jpg"));
            co_return;
        };
        HandoffClip clip = rig.clip("A001.MOV");
        clip.video.colorAdjustment = warm();
        clip.video.subclips = {subclipOf(0.2, 0.6)};
        const std::string subclipId = clip.video.subclips[0].id;
        // The grey 0x30 is 48 out of 255, far from the white of the rig's grade, so a carried
        // picture and a new one cannot be confused.
        const fs::path grey = rig.workDir / "grey.jpg";
        generateMedia(grey, {"-f", "lavfi", "-i", "color=c=0x303030:size=64x36", "-frames:v", "1"});
        // These paths are relative to a cache root and are the same in the source's cache and the
        // package's, so one list serves to plant the files and to check them. The filmstrip lies
        // under the clip's id, the two thumbnails in shared folders.
        const std::vector<fs::path> plain = {"thumbnails/" + std::string(kClipId) + ".jpg",
                                             "subclip-thumbs/" + subclipId + ".jpg",
                                             std::string(kClipId) + "/filmstrip/frame-00.jpg"};
        // The graded variants sit beside the plain pictures with .color in their names. They are
        // carried over in all three cases, so their content is plain text that can be compared
        // exactly.
        const std::vector<fs::path> variants = {"thumbnails/" + std::string(kClipId) + ".color.jpg",
                                                "subclip-thumbs/" + subclipId + ".color.jpg"};
        for (const fs::path& relative : plain) {
            fs::create_directories((rig.sourceCache / relative).parent_path());
            fs::copy_file(grey, rig.sourceCache / relative);
        }
        for (const fs::path& relative : variants) writeFile(rig.sourceCache / relative, "graded");
        rig.whole(clip);

        ASSERT_EQ(rig.state.packageClips.size(), 1u) << rig.state.failed[0].error;
        EXPECT_EQ(rig.state.packageClips[0].colorAdjustment.has_value(), !c.madeFromMedia);
        const fs::path media(rig.state.succeeded[0].destinationPath);
        for (const fs::path& relative : plain) {
            // A picture made from the graded media measures above 250. A carried one stays near
            // 48, and the margin of 3 allows for the rounding of JPEG and of the conversion to
            // grey.
            const double luma = meanLuma(rig.state.cacheFolder / relative);
            if (c.madeFromMedia)
                EXPECT_GT(luma, 250) << relative << ": of the graded media";
            else
                EXPECT_NEAR(luma, 0x30, 3) << relative << ": carried";
        }
        for (const fs::path& relative : variants) EXPECT_EQ(readFile(rig.state.cacheFolder / relative), "graded");
        if (c.madeFromMedia) {
            EXPECT_EQ(subclipCalls, (std::vector<std::pair<fs::path, double>>{{media, 0.2}}));
        } else {
            // Where pictures are carried, the maker of subclip thumbnails must not run at all. An
            // extra call could replace the carried picture with one of another origin.
            EXPECT_TRUE(subclipCalls.empty());
        }
    }
}

TEST(WholeClipRow, ThePackagesClipDescribesTheFileItShips) {
    // An HEVC camera clip with PCM sound, as a phone records it, and the record its import made.
    struct Case {
        // reEncoded selects which rule applies: a new file needs a new description, while a byte
        // copy keeps the one it had.
        ExportBatch::Mode mode;
        const char* fileName;
        bool reEncoded;
    };
    for (const Case& c : {Case{ExportBatch::Mode::accurateTranscode, "IMG_0420.mp4", true},
                          Case{ExportBatch::Mode::fastCopy, "IMG_0420.MOV", false}}) {
        SCOPED_TRACE(c.fileName);
        RowRig rig(c.mode);
        rig.state.plan.naming.keepOriginalForWholeVideos = true;
        // The file is put on the card before clip() is called, which then finds it and describes
        // it instead of making the usual H.264 fixture.
        generateMedia(rig.card / "IMG_0420.MOV",
                      {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=25:duration=1", "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000:duration=1", "-c:v", "libx265", "-preset", "ultrafast",
                       "-x265-params", "log-level=none", "-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le",
                       "-shortest"});
        HandoffClip source = rig.clip("IMG_0420.MOV");
        source.video.codec = "hvc1";
        source.video.audioCodec = "sowt";
        source.video.fps = 25;
        // The bit rate and the pixel format work as markers: the generated file is yuv420p while
        // the record says yuv420p10le. A value carried from the record can thus be told from one
        // read off a file.
        source.video.bitRateBps = 987'654;
        source.video.pixelFormat = "yuv420p10le";
        source.video.contentHash = ContentHasher::quickFingerprint(source.video.sourcePath);
        rig.whole(source);

        ASSERT_EQ(rig.state.packageClips.size(), 1u) << rig.state.failed[0].error;
        const VideoItem& shipped = rig.state.packageClips[0];
        const fs::path d = rig.state.mediaFolder / c.fileName;
        ASSERT_EQ(shipped.sourcePath, d.string());
        const MediaAsset asset = MediaAsset::open(d);
        if (!c.reEncoded) {
            // A byte copy is the source's file: its record stays as the import made it.
            VideoItem same = source.video;
            // These five fields are taken from the delivered record because they say where the
            // package keeps things. The comparison below then holds the rest, fingerprint, codecs
            // and size among them, to the values of the import.
            same.sourcePath = shipped.sourcePath;
            same.sourceImportMode = shipped.sourceImportMode;
            same.originalSourcePath = shipped.originalSourcePath;
            same.parentFolder = shipped.parentFolder;
            same.thumbnailPath = shipped.thumbnailPath;
            EXPECT_EQ(shipped, same);
            continue;
        }
        // The re-encode changed the extension, so the record takes the new file name, and the name
        // on the card survives in originalSourcePath.
        EXPECT_EQ(shipped.fileName, "IMG_0420.mp4");
        EXPECT_EQ(shipped.originalSourcePath, "IMG_0420.MOV");
        EXPECT_EQ(shipped.codec, "avc1");
        EXPECT_EQ(shipped.codec, fourCCString(asset.firstVideoTrack()->mediaSubtype));
        // The code has four characters, the last of them a space, and the record keeps that space.
        EXPECT_EQ(shipped.audioCodec, "aac ");
        EXPECT_EQ(shipped.fileSizeBytes, int64_t(fs::file_size(d)));
        EXPECT_NE(shipped.fileSizeBytes, source.video.fileSizeBytes);
        // Checked for presence first, because an empty bit rate would also differ from the
        // source's and pass the next line.
        ASSERT_TRUE(shipped.bitRateBps);
        EXPECT_NE(shipped.bitRateBps, source.video.bitRateBps);
        // The source's pixel format described the old encoding, so it is cleared rather than
        // carried to a file it may not fit.
        EXPECT_EQ(shipped.pixelFormat, std::nullopt);
        EXPECT_EQ(shipped.contentHash, ContentHasher::quickFingerprint(d));
        EXPECT_EQ(shipped.width, 64);
        EXPECT_EQ(shipped.height, 36);
        EXPECT_EQ(shipped.fps, 25);
        // The tolerance leaves room for the encoder, whose audio and video need not end exactly at
        // one second.
        EXPECT_NEAR(shipped.durationSeconds, 1.0, 0.1);
        EXPECT_TRUE(fs::exists(rig.state.cacheFolder / *shipped.thumbnailPath));
        // The review and the rest of the record travel as they were.
        EXPECT_EQ(shipped.id, source.video.id);
        EXPECT_EQ(shipped.rating, source.video.rating);
        EXPECT_EQ(shipped.tags, source.video.tags);
    }
}

// A clip used in place whose file changed after its import (an offload still writing, a file rewritten under its
// name): its byte copy is recorded by the file the package holds, not by the record of the import, so that a copy or
// move of the package knows the file as the clip's own. With and without an HD copy after it.
TEST(WholeClipRow, AByteCopyOfAFileChangedSinceItsImportRecordsTheFileWritten) {
    // The two ways of changing the file matter separately: a grown file can be noticed by its
    // size, while one of the same size differs just in its fingerprint.
    struct Case {
        const char* what;
        HandoffOutputMode outputMode;
        bool sameSize;  // rewritten with other bytes of the same size
    };
    for (const Case& c : {Case{"grown", HandoffOutputMode::primaryOnly, false},
                          Case{"grown, with an HD copy", HandoffOutputMode::primaryAndHd, false},
                          Case{"same size, other bytes", HandoffOutputMode::primaryOnly, true}}) {
        SCOPED_TRACE(c.what);
        RowRig rig(ExportBatch::Mode::fastCopy, c.outputMode);
        rig.state.plan.naming.keepOriginalForWholeVideos = true;
        HandoffClip source = rig.clip("C0001.MP4");
        source.video.sourceImportMode = SourceImportMode::inPlace;
        // Taken before the file is changed below, so that the record describes the file as it was
        // imported. Swapping the two steps would make the record match, and the last check would
        // fail.
        source.video.contentHash = ContentHasher::quickFingerprint(source.video.sourcePath);
        if (c.sameSize) {
            std::string bytes = readFile(source.video.sourcePath);
            // An exclusive or with a value other than zero is sure to change the byte, and the
            // length stays as it was. The check at the end relies on the fingerprint covering this
            // middle part of the file.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5A);
            writeFile(source.video.sourcePath, bytes);
        } else {
            // A clip of two seconds takes the name of the one-second clip, while the record still
            // holds the old size and fingerprint.
            const fs::path longer = makeRateClip(rig.cardDir, ".longer.mp4", "25", 2.0, 25, false, "64x36");
            fs::rename(longer, source.video.sourcePath);
        }
        rig.whole(source);

        ASSERT_EQ(rig.state.packageClips.size(), 1u) << rig.state.failed[0].error;
        const VideoItem& shipped = rig.state.packageClips[0];
        const fs::path d = rig.state.mediaFolder / "C0001.MP4";
        ASSERT_EQ(shipped.sourcePath, d.string());
        EXPECT_EQ(shipped.fileSizeBytes, int64_t(fs::file_size(d)));
        EXPECT_EQ(shipped.contentHash, ContentHasher::quickFingerprint(d));
        EXPECT_NE(shipped.contentHash, source.video.contentHash);
    }
}

TEST(WholeClipRow, RowsSharingAStemKeepApartTheirFilesAndHdCopies) {
    // The HD copies are .mp4 whatever the source's extension was, so A.mov and A.mp4 would both
    // want A.mp4 in the HD folder.
    RowRig rig(ExportBatch::Mode::fastCopy, HandoffOutputMode::primaryAndHd);
    rig.state.plan.naming.keepOriginalForWholeVideos = true;
    rig.whole(rig.clip("A.mov", "00000000-0000-4000-8000-000000000001"));
    rig.whole(rig.clip("A.mp4", "00000000-0000-4000-8000-000000000002"));
    rig.whole(rig.clip("a.MOV", "00000000-0000-4000-8000-000000000003"));

    ASSERT_EQ(rig.state.succeeded.size(), 3u);
    std::vector<std::string> names, hdNames;
    for (const auto& outcome : rig.state.succeeded) {
        names.push_back(fs::path(outcome.destinationPath).filename().string());
        hdNames.push_back(fs::path(outcome.hdPath.value_or("")).filename().string());
    }
    // Names are compared without regard to case and, with HD copies, by their stem. All three
    // clips therefore clash, and the second and third get (2) and (3) in the primary name as well,
    // which keeps each file and its HD copy on one stem.
    EXPECT_EQ(names, (std::vector<std::string>{"A.mov", "A (2).mp4", "a (3).MOV"}));
    EXPECT_EQ(hdNames, (std::vector<std::string>{"A.mp4", "A (2).mp4", "a (3).mp4"}));
    // An empty prefix matches every name, so this counts whatever is in the folder: three HD
    // copies and nothing left over from making them.
    EXPECT_EQ(namesStartingWith(rig.state.hdFolder, "").size(), 3u);

    // Without HD copies only the names themselves must differ.
    RowRig primaryOnly;
    primaryOnly.state.plan.naming.keepOriginalForWholeVideos = true;
    primaryOnly.whole(primaryOnly.clip("A.mov", "00000000-0000-4000-8000-000000000001"));
    primaryOnly.whole(primaryOnly.clip("A.mp4", "00000000-0000-4000-8000-000000000002"));
    primaryOnly.whole(primaryOnly.clip("A.MOV", "00000000-0000-4000-8000-000000000003"));
    std::vector<std::string> plain;
    for (const auto& outcome : primaryOnly.state.succeeded) plain.push_back(fs::path(outcome.destinationPath).filename().string());
    // A.mov and A.mp4 differ in their extensions and both stay as they are. A.MOV equals A.mov
    // when case is ignored, so it is the first to be numbered.
    EXPECT_EQ(plain, (std::vector<std::string>{"A.mov", "A.mp4", "A (2).MOV"}));
}

TEST(WholeClipRow, RefusedSourcesFailWithTheirSentenceAndStillTakeTheirName) {
    struct Case {
        const char* label;
        // Changes the rig or the clip after the clip's file was made and before the row runs, so
        // each case departs from a working row in one point.
        std::function<void(RowRig&, HandoffClip&)> spoil;
        std::string error;
    };
    // The sentence names the clip by its recorded file name. That holds in the other cases as
    // well: a clip whose path was turned to notes.txt is still refused as A001.MOV.
    const std::string unapproved = ": this source hasn't been authorized in this project. Import it (or the folder "
                                   "it's in) via File > Import, then try again.";
    const Case cases[] = {
        {"outside the approved folders", [](RowRig& rig, HandoffClip&) { rig.state.approvedRoots = {"/nowhere"}; },
         "Refused A001.MOV" + unapproved},
        {"a folder",
         [](RowRig& rig, HandoffClip& c) {
             c.video.sourcePath = (rig.card / "folder.mov").string();
             fs::create_directory(c.video.sourcePath);
         },
         "Refused A001.MOV: the project points at something that isn't a regular file. Re-import the clip from its "
         "real location."},
        // Nobody writes into it: a copy that opened it for reading would wait forever.
        {"a named pipe",
         [](RowRig& rig, HandoffClip& c) {
             c.video.sourcePath = (rig.card / "pipe.mov").string();
             // An assertion of this kind returns from the function it stands in, so a failure here
             // ends this lambda and not the test around it.
             ASSERT_EQ(::mkfifo(c.video.sourcePath.c_str(), 0600), 0);
         },
         "Refused A001.MOV: the project points at something that isn't a regular file. Re-import the clip from its "
         "real location."},
        {"not video",
         [](RowRig& rig, HandoffClip& c) {
             // This file and broken.mov below both hold plain text. The .txt file is refused as
             // not being video, while the .mov gets as far as the reading of its tracks and fails
             // there with another sentence.
             c.video.sourcePath = (rig.card / "notes.txt").string();
             writeFile(c.video.sourcePath, "text");
         },
         "Refused A001.MOV: the project points at a file that isn't video. Quivane Dorvik only copies media it can "
         "read. Re-import the clip."},
        {"no readable track",
         [](RowRig& rig, HandoffClip& c) {
             c.video.sourcePath = (rig.card / "broken.mov").string();
             writeFile(c.video.sourcePath, "not a movie");
         },
         "Refused A001.MOV: no video or audio track could be read from the source file. It may be damaged, or the "
         "project may point at the wrong file."},
        // Approved and playable, but the open found it not to be the clip's own: refused unread all the same.
        {"not the clip's own file", [](RowRig&, HandoffClip& c) { c.sourceIsForeign = true; },
         "Refused A001.MOV: neither the file at its stored path nor the one in the project's media folder is the "
         "clip's own: their size or fingerprint differs from what the project recorded."},
    };
    for (const Case& c : cases) {
        RowRig rig;
        rig.state.plan.naming.keepOriginalForWholeVideos = true;
        HandoffClip clip = rig.clip("A001.MOV");
        c.spoil(rig, clip);
        rig.whole(clip);
        // The last value says the row was not cancelled: a refusal is a failure of its own and
        // must not look like a stop the user asked for.
        EXPECT_EQ(rig.state.failed, (std::vector<HandoffRowFailure>{{kClipId, "A001.MOV", c.error, false}})) << c.label;
        EXPECT_TRUE(rig.state.packageClips.empty());
        EXPECT_TRUE(rig.state.succeeded.empty());
        // The name is claimed in lower case even though nothing was written, so the names of later
        // rows do not depend on whether this one succeeded.
        EXPECT_TRUE(rig.state.takenNames.contains("a001.mov"));
        EXPECT_FALSE(fs::exists(rig.state.mediaFolder / "A001.MOV")) << c.label;
        // The bytes a refused source may have had copied meanwhile are neither kept nor reported.
        EXPECT_TRUE(namesStartingWith(rig.state.mediaFolder, ".tmp").empty()) << c.label;
        // A refused row announces itself and then falls silent. It sends no done report, so done
        // can be read as a row that succeeded.
        ASSERT_EQ(rig.reports.size(), 1u) << c.label;
        EXPECT_EQ(rig.reports[0].phase, Phase::copyingMedia) << c.label;
    }
}

TEST(WholeClipRow, CancellationStopsTheCopyOrOnlyTheHdCopy) {
    for (const ExportBatch::Mode mode : {ExportBatch::Mode::fastCopy, ExportBatch::Mode::accurateTranscode}) {
        // A hard request stops the media work in flight: the row ends cancelled.
        RowRig hard(mode);
        const HandoffClip clip = hard.clip("A001.MOV");
        // The request is made before the row starts, so the outcome does not depend on how quickly
        // the small file is copied or encoded.
        hard.state.token->escalate(CancelStage::hard);
        hard.whole(clip);
        EXPECT_EQ(hard.state.failed, (std::vector<HandoffRowFailure>{{kClipId, "A001.MOV", "Cancelled", true}}));
        // The empty prefix lists the whole folder, so neither a finished file nor a temporary one
        // may remain after a hard stop.
        EXPECT_TRUE(namesStartingWith(hard.state.mediaFolder, "").empty());

        // A graceful one lets the primary file finish and skips the HD copy.
        RowRig graceful(mode, HandoffOutputMode::primaryAndHd);
        graceful.state.token->escalate(CancelStage::graceful);
        graceful.whole(graceful.clip("A001.MOV"));
        ASSERT_EQ(graceful.state.succeeded.size(), 1u);
        // A skipped HD copy leaves the path empty and the row succeeded, which is the same result
        // as for an HD copy that failed.
        EXPECT_EQ(graceful.state.succeeded[0].hdPath, std::nullopt);
        EXPECT_TRUE(namesStartingWith(graceful.state.hdFolder, "").empty());
    }
}

TEST(WholeClipRow, AFailedHdCopyLeavesASucceededRowWithoutIt) {
    RowRig rig(ExportBatch::Mode::fastCopy, HandoffOutputMode::primaryAndHd);
    // The rig has already opened this folder, so it is removed and replaced by a plain file behind
    // the row's back. It can be removed this way because it is still empty.
    fs::remove(rig.state.hdFolder);
    writeFile(rig.state.hdFolder, "a file where the HD folder should be");
    rig.whole(rig.clip("A001.MOV"));
    ASSERT_EQ(rig.state.succeeded.size(), 1u);
    EXPECT_TRUE(rig.state.failed.empty());
    EXPECT_EQ(rig.state.succeeded[0].hdPath, std::nullopt);
    EXPECT_EQ(rig.state.packageClips[0].hdPath, std::nullopt);
}

TEST(SubclipRow, ExtractsTheRangeWithHandlesAsANewProbedClip) {
    // handle is the plan's setting, and start and end are the range expected in the file after
    // widening and clamping.
    struct Case {
        double in, out, handle;
        double start, end;
    };
    // 1 s parent: handles widen the range but never before 0 or past the parent's end.
    for (const Case& c : {Case{0.4, 0.6, 0.2, 0.2, 0.8}, {0.1, 0.9, 0.5, 0.0, 1.0}}) {
        SCOPED_TRACE(c.in);
        RowRig rig(ExportBatch::Mode::fastCopy, HandoffOutputMode::primaryAndHd);
        rig.state.plan.subclipHandleSeconds = c.handle;
        // The setting asks for the label, but this subclip has none, so its file is named by the
        // creation index instead.
        rig.state.plan.naming.includeSubclipLabel = true;
        HandoffClip parent = rig.clip("A001.MOV");
        parent.video.colorAdjustment = warm();
        parent.video.hasSpeech = true;
        parent.video.pixelFormat = "yuv420p";
        Subclip s = subclipOf(c.in, c.out, std::nullopt, 4);
        s.notes = "the laugh";
        s.favorite = true;
        rig.sub(parent, s);

        ASSERT_EQ(rig.state.succeeded.size(), 1u) << rig.state.failed[0].error;
        const HandoffRowOutcome& outcome = rig.state.succeeded[0];
        const fs::path d = outcome.destinationPath;
        // The outcome refers to the subclip the sender chose, while the package's clip gets a new
        // id, different from both the subclip's and the parent's. The two ids must not be mixed up
        // when results are matched to rows.
        EXPECT_EQ(outcome.videoId, s.id);
        EXPECT_EQ(d.parent_path(), rig.state.mediaFolder);
        EXPECT_EQ(d.extension(), ".MOV");
        EXPECT_NE(d.filename().string().find("subclip-4"), std::string::npos) << d;
        // A margin of 0.1 s is allowed because a cut falls on whole pictures and audio packets,
        // not on the exact time.
        EXPECT_NEAR(durationOf(d), c.end - c.start, 0.1);
        EXPECT_NEAR(durationOf(*outcome.hdPath), c.end - c.start, 0.1);
        EXPECT_EQ(fs::path(*outcome.hdPath), rig.state.hdFolder / (d.stem().string() + ".mp4"));

        ASSERT_EQ(rig.state.packageClips.size(), 1u);
        const VideoItem& clip = rig.state.packageClips[0];
        EXPECT_NE(clip.id, s.id);
        EXPECT_NE(clip.id, parent.video.id);
        EXPECT_EQ(clip.sourcePath, d.string());
        EXPECT_EQ(clip.fileName, d.filename().string());
        EXPECT_EQ(clip.parentFolder, "media");
        EXPECT_EQ(clip.originalSourcePath, "A001.MOV");
        EXPECT_EQ(clip.sourceImportMode, SourceImportMode::copied);
        EXPECT_EQ(clip.width, 64);
        EXPECT_EQ(clip.height, 36);
        EXPECT_EQ(clip.fileSizeBytes, int64_t(fs::file_size(d)));
        EXPECT_EQ(clip.contentHash, ContentHasher::quickFingerprint(d)) << "a copy of the package knows its file";
        EXPECT_EQ(clip.thumbnailPath, "thumbnails/" + clip.id + ".jpg");
        EXPECT_TRUE(fs::exists(rig.state.cacheFolder / *clip.thumbnailPath));
        // The filmstrip is made from the extracted file and stored under the new clip's id, where
        // it can be found by that id. The record's own filmstrip path stays empty.
        EXPECT_EQ(rig.filmstripCalls, (std::vector<std::pair<fs::path, std::string>>{{d, clip.id}}));
        EXPECT_EQ(clip.filmstripPath, std::nullopt);
        EXPECT_EQ(clip.colorAdjustment, warm());  // a pass-through is never graded
        EXPECT_EQ(clip.pixelFormat, "yuv420p");
        EXPECT_EQ(clip.hasSpeech, true);
        // The subclip has no rating here, so the parent's 2 is taken over. The tags come from the
        // parent as well, while the notes and the favorite mark are the subclip's.
        EXPECT_EQ(clip.rating, 2);
        EXPECT_TRUE(clip.favorite);
        EXPECT_TRUE(clip.reviewed);
        EXPECT_FALSE(clip.selectedForExport);
        EXPECT_TRUE(clip.subclips.empty());
        EXPECT_EQ(clip.notes, "the laugh");
        EXPECT_EQ(clip.tags, parent.video.tags);
        EXPECT_EQ(clip.hdPath, outcome.hdPath);
        // The three times are equal because the clip counts as reviewed and exported at the moment
        // it was made.
        EXPECT_EQ(clip.createdAt, rig.services.now());
        EXPECT_EQ(clip.reviewedAt, clip.createdAt);
        EXPECT_EQ(clip.exportedAt, clip.createdAt);

        EXPECT_EQ(rig.reports.front(), (HandoffProgress{0, 9, d.filename().string(), Phase::extractingSubclip, 0, 0, 0.0}));
        const auto last = std::find_if(rig.reports.rbegin(), rig.reports.rend(), [](const HandoffProgress& p) {
            return p.phase == Phase::extractingSubclip;
        });
        // Extraction takes the row up to 0.6 and leaves the rest to the steps after it, at 0.65,
        // 0.8, 0.9 and 1.0. The comparison allows for rounding, unlike the exact list below.
        EXPECT_DOUBLE_EQ(last->rowProgress, 0.6);
        EXPECT_EQ(rig.phases(), (std::vector<std::pair<Phase, double>>{{Phase::generatingThumbnail, 0.65},
                                                                       {Phase::generatingFilmstrip, 0.8},
                                                                       {Phase::copyingHD, 0.9},
                                                                       {Phase::done, 1.0}}));
    }
}

// A package's clip made from a subclip counts as exported as it was made; a grade or a turn the receiver gives it
// later makes it new for "Export new only".
TEST(SubclipRow, APackagedSubclipIsExportedAsMadeAndNewOnceGradedOrTurned) {
    RowRig rig(ExportBatch::Mode::fastCopy);
    rig.sub(rig.clip("A001.MOV"), subclipOf(0.2, 0.7));
    ASSERT_EQ(rig.state.packageClips.size(), 1u) << rig.state.failed[0].error;
    const VideoItem& made = rig.state.packageClips[0];
    // Passes the stored export time and state hash along with the state computed from the clip as
    // it is now, so a later change to the clip shows as a difference between the two.
    const auto exportedAsIs = [](const VideoItem& clip) {
        return exported_state::isExportedAsIs(clip.exportedAt, clip.exportedStateHash, exported_state::ofClip(clip));
    };
    EXPECT_TRUE(exportedAsIs(made));
    // Each copy differs from the made clip in one point, so a failure tells which of the two
    // changes went unnoticed.
    VideoItem graded = made;
    graded.colorAdjustment = warm();
    VideoItem turned = made;
    turned.manualRotationDegrees = 90;
    EXPECT_FALSE(exportedAsIs(graded));
    EXPECT_FALSE(exportedAsIs(turned));
}

TEST(SubclipRow, TranscodesBakeTheGradeAndTheSubclipsOwnRatingWins) {
    RowRig rig(ExportBatch::Mode::accurateTranscode);
    rig.state.plan.bakeColorIntoOutput = true;
    HandoffClip parent = rig.clip("A001.MOV");
    parent.video.colorAdjustment = warm();
    // A format that the new H.264 file is not described by, set so that a value carried over from
    // the parent would be seen below.
    parent.video.pixelFormat = "yuv422p10le";
    Subclip s = subclipOf(0.2, 0.7, "Wave");
    // The parent is rated 2, so the 3 found in the package can come only from the subclip.
    s.rating = 3;
    rig.sub(parent, s);
    ASSERT_EQ(rig.state.packageClips.size(), 1u) << rig.state.failed[0].error;
    const VideoItem& clip = rig.state.packageClips[0];
    EXPECT_EQ(fs::path(clip.sourcePath).extension(), ".mp4");
    EXPECT_GT(meanLuma(clip.sourcePath), 250);
    EXPECT_EQ(clip.colorAdjustment, std::nullopt);
    EXPECT_EQ(clip.rating, 3);
    EXPECT_EQ(clip.codec, "avc1");
    EXPECT_EQ(clip.pixelFormat, std::nullopt);  // the parent's described its own encoding
}

// A card's clip records its microphones as PCM tracks of their own: the extracted subclip passes its picture
// through with every track as ALAC under the card's extension, and its HD copy carries every track as AAC.
TEST(SubclipRow, PassesThroughPcmCardClipsWithEveryTrack) {
    RowRig rig(ExportBatch::Mode::fastCopy, HandoffOutputMode::primaryAndHd);
    // Made before clip() is called with the same name, which then describes this file with its two
    // audio tracks instead of making the default fixture.
    makeCardClip(rig.cardDir, "C0001.MOV", {.tracks = 2});
    rig.sub(rig.clip("C0001.MOV"), subclipOf(0.2, 0.8, "Wave"));
    ASSERT_EQ(rig.state.succeeded.size(), 1u) << rig.state.failed[0].error;
    const HandoffRowOutcome& outcome = rig.state.succeeded[0];
    EXPECT_EQ(fs::path(outcome.destinationPath).extension(), ".MOV");
    ASSERT_TRUE(outcome.hdPath);
    // Joins the code of each audio track with its channel count, so alac/1 twice means two
    // separate mono tracks. A mix into one stereo track would give a single entry ending in /2.
    const auto codecs = [](const fs::path& file) {
        std::vector<std::string> out;
        for (const MediaTrack& t : MediaAsset::open(file).tracks(MediaTrack::Type::audio))
            out.push_back(fourCCString(t.mediaSubtype) + "/" + std::to_string(t.channelCount));
        return out;
    };
    EXPECT_EQ(codecs(outcome.destinationPath), (std::vector<std::string>{"alac/1", "alac/1"}));
    EXPECT_EQ(codecs(*outcome.hdPath), (std::vector<std::string>{"aac /1", "aac /1"}));
    ASSERT_EQ(rig.state.packageClips.size(), 1u);
    EXPECT_EQ(rig.state.packageClips[0].audioCodec, "alac");
}

// A subclip over pictures before a recording's first keyframe holds the pictures from that keyframe on: its row
// succeeds, in both modes, and says what it left out, its HD copy's sentence being the same one.
TEST(SubclipRow, ASubclipOverPicturesNoDecoderGivesSaysWhatItLeftOut) {
    for (const auto mode : {ExportBatch::Mode::fastCopy, ExportBatch::Mode::accurateTranscode}) {
        RowRig rig(mode, HandoffOutputMode::primaryAndHd);
        // The first part of the stream is cut away, so the file opens with pictures whose keyframe
        // is gone and which cannot be decoded.
        makeNumberedStream(rig.cardDir, "00007.MTS", {.gop = 50, .seconds = 3.52, .cutSeconds = 0.48});
        HandoffClip clip = rig.clip("00007.MTS");
        // clip() records 1.0 s, but the range runs to 2.0 s. A range is not taken past the
        // parent's end, so the true length has to be recorded for it to fit.
        clip.video.durationSeconds = 3.52;
        rig.sub(clip, subclipOf(0.48, 2.0, std::nullopt, 2));
        EXPECT_TRUE(rig.state.failed.empty());
        ASSERT_EQ(rig.state.succeeded.size(), 1u);
        const HandoffRowOutcome& row = rig.state.succeeded[0];
        // The range lasts 1.52 s and holds 38 pictures, which is 25 a second. Leaving out 22 gives
        // the 16 counted in both files below, and the sentence appears once although the primary
        // and the HD copy each left the pictures out.
        EXPECT_EQ(row.notes, std::vector<std::string>{"22 of the 38 pictures of 00007.MTS in this range were left "
                                                      "out: its pictures before the first keyframe cannot be decoded."});
        EXPECT_EQ(pictureNumbers(row.destinationPath).size(), 16u);
        ASSERT_TRUE(row.hdPath);
        EXPECT_EQ(pictureNumbers(*row.hdPath).size(), 16u);
        EXPECT_EQ(rig.state.packageClips.size(), 1u);
    }
}

// A whole clip re-encoded with a damaged picture holds every other one, and its row says so.
TEST(WholeClipRow, AReEncodeSaysWhichPicturesNoDecoderGives) {
    RowRig rig(ExportBatch::Mode::accurateTranscode);
    // The damage is done to the file on the card before its record is made, so the recorded size
    // is that of the damaged file.
    damagePicture(makeNumberedStream(rig.cardDir, "C0003.MOV", {.gop = 25, .audioCodec = "aac"}), 30);
    HandoffClip clip = rig.clip("C0003.MOV");
    clip.video.durationSeconds = 3;
    rig.whole(clip);
    EXPECT_TRUE(rig.state.failed.empty());
    ASSERT_EQ(rig.state.succeeded.size(), 1u);
    EXPECT_EQ(rig.state.succeeded[0].notes,
              std::vector<std::string>{"1 of the 75 pictures of C0003.MOV was left out: it cannot be decoded."});
    // The source is read with the same helper, which gives the numbers of the pictures that can
    // still be decoded. The new file must hold just these, so losing a neighbour of the damaged
    // picture would show.
    EXPECT_EQ(pictureNumbers(rig.state.succeeded[0].destinationPath), pictureNumbers(rig.card / "C0003.MOV"));
}

TEST(SubclipRow, FailuresNameTheSubclipAndLaterStepsNeverFailTheRow) {
    struct Case {
        const char* label;
        std::function<void(RowRig&, HandoffClip&, Subclip&)> spoil;
        // The start of the expected message, not necessarily all of it: for an empty range it ends
        // after the part that names the step, and what follows is left open.
        std::string error;
        bool cancelled;
    };
    const Case cases[] = {
        {"unapproved", [](RowRig& rig, HandoffClip&, Subclip&) { rig.state.approvedRoots = {}; }, "Refused ", false},
        {"not the clip's own file", [](RowRig&, HandoffClip& c, Subclip&) { c.sourceIsForeign = true; },
         "Refused A001_subclip-3.MOV: neither the file at its stored path nor the one in the project's media folder "
         "is the clip's own",
         false},
        {"empty range", [](RowRig&, HandoffClip&, Subclip& s) { s.outSeconds = s.inSeconds = 2; },
         "Subclip extract: ", false},
        {"hard cancel", [](RowRig& rig, HandoffClip&, Subclip&) { rig.state.token->escalate(CancelStage::hard); },
         "Cancelled", true},
    };
    for (const Case& c : cases) {
        RowRig rig;
        Subclip s = subclipOf(0.2, 0.4, std::nullopt, 3);
        HandoffClip clip = rig.clip("A001.MOV");
        c.spoil(rig, clip, s);
        rig.sub(clip, s);
        ASSERT_EQ(rig.state.failed.size(), 1u) << c.label;
        EXPECT_EQ(rig.state.failed[0].videoId, s.id);
        // The failure names the subclip by its index, since it has no label. The refusal text uses
        // the name the file would have had, A001_subclip-3.MOV.
        EXPECT_EQ(rig.state.failed[0].videoFileName, "Subclip 3");
        EXPECT_EQ(rig.state.failed[0].error.substr(0, c.error.size()), c.error) << rig.state.failed[0].error;
        EXPECT_EQ(rig.state.failed[0].cancelled, c.cancelled);
        EXPECT_TRUE(rig.state.packageClips.empty());
    }

    // A filmstrip that fails leaves the row succeeded.
    RowRig rig;
    // The co_return after the throw is not reached, but it makes the lambda a coroutine. The
    // exception is then kept in the task and comes out where the row awaits it, as it would from a
    // real maker.
    rig.services.generateFilmstrip = [](fs::path, std::string, fs::path, StopFlagPtr) -> QCoro::Task<std::vector<fs::path>> {
        throw std::runtime_error("no frames");
        co_return std::vector<fs::path>{};
    };
    rig.sub(rig.clip("A001.MOV"), subclipOf(0.2, 0.6));
    ASSERT_EQ(rig.state.succeeded.size(), 1u);
    EXPECT_TRUE(rig.state.failed.empty());
    // The row goes on past the failed filmstrip to its last step, so a listener still sees it
    // finish at 1.0.
    EXPECT_EQ(rig.phases().back(), std::make_pair(Phase::done, 1.0));
}
