/*
 * Tests log format detection from its parts up to whole clips: the name table on plain text, the
 * text gathered from metadata, the finding for a declared transfer function, and then detect on
 * files generated with ffmpeg. A log name in the metadata answers first, at confidence 0.95;
 * without one the transfer function gives 0.9 for Rec. 709 or 0.6 for another curve; with neither
 * the result is unknown at 0.
 */
#include "color/engine/LogFormatDetector.h"

#include "platform/media/MediaAsset.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using LogFormatDetector::Detection;

namespace {

// A one-second 160×120 H.264 clip with the given extra ffmpeg options (metadata, colour tags).
fs::path makeClipWith(const TempDir& dir, const std::string& name, const QStringList& options) {
    const auto out = dir / name;
    QStringList args{"-f",       "lavfi",   "-i",      "testsrc2=size=160x120:rate=30:duration=1",
                     "-c:v",     "libx264", "-preset", "ultrafast",
                     "-pix_fmt", "yuv420p"};
    // The extra options come after the input, so ffmpeg applies them to the written clip and not
    // to the generated test picture.
    generateMedia(out, args + options);
    return out;
}

QStringList transfer(const QString& trc) {
    // Primaries and matrix stay at bt709 whatever the curve, so differing results can come from
    // the transfer function alone.
    return {"-color_trc", trc, "-color_primaries", "bt709", "-colorspace", "bt709"};
}

Detection detectFile(const fs::path& file) {
    return test::await(LogFormatDetector::detect(file));
}

}  // namespace

TEST(LogFormatDetectorTest, TableOrderDecidesNotThePositionInTheText) {
    using F = DetectedLogFormat;
    // Names are found anywhere in the text, even inside an ordinary title such as "travel vlog",
    // but spacing and hyphens must match exactly. The leading space copies the form metadataText
    // produces, which puts a space before each piece.
    const std::pair<const char*, std::optional<F>> cases[] = {
        {" picture profile pp8 s-log3/s-gamut3.cine", F::sonySLog3},
        {" clog2 then s-log3", F::sonySLog3},  // row 1 is tried before row 8
        {" slog3", F::sonySLog3},
        {" s-log2", F::sonySLog2},
        {" slog2", F::sonySLog2},
        {" c-log2 v-log", F::panasonicVLog},
        {" weekend travel vlog title", F::panasonicVLog},
        {" canon log 2", F::canonCLog2},
        {" clog2", F::canonCLog2},
        {" c-log2", F::canonCLog2},
        {" canon log 3", F::canonCLog3},
        {" clog3", F::canonCLog3},
        {" c-log3", F::canonCLog3},
        {" canonlog3", std::nullopt},
        {" canon  log 3", std::nullopt},
        {" s-log 3", std::nullopt},
        {" S-LOG3", std::nullopt},  // the test is case-sensitive: lower-casing happens before it
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(LogFormatDetector::matchLogName(text), expected) << text;
}

TEST(LogFormatDetectorTest, TextHoldsValuesAndCommonKeysWithCommonItemsReadTwice) {
    const MediaMetadataItem titled{"title", "title", "My S-Log3 Clip"};
    const MediaMetadataItem vendor{"com.example.camera", std::nullopt, "XAVC \u00C4"};
    const MediaMetadataItem bare{"empty", std::nullopt, std::nullopt};
    // The titled item is in both lists, so its value and key appear twice. The vendor item has no
    // common key and adds just its value, and the bare one adds nothing. Ä becomes ä, so
    // lower-casing has to reach beyond ASCII.
    EXPECT_EQ(LogFormatDetector::metadataText({titled}, {titled, vendor, bare}),
              " my s-log3 clip title my s-log3 clip title xavc \u00E4");
    EXPECT_EQ(LogFormatDetector::metadataText({}, {bare, bare}), "");
    EXPECT_EQ(LogFormatDetector::metadataText({}, {}), "");
}

TEST(LogFormatDetectorTest, TransferFunctionFindings) {
    using LogFormatDetector::Finding;
    namespace tf = transfer_function;
    // No declared curve gives no format at all, which differs from the unknown format at 0.6
    // below, where a curve is declared but is not Rec. 709.
    EXPECT_EQ(LogFormatDetector::transferFunctionFinding(std::nullopt), Finding(std::nullopt, 0.0));
    EXPECT_EQ(LogFormatDetector::transferFunctionFinding(tf::kITU_R_709_2),
              Finding(DetectedLogFormat::rec709Standard, 0.9));
    // "log100" stands among the standard curves to show that a name containing "log" gets no
    // special treatment here.
    for (const char* other : {tf::kITU_R_2100_HLG, tf::kSMPTE_ST_2084_PQ, tf::kITU_R_2020, "log100"})
        EXPECT_EQ(LogFormatDetector::transferFunctionFinding(std::string(other)),
                  Finding(DetectedLogFormat::unknown, 0.6))
            << other;
}

TEST(LogFormatDetectorTest, DetectsFromGeneratedMedia) {
    TempDir dir;
    using F = DetectedLogFormat;
    struct Case {
        std::string name;
        QStringList options;
        Detection expected;
    };
    // "CanonLog3" lower-cases to "canonlog3", which holds neither "canon log 3" nor "clog3"; with
    // no curve declared either, it ends at unknown and 0. The smpte170m clip counts as Rec. 709
    // because the two standards share one transfer curve.
    const Case cases[] = {
        // A log name in the metadata wins over a declared Rec. 709 curve.
        {"slog3.mp4",
         QStringList{"-metadata", "comment=Picture Profile PP8: S-Log3/S-Gamut3.Cine"} + transfer("bt709"),
         {F::sonySLog3, 0.95}},
        {"vlog.mp4", {"-metadata", "title=Weekend VLOG: the coast"}, {F::panasonicVLog, 0.95}},
        {"clog3.mov", {"-metadata", "comment=Canon Log 3"}, {F::canonCLog3, 0.95}},
        {"together.mp4", {"-metadata", "comment=CanonLog3"}, {F::unknown, 0.0}},
        {"rec709.mp4", transfer("bt709"), {F::rec709Standard, 0.9}},
        {"bt601.mp4", transfer("smpte170m"), {F::rec709Standard, 0.9}},
        {"hlg.mp4", transfer("arib-std-b67"), {F::unknown, 0.6}},
        {"untagged.mp4", {"-metadata", "title=Interview"}, {F::unknown, 0.0}},
    };
    for (const Case& c : cases) EXPECT_EQ(detectFile(makeClipWith(dir, c.name, c.options)), c.expected) << c.name;
}

TEST(LogFormatDetectorTest, EveryRowOfThePatternTableFromTaggedClips) {
    // Each row's name written the way a camera or an editor might, in mixed case and under various keys, on a
    // clip that also declares Rec. 709 (the metadata is asked first); the last two rows test the order.
    TempDir dir;
    using F = DetectedLogFormat;
    // In the last two rows the name written first loses: S-Log3 stands before Canon Log 2 in the
    // table, and so does V-Log.
    const std::pair<QString, F> rows[] = {
        {"comment=Gamma: S-Log3 / S-Gamut3.Cine", F::sonySLog3},
        {"title=A7S3 SLOG3 test", F::sonySLog3},
        {"description=Profile S-LOG2", F::sonySLog2},
        {"comment=slog2 pp7", F::sonySLog2},
        {"artist=GH5 V-Log L", F::panasonicVLog},
        {"album=VLog footage", F::panasonicVLog},
        {"comment=Canon Log 2 / Cinema Gamut", F::canonCLog2},
        {"title=C300 CLOG2", F::canonCLog2},
        {"comment=c-log2", F::canonCLog2},
        {"comment=CANON LOG 3", F::canonCLog3},
        {"title=R5 clog3", F::canonCLog3},
        {"description=C-Log3 BT.2020", F::canonCLog3},
        {"comment=CLog2 graded from S-Log3", F::sonySLog3},
        {"comment=Canon Log 2 then V-Log", F::panasonicVLog},
    };
    int n = 0;
    for (const auto& [tag, format] : rows) {
        // The counter gives every clip its own file, so a row cannot read the tags of another.
        const auto clip = makeClipWith(dir, "row" + std::to_string(n++) + ".mp4",
                                       QStringList{"-metadata", tag} + transfer("bt709"));
        // The confidence shows which source answered: had the metadata been missed, the declared
        // curve would give Rec. 709 at 0.9 instead.
        EXPECT_EQ(detectFile(clip), Detection(format, 0.95)) << tag.toStdString();
    }
}

TEST(LogFormatDetectorTest, WhatCannotBeReadIsUnknownAtZero) {
    TempDir dir;
    const Detection nothing{DetectedLogFormat::unknown, 0.0};
    // A missing file, a folder and a movie made of text come back as an ordinary result; detect
    // must not throw for them, or await would pass the exception on and fail the test.
    EXPECT_EQ(detectFile(dir / "missing.mp4"), nothing);
    EXPECT_EQ(detectFile(dir.path()), nothing);
    EXPECT_EQ(detectFile(makeTextMov(dir)), nothing);

    const auto audio = makeAudioOnly(dir);
    EXPECT_EQ(detectFile(audio), nothing);
    // The audio file does open as an asset, so here the empty finding comes from the lack of a
    // transfer function, not from a failed open. detect turns that missing format into unknown.
    const MediaAsset asset = MediaAsset::open(audio);
    EXPECT_EQ(test::await(LogFormatDetector::detectFromTransferFunction(asset)),
              LogFormatDetector::Finding(std::nullopt, 0.0));
}
