// Pictures no decoder can give: those of a recording that began mid-group, the leading pictures of an MPEG-2 stream
// cut at an open group, a damaged picture. An export holds every picture a decoder gives of its range, leaves the
// others out and says how many and why; it fails when it lacks a picture a decoder gives, or holds none.
#include "platform/media/MediaExportSession.h"
#include "platform/media/PictureTally.h"
#include "support/CardFixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

TEST(UndecodablePicturesTest, AWholeReencodeHoldsEveryPictureADecoderGivesAndSaysWhatItLeftOut) {
    TempDir dir;
    struct Case {
        fs::path source;
        std::string note;
    };
    // Pictures 13 to 99, whose first keyframe is picture 50.
    const fs::path late = makeNumberedStream(dir, "late.MTS", {.gop = 50, .seconds = 3.52, .cutSeconds = 0.48});
    // Pictures 10 to 84 in open groups of 12, opening on the keyframe of picture 12: pictures 10 and 11, decoded after
    // it, refer to picture 9 as well.
    const fs::path open =
        makeNumberedStream(dir, "HDV01.m2t", {.cutSeconds = 0.4, .codec = "mpeg2video", .cutAtGroup = true});
    // Pictures 0 to 74, one of them damaged: the 31st packet, a B-frame no other picture refers to.
    const fs::path damaged = makeNumberedStream(dir, "C0003.MOV", {.gop = 25, .audioCodec = "aac"});
    damagePicture(damaged, 30);
    const Case cases[]{
        {late, "37 of the 87 pictures of late.MTS were left out: its pictures before the first keyframe cannot be "
               "decoded."},
        {open, "2 of the 75 pictures of HDV01.m2t were left out: its pictures before the first keyframe cannot be "
               "decoded."},
        {damaged, "1 of the 75 pictures of C0003.MOV was left out: it cannot be decoded."},
    };
    for (const Case& c : cases) {
        // What a decoder gives of the source.
        const std::vector<int> decodable = pictureNumbers(c.source);
        ASSERT_FALSE(decodable.empty()) << c.source;
        SCOPED_TRACE(c.source.filename().string());
        const fs::path out = dir / (c.source.filename().string() + ".mp4");
        MediaExportSession session(c.source, ExportPreset::highestQuality);
        session.setOutputPath(out);
        session.run();
        EXPECT_EQ(pictureNumbers(out), decodable);
        EXPECT_EQ(session.notes(), std::vector<std::string>{c.note});
    }
    EXPECT_EQ(pictureNumbers(late).front(), 50);
    EXPECT_EQ(pictureNumbers(open).front(), 12);
    EXPECT_EQ(pictureNumbers(damaged).size(), 74u);
}

// A trim's range holds only its own pictures. One at its in point that no decoder gives (a damaged B-frame, whose
// packet a QuickTime file keeps and a transport stream loses) is left out, and the trim starts with the next picture
// a decoder gives, not with the picture before the in point; a picture lost inside a transport stream is counted as
// one left out; a range that shows no picture fails, passed through as re-encoded.
TEST(UndecodablePicturesTest, ATrimOverADamagedOrLostPictureHoldsOnlyItsOwnPicturesAndSaysSo) {
    TempDir dir;
    // Picture 61 of each is a B-frame no other picture refers to.
    const fs::path mov = makeNumberedStream(dir, "C0003.MOV", {.gop = 25, .audioCodec = "aac"});
    damagePicture(mov, packetOfPicture(mov, 61));
    const fs::path ts = makeNumberedStream(dir, "00009.MTS", {.gop = 25, .audioCodec = "aac"});
    losePicture(ts, 61);
    ASSERT_EQ(pictureTimes(ts).size(), 74u);
    struct Case {
        fs::path source;
        int in, count;                  // pictures
        std::vector<ExportPreset> presets;
        std::vector<int> pictures;      // what the file shows
        std::string outcome;            // the note, or "throws: " and the failure
    };
    const std::vector<ExportPreset> both{ExportPreset::passthrough, ExportPreset::highestQuality};
    const Case cases[]{
        {mov, 61, 5, both, {62, 63, 64, 65},
         "1 of the 5 pictures of C0003.MOV in this range was left out: it cannot be decoded."},
        {mov, 61, 1, both, {},
         "throws: Only 0 of the 1 pictures of C0003.MOV in this range could be exported: it cannot be decoded."},
        // Re-encoded, a damaged picture inside the range is told too.
        {mov, 58, 6, {ExportPreset::highestQuality}, {58, 59, 60, 62, 63},
         "1 of the 6 pictures of C0003.MOV in this range was left out: it cannot be decoded."},
        {ts, 58, 6, both, {58, 59, 60, 62, 63},
         "1 of the 6 pictures of 00009.MTS in this range was left out: it cannot be decoded."},
        {ts, 61, 5, both, {62, 63, 64, 65},
         "1 of the 5 pictures of 00009.MTS in this range was left out: it cannot be decoded."},
        {ts, 57, 4, both, {57, 58, 59, 60}, ""},
        {ts, 61, 1, both, {},
         "throws: Only 0 of the 1 pictures of 00009.MTS in this range could be exported: it cannot be decoded."},
    };
    for (const Case& c : cases) {
        for (const ExportPreset preset : c.presets) {
            const std::string name = c.source.filename().string() + "-" + std::to_string(c.in) + "-" +
                                     std::to_string(c.count) + "-" + std::string(exportPresetName(preset)) + ".mp4";
            SCOPED_TRACE(name);
            const fs::path out = dir / name;
            MediaExportSession session(c.source, preset);
            session.setOutputPath(out);
            session.setTimeRange(MediaTimeRange{MediaTime(c.in, 25), MediaTime(c.count, 25)});
            std::string outcome;
            try {
                session.run();
                outcome = session.notes().empty() ? "" : session.notes().front();
                EXPECT_EQ(pictureNumbers(out), c.pictures);
            } catch (const MediaError& e) {
                EXPECT_EQ(e.kind(), MediaError::Kind::decodeFailed);
                outcome = std::string("throws: ") + e.what();
                EXPECT_FALSE(fs::exists(out));
            }
            EXPECT_EQ(outcome, c.outcome);
        }
    }
}

// The same far into a long group, where a pass-through decodes the run from the keyframe on frame threads: what it
// tells is what the decoder gives, as in a short one.
TEST(UndecodablePicturesTest, ATrimLateInALongGroupTellsADamagedOrLostInPointAlike) {
    TempDir dir;
    // One group of 75 pictures with three B-frames between the others: picture 61 is one.
    const fs::path mov = makeNumberedStream(dir, "C0004.MOV", {.gop = 75, .audioCodec = "aac"});
    damagePicture(mov, packetOfPicture(mov, 61));
    const fs::path whole = makeNumberedStream(dir, "C0005.MOV", {.gop = 75, .audioCodec = "aac"});
    const fs::path ts = makeNumberedStream(dir, "00010.MTS", {.gop = 75, .audioCodec = "aac"});
    losePicture(ts, 61);
    struct Case {
        fs::path source;
        int in, count;              // pictures
        std::vector<int> pictures;  // what the file shows
        std::string outcome;        // the note, or "throws: " and the failure
    };
    const std::string leftOut = " in this range was left out: it cannot be decoded.";
    const std::string noneOut = " in this range could be exported: it cannot be decoded.";
    const Case cases[]{
        {mov, 61, 5, {62, 63, 64, 65}, "1 of the 5 pictures of C0004.MOV" + leftOut},
        {mov, 61, 1, {}, "throws: Only 0 of the 1 pictures of C0004.MOV" + noneOut},
        {ts, 58, 6, {58, 59, 60, 62, 63}, "1 of the 6 pictures of 00010.MTS" + leftOut},
        {ts, 61, 1, {}, "throws: Only 0 of the 1 pictures of 00010.MTS" + noneOut},
        {whole, 62, 5, {62, 63, 64, 65, 66}, ""},
        {whole, 71, 4, {71, 72, 73, 74}, ""},
    };
    // The note, or "throws: " and the failure.
    const auto trim = [&dir](const Case& c) -> std::string {
        const fs::path out =
            dir / (c.source.filename().string() + "-" + std::to_string(c.in) + "-" + std::to_string(c.count) + ".mp4");
        MediaExportSession session(c.source, ExportPreset::passthrough);
        session.setOutputPath(out);
        session.setTimeRange(MediaTimeRange{MediaTime(c.in, 25), MediaTime(c.count, 25)});
        try {
            session.run();
        } catch (const MediaError& e) {
            EXPECT_EQ(e.kind(), MediaError::Kind::decodeFailed);
            EXPECT_FALSE(fs::exists(out));
            return std::string("throws: ") + e.what();
        }
        EXPECT_EQ(pictureNumbers(out), c.pictures);
        return session.notes().empty() ? "" : session.notes().front();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.filename().string() + " from " + std::to_string(c.in));
        EXPECT_EQ(trim(c), c.outcome);
    }
}

namespace {

// A picture stream of 25 pictures a second on a clock of 1/25 s, its picture starts being their numbers.
struct Stream {
    Stream() : context(avformat_alloc_context()), stream(avformat_new_stream(context, nullptr)) {
        stream->time_base = AVRational{1, 25};
        stream->avg_frame_rate = stream->r_frame_rate = AVRational{25, 1};
    }
    ~Stream() { avformat_free_context(context); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    AVFormatContext* context;
    AVStream* stream;
};

void hold(PictureTally& tally, int64_t start, bool key) {
    ff::PacketPtr packet = ff::makePacket();
    packet->pts = packet->dts = start;
    packet->flags = key ? AV_PKT_FLAG_KEY : 0;
    tally.held(packet.get());
}

}  // namespace

// The tally's rules on their own: pictures 0 to 9 of a range, held, given by the decoder and got by the output.
TEST(UndecodablePicturesTest, TheTallyLeavesOutOnlyWhatNoDecoderGivesAndFailsOtherwise) {
    struct Case {
        const char* label;
        int firstKey;               // packets before it cannot be decoded
        std::vector<int64_t> gave;  // what the decoder gave
        std::vector<int64_t> got;   // what the output got
        std::string outcome;        // the note, or "throws: " and the failure
    };
    const std::vector<int64_t> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Case cases[]{
        {"whole", 0, all, all, ""},
        {"mid-group", 3, {3, 4, 5, 6, 7, 8, 9}, {3, 4, 5, 6, 7, 8, 9},
         "3 of the 10 pictures of a.ts in this range were left out: its pictures before the first keyframe cannot be "
         "decoded."},
        {"open group", 0, {2, 3, 4, 5, 6, 7, 8, 9}, {2, 3, 4, 5, 6, 7, 8, 9},
         "2 of the 10 pictures of a.ts in this range were left out: its pictures before the first keyframe cannot be "
         "decoded."},
        {"damaged", 0, {0, 1, 2, 3, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 5, 6, 7, 8, 9},
         "1 of the 10 pictures of a.ts in this range was left out: it cannot be decoded."},
        {"both", 2, {2, 3, 4, 5, 7, 9}, {2, 3, 4, 5, 7, 9},
         "4 of the 10 pictures of a.ts in this range were left out: its pictures before the first keyframe and 2 "
         "later pictures cannot be decoded."},
        {"lacks one given", 0, all, {0, 1, 2, 3, 4, 6, 7, 8, 9},
         "throws: Only 9 of the 10 pictures of a.ts in this range could be exported."},
        {"none given", 10, {}, {},
         "throws: Only 0 of the 10 pictures of a.ts in this range could be exported: its pictures before the first "
         "keyframe cannot be decoded."},
        {"none got", 0, all, {}, "throws: Only 0 of the 10 pictures of a.ts in this range could be exported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Stream s;
        PictureTally tally(s.stream, 0, 10, true);
        for (int64_t start = 0; start < 12; ++start) hold(tally, start, start == c.firstKey);
        for (const int64_t start : c.gave) tally.gave(start);
        for (const int64_t start : c.got) tally.got(start);
        std::string outcome;
        try {
            outcome = tally.check("a.ts", false).value_or("");
        } catch (const MediaError& e) {
            EXPECT_EQ(e.kind(), MediaError::Kind::decodeFailed);
            outcome = std::string("throws: ") + e.what();
        }
        EXPECT_EQ(outcome, c.outcome);
    }

    // Copied unchanged, every packet from the first keyframe on stands for a picture a decoder gives.
    Stream s;
    PictureTally copied(s.stream, 0, INT64_MAX, false);
    for (int64_t start = 0; start < 10; ++start) hold(copied, start, start == 4);
    for (int64_t start = 4; start < 10; ++start) copied.got(start);
    EXPECT_EQ(copied.check("a.ts", true),
              "4 of the 10 pictures of a.ts were left out: its pictures before the first keyframe cannot be decoded.");
}
