/*
 * Checks how a PictureRecipe (turn, crop keys, fit and grade) becomes a plan in stored pixels, and
 * that the player's PictureStage and the export's TranscodePicture carry out that plan alike. The
 * first tests compare only numbers for a 640 × 360 picture. Later ones draw a four-coloured frame
 * through both paths with drawBoth and compare the images, or run a whole export and read the file
 * back. The last two look inside the scaling: the halving of held pictures, and the 4:2:0
 * conversion against a single direct one.
 */
#include "platform/media/PictureRecipe.h"

#include "platform/media/FrameGrabber.h"
#include "platform/media/MediaAsset.h"
#include "platform/media/MediaExportSession.h"
#include "platform/media/PictureStage.h"
#include "platform/media/TranscodePicture.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>
#include <QImage>

#include <array>
#include <tuple>

using namespace dorvik;
using namespace dorvik::test;

namespace {

// QRgb is 0xAARRGGBB, so these are opaque; quarterColours forces the alpha to 255 as well, which
// lets its results be compared with them directly.
constexpr QRgb kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff, kWhite = 0xffffffff;

// A 64 × 32 RGBA picture in four solid quarters: red, green on top; blue, white below.
ff::FramePtr quarters() {
    ff::FramePtr f = ff::makeFrame();
    f->format = AV_PIX_FMT_RGBA;
    f->width = 64;
    f->height = 32;
    // EXPECT, not ASSERT, because a fatal assertion returns without a value and cannot stand in a
    // function that returns a frame.
    EXPECT_GE(av_frame_get_buffer(f.get(), 0), 0);
    for (int y = 0; y < f->height; ++y) {
        for (int x = 0; x < f->width; ++x) {
            const QRgb c = y < 16 ? (x < 32 ? kRed : kGreen) : (x < 32 ? kBlue : kWhite);
            // Rows are addressed through linesize, since the buffer may pad a row beyond its 64 ×
            // 4 = 256 bytes.
            uint8_t* p = f->data[0] + y * f->linesize[0] + x * 4;
            p[0] = qRed(c), p[1] = qGreen(c), p[2] = qBlue(c), p[3] = 255;
        }
    }
    return f;
}

// The colours at the middle of the four quarters of an image: top-left, top-right, bottom-left, bottom-right.
std::array<QRgb, 4> quarterColours(const QImage& image) {
    const int w = image.width(), h = image.height();
    // Sampling at a quarter and three quarters of each side stays clear of the seams: for 64 × 32
    // the points are (16, 8), (48, 8), (16, 24) and (48, 24).
    return {image.pixel(w / 4, h / 4) | 0xff000000, image.pixel(3 * w / 4, h / 4) | 0xff000000,
            image.pixel(w / 4, 3 * h / 4) | 0xff000000, image.pixel(3 * w / 4, 3 * h / 4) | 0xff000000};
}

QImage imageOf(const AVFrame* rgba) {
    // A QImage built on foreign memory does not own it; the copy lets the result outlive the
    // frame.
    return QImage(rgba->data[0], rgba->width, rgba->height, rgba->linesize[0], QImage::Format_RGBA8888).copy();
}

// What the player's stage and the transcoder's stage draw of one picture by one recipe.
struct BothPaths {
    QImage player, exported;
};

BothPaths drawBoth(const AVFrame* frame, const PictureRecipe& recipe, MediaTime time) {
    PictureStage stage;
    BothPaths out;
    // QImage equality also compares the format, so the player's picture is brought to the one
    // imageOf uses.
    out.player = stage.render(frame, time, &recipe, {}).convertToFormat(QImage::Format_RGBA8888);
    // The transcoder is given the size after the turn, so a 64 × 32 picture turned by 90° gets a
    // 32 × 64 target.
    const auto [w, h] = recipe.plan(frame->width, frame->height, time).turnedSize();
    TranscodePicture transcode(recipe, w, h, false);
    const AVFrame* drawn = transcode.draw(frame, time, time);
    EXPECT_NE(drawn, nullptr);
    // Without a picture, exported stays a null image and the caller's comparison fails instead of
    // a null frame being read.
    if (drawn) out.exported = imageOf(drawn);
    return out;
}

// Keeps the colours; marks that the grade ran on the finished picture.
FrameFilter countingGrade(int* calls, QSize* size) {
    // The filter keeps bare pointers, so the counter and the size must outlive the recipe that
    // holds it.
    return [calls, size](VideoFrame& f) {
        ++*calls;
        *size = {f.width, f.height};
    };
}

}  // namespace

TEST(PictureRecipeTest, TurnsAndFitsToTheTarget) {
    struct Case {
        std::optional<int> degrees;
        PictureFit fit;
        int turns;
        int width, height;  // the scaled picture before its turn
    };
    // Fitting 640 × 360 inside 200 × 200 scales by 0.3125 to 200 × 112.5, rounded to 113. Angles
    // wrap round a full circle: -90 gives three quarter turns and 450 gives one. The fill box
    // describes the turned picture, so with one quarter turn 1080 × 1920 is planned as 1920 ×
    // 1080. A height of 0 sets no limit, as the last row shows.
    const Case cases[] = {
        {std::nullopt, {}, 0, 640, 360},
        {0, PictureFit::inside(200, 200), 0, 200, 113},
        {90, PictureFit::inside(200, 200), 1, 200, 113},
        {180, PictureFit::inside(200, 200), 2, 200, 113},
        {270, PictureFit::inside(360, 360), 3, 360, 203},
        {-90, PictureFit::inside(1920, 1080), 3, 640, 360},  // never enlarged
        {450, PictureFit::fill(1080, 1920), 1, 1920, 1080},  // stretched to the turned box
        {45, PictureFit::fill(1080, 1920), 0, 1080, 1920},   // not a quarter turn: none
        {0, PictureFit::inside(1920, 1080, true), 0, 640, 360},
        {0, PictureFit::inside(101, 0, true), 0, 102, 56},  // 101 × 56.8 made even
    };
    for (const Case& c : cases) {
        PictureRecipe recipe;
        recipe.rotationDegrees = c.degrees;
        recipe.fit = c.fit;
        const PictureRecipe::Plan plan = recipe.plan(640, 360, MediaTime::zero());
        const std::string label = c.degrees ? std::to_string(*c.degrees) : "none";
        EXPECT_EQ(plan.quarterTurns, c.turns) << label;
        EXPECT_EQ(std::pair(plan.width, plan.height), std::pair(c.width, c.height)) << label;
        EXPECT_FALSE(plan.cropped) << label;
    }
}

TEST(PictureRecipeTest, ExportPresetsSizeThroughTheFit) {
    EXPECT_EQ(exportOutputSize(ExportPreset::hd1920x1080, 3840, 2160), std::pair(1920, 1080));
    // Both sides come out even, here by going up one: 641 to 642 and 359 to 360.
    EXPECT_EQ(exportOutputSize(ExportPreset::highestQuality, 641, 359), std::pair(642, 360));
    // The preset's box is not turned for an upright picture: the height limits it, 1080 / 1920 =
    // 0.5625, and 1080 × 0.5625 = 607.5 becomes 608.
    EXPECT_EQ(exportPictureFit(ExportPreset::hd1920x1080).apply(1080, 1920), std::pair(608, 1080));
}

TEST(PictureRecipeTest, CropPansBetweenKeysInTime) {
    PictureRecipe recipe;
    recipe.crop = {{MediaTime::fromSeconds(1), {0, 0, 0.5, 1}}, {MediaTime::fromSeconds(3), {0.5, 0, 0.5, 1}}};
    struct Case {
        double seconds;
        double x;
    };
    // Between keys the crop moves linearly: 2.5 s is three quarters of the way from 1 s to 3 s, so
    // x is 0.75 × 0.5 = 0.375. Before the first key and after the last the nearest key holds.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0.25}, Case{2.5, 0.375}, Case{3, 0.5}, Case{9, 0.5}}) {
        const auto rect = recipe.cropAt(MediaTime::fromSeconds(c.seconds));
        ASSERT_TRUE(rect);
        EXPECT_DOUBLE_EQ(rect->x, c.x) << c.seconds;
        EXPECT_DOUBLE_EQ(rect->width, 0.5) << c.seconds;
    }
    EXPECT_FALSE(PictureRecipe{}.cropAt(MediaTime::zero()));
    // In stored pixels: a quarter of 640 from the left at 2 s.
    const PictureRecipe::Plan plan = recipe.plan(640, 360, MediaTime::fromSeconds(2));
    EXPECT_TRUE(plan.cropped);
    EXPECT_EQ(std::tuple(plan.cropX, plan.cropY, plan.cropWidth, plan.cropHeight), std::tuple(160, 0, 320, 360));
    // With no fit set, the picture keeps the size of its crop.
    EXPECT_EQ(std::pair(plan.width, plan.height), std::pair(320, 360));
}

TEST(PictureRecipeTest, CropIsTakenOnTheTurnedPicture) {
    // The top half of the picture turned a quarter clockwise is the left half of the stored one, and so on.
    struct Case {
        int degrees;
        PictureRect top;  // the upper half of the turned picture
        int x, y, width, height;
    };
    // A turn of 180° puts the stored bottom half on top, hence y = 180; a turn of 270° puts the
    // stored right half there, hence x = 320. In the clamped row the left edge moves from -1 to 0
    // and the far edges stop at 1. The empty rectangle still yields one pixel, at 0.2 × 640 = 128
    // and 0.2 × 360 = 72.
    const Case cases[] = {
        {0, {0, 0, 1, 0.5}, 0, 0, 640, 180},     {90, {0, 0, 1, 0.5}, 0, 0, 320, 360},
        {180, {0, 0, 1, 0.5}, 0, 180, 640, 180}, {270, {0, 0, 1, 0.5}, 320, 0, 320, 360},
        {0, {-1, 0.5, 9, 9}, 0, 180, 640, 180},  // clamped to the picture
        {0, {0.2, 0.2, 0, 0}, 128, 72, 1, 1},    // never empty
    };
    for (const Case& c : cases) {
        PictureRecipe recipe;
        recipe.rotationDegrees = c.degrees;
        recipe.crop = {{MediaTime::zero(), c.top}};
        const auto p = recipe.plan(640, 360, MediaTime::zero());
        EXPECT_EQ(std::tuple(p.cropX, p.cropY, p.cropWidth, p.cropHeight), std::tuple(c.x, c.y, c.width, c.height))
            << c.degrees;
    }
}

TEST(PictureRecipeTest, PlayerAndExportDrawTheSamePixels) {
    const ff::FramePtr frame = quarters();
    struct Case {
        const char* name;
        std::optional<int> degrees;
        std::vector<PictureCropKey> crop;
        MediaTime time;
        std::array<QRgb, 4> corners;  // top-left, top-right, bottom-left, bottom-right
        QSize size;
    };
    // A clockwise quarter turn brings the bottom-left quarter to the top left, so blue and red end
    // up above white and green. The turned crop then keeps only that upper half, 32 × 32, with
    // blue on the left and red on the right.
    const Case cases[] = {
        {"turn 0", 0, {}, MediaTime::zero(), {kRed, kGreen, kBlue, kWhite}, {64, 32}},
        {"turn 90", 90, {}, MediaTime::zero(), {kBlue, kRed, kWhite, kGreen}, {32, 64}},
        {"turn 180", 180, {}, MediaTime::zero(), {kWhite, kBlue, kGreen, kRed}, {64, 32}},
        {"turn 270", 270, {}, MediaTime::zero(), {kGreen, kWhite, kRed, kBlue}, {32, 64}},
        {"pan start",
         0,
         {{MediaTime::zero(), {0, 0, 0.5, 1}}, {MediaTime::fromSeconds(2), {0.5, 0, 0.5, 1}}},
         MediaTime::zero(),
         {kRed, kRed, kBlue, kBlue},
         {32, 32}},
        {"pan end",
         0,
         {{MediaTime::zero(), {0, 0, 0.5, 1}}, {MediaTime::fromSeconds(2), {0.5, 0, 0.5, 1}}},
         MediaTime::fromSeconds(2),
         {kGreen, kGreen, kWhite, kWhite},
         {32, 32}},
        {"turned crop",
         90,
         {{MediaTime::zero(), {0, 0, 1, 0.5}}},
         MediaTime::zero(),
         {kBlue, kRed, kBlue, kRed},
         {32, 32}},
    };
    for (const Case& c : cases) {
        int calls = 0;
        QSize graded;
        PictureRecipe recipe;
        recipe.rotationDegrees = c.degrees;
        recipe.crop = c.crop;
        recipe.grade = countingGrade(&calls, &graded);
        const BothPaths drawn = drawBoth(frame.get(), recipe, c.time);
        EXPECT_EQ(drawn.player.size(), c.size) << c.name;
        EXPECT_EQ(quarterColours(drawn.player), c.corners) << c.name;
        // These recipes crop and turn but never scale, so the two paths must agree to the last
        // bit.
        EXPECT_EQ(drawn.exported, drawn.player) << c.name;
        // One call from the player and one from the transcoder; a path that skipped the grade or
        // ran it twice would change the count.
        EXPECT_EQ(calls, 2) << c.name;
        // Each call overwrites the size, so this is the one from the transcoder, which draws
        // second. It is the size after crop and turn: 32 × 64 for a turn of 90°.
        EXPECT_EQ(graded, c.size) << c.name;
    }
}

TEST(PictureRecipeTest, ScaledPicturesAgreeAcrossPaths) {
    // The player scales for speed and the export for accuracy: the same places, colours within a few steps.
    const ff::FramePtr frame = quarters();
    for (const int degrees : {0, 90, 180, 270}) {
        PictureRecipe recipe;
        recipe.rotationDegrees = degrees;
        recipe.fit = PictureFit::inside(32, 32);
        recipe.grade = [](VideoFrame&) {};
        const BothPaths drawn = drawBoth(frame.get(), recipe, MediaTime::zero());
        ASSERT_EQ(drawn.exported.size(), drawn.player.size()) << degrees;
        // 64 × 32 fits inside 32 × 32 as 32 × 16, and an odd quarter turn swaps the sides.
        EXPECT_EQ(drawn.player.size(), degrees % 180 ? QSize(16, 32) : QSize(32, 16)) << degrees;
        // The sample points lie well inside solid colour, such as (8, 4) in a 32 × 16 picture with
        // seams at 16 and 8, so different blending at the seams does not reach them.
        EXPECT_EQ(quarterColours(drawn.exported), quarterColours(drawn.player)) << degrees;
    }
}

TEST(PictureRecipeTest, ExportWritesTheTurnedPictureWithoutTheFileRotation) {
    TempDir dir;
    const auto source = makeRotatedClip(dir);  // red above blue, stored 320 × 240, marked as turned 90°
    const auto out = dir / "turned.mp4";
    MediaExportSession session(source, ExportPreset::highestQuality);
    session.setOutputPath(out);
    PictureRecipe recipe;
    recipe.rotationDegrees = 90;
    session.setPictureRecipe(recipe);
    session.run();

    FrameGrabber grabber(out);
    // The grabber obeys a rotation stored in the file; had the export kept the source's, the
    // picture would be turned a second time and fail the size check.
    grabber.setAppliesPreferredTrackTransform(true);
    const QImage first = grabber.imageAt(MediaTime::zero());
    ASSERT_EQ(first.size(), QSize(240, 320));
    // The mask keeps the top three bits of each channel, leaving room for coding loss: 224 to 255
    // counts as full and 0 to 31 as none.
    EXPECT_EQ(quarterColours(first)[0] & 0xffe0e0e0, kBlue & 0xffe0e0e0);  // turned clockwise: blue on the left
    EXPECT_EQ(quarterColours(first)[1] & 0xffe0e0e0, kRed & 0xffe0e0e0);
    // A track without a readable quarter turn and one marked 0° both pass.
    EXPECT_FALSE(MediaAsset::open(out).firstVideoTrack()->preferredTransform.quarterTurnDegrees().value_or(0));
}

TEST(PictureRecipeTest, ExportFillsTheRecipeBox) {
    TempDir dir;
    const auto source = makeClip(dir, "clip.mp4", 1.0);
    const auto out = dir / "fill.mp4";
    MediaExportSession session(source, ExportPreset::hd1920x1080);
    session.setOutputPath(out);
    PictureRecipe recipe;
    recipe.crop = {{MediaTime::zero(), {0.25, 0, 0.5, 1}}};
    // The recipe's own box decides the size, not the preset's 1920 × 1080, and fill stretches the
    // crop to it whatever its shape.
    recipe.fit = PictureFit::fill(90, 160);
    session.setPictureRecipe(recipe);
    session.run();
    EXPECT_EQ(FrameGrabber(out).imageAt(MediaTime::zero()).size(), QSize(90, 160));
}

// Pictures held for backwards playback are halved by 2×2 means as often as they stay at least their drawn size;
// odd sizes repeat their last row and column.
TEST(PictureRecipeTest, HeldPicturesAreHalvedToAtLeastTheirDrawnSize) {
    struct Case {
        int width, height;
        QSize view, held;
    };
    // For a 20 × 10 view, 64 × 32 is halved once to 32 × 16; a second halving to 16 × 8 would be
    // too small. 66 × 34 halves to 33 × 17, which is padded to the even 34 × 18. For 60 × 30 even
    // one halving is too much, so no picture is returned and the size is written as 0 × 0.
    for (const Case& c :
         {Case{64, 32, {32, 16}, {32, 16}}, Case{64, 32, {16, 8}, {16, 8}}, Case{64, 32, {20, 10}, {32, 16}},
          Case{66, 34, {33, 17}, {34, 18}}, Case{64, 32, {60, 30}, {0, 0}}}) {
        ff::FramePtr f = ff::makeFrame();
        f->format = AV_PIX_FMT_YUV420P;
        f->width = c.width;
        f->height = c.height;
        ASSERT_GE(av_frame_get_buffer(f.get(), 0), 0);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < (p ? (c.height + 1) / 2 : c.height); ++y)
                for (int x = 0; x < (p ? (c.width + 1) / 2 : c.width); ++x)
                    f->data[p][y * f->linesize[p] + x] = static_cast<uint8_t>((x * 37 + y * 11 + p * 50) % 256);
        ff::Scaler scaler(false);
        const ff::FramePtr held = PictureStage::shrunk(scaler, f.get(), MediaTime::zero(), nullptr, c.view);
        const QSize size = held ? QSize(held->width, held->height) : QSize(0, 0);
        EXPECT_EQ(size, c.held) << c.width << "x" << c.height << " in " << c.view.width() << "x" << c.view.height();
        // A held width of 32 from 64 passes, as 64 is not below 63; 16 from 64 was halved twice
        // and is skipped.
        if (!held || held->width * 2 < c.width - 1) continue;  // the value check is for a single halving
        const auto at = [&](int p, int x, int y) { return int{f->data[p][y * f->linesize[p] + x]}; };
        // The 2 added before dividing by 4 rounds the mean to nearest. The points lie away from
        // the far edges, so repeated rows and columns play no part.
        for (const auto& [p, x, y] : {std::tuple{0, 0, 0}, std::tuple{0, 5, 3}, std::tuple{1, 2, 1}})
            EXPECT_EQ(held->data[p][y * held->linesize[p] + x],
                      (at(p, 2 * x, 2 * y) + at(p, 2 * x + 1, 2 * y) + at(p, 2 * x, 2 * y + 1) +
                       at(p, 2 * x + 1, 2 * y + 1) + 2) /
                          4)
                << "plane " << p << " at " << x << "," << y;
    }
}

// An 8-bit 4:2:0 picture is scaled into 4:4:4 and converted on its own; the transcoder still draws what one
// accurate conversion straight into RGBA draws, to within the two code values that rounding the 4:4:4 picture
// to 8 bits costs, for a still crop and a turn, for limited and full range.
TEST(PictureRecipeTest, TranscoderDrawsFourTwoZeroAsOneAccurateConversion) {
    ff::FramePtr f = ff::makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = 320;
    f->height = 180;
    f->colorspace = AVCOL_SPC_BT709;
    ASSERT_GE(av_frame_get_buffer(f.get(), 0), 0);
    // Smooth ramps in all three planes, as camera pictures are.
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < (p ? 90 : 180); ++y)
            for (int x = 0; x < (p ? 160 : 320); ++x)
                f->data[p][y * f->linesize[p] + x] =
                    static_cast<uint8_t>(p ? 64 + (x * (p == 1 ? 128 : 60) / 160 + y * (p == 1 ? 0 : 60) / 90)
                                           : 16 + (x * 150 / 320 + y * 69 / 180));
    for (const AVColorRange range : {AVCOL_RANGE_MPEG, AVCOL_RANGE_JPEG})
        for (const int degrees : {0, 90}) {
            // Only the range tag changes between rounds; the same bytes are read as limited and
            // then as full range.
            f->color_range = range;
            PictureRecipe recipe;
            recipe.rotationDegrees = degrees;
            // Unturned, this cuts about 101 of 320 columns, close to the 9:16 shape of the box.
            // Turned, it applies to the 180 × 320 picture, so it takes the full stored width and
            // about 57 of 180 rows.
            recipe.crop = {{MediaTime::zero(), {0.3, 0, 0.3164, 1}}};
            recipe.fit = PictureFit::fill(108, 192);
            recipe.grade = [](VideoFrame&) {};
            const PictureRecipe::Plan plan = recipe.plan(f->width, f->height, MediaTime::zero());
            const auto [w, h] = plan.turnedSize();
            TranscodePicture transcode(recipe, w, h, false);
            const AVFrame* drawn = transcode.draw(f.get(), MediaTime::zero(), MediaTime::zero());
            ASSERT_NE(drawn, nullptr);
            ff::FramePtr straight = ff::makeFrame();
            straight->format = AV_PIX_FMT_RGBA;
            // The reference has the size before the turn, because the scaler does not turn; the
            // rotation follows on the finished image.
            straight->width = plan.width;
            straight->height = plan.height;
            ASSERT_GE(av_frame_get_buffer(straight.get(), 0), 0);
            // The cropped frame is a temporary that lives until the end of this statement, which
            // covers the whole conversion.
            ff::Scaler(true).convert(PictureStage::cropped(f.get(), plan).get(), straight.get());
            QImage expected = imageOf(straight.get());
            // A rotation by 90° only moves pixels, clockwise as in the recipe, so it adds no error
            // of its own.
            if (degrees) expected = expected.transformed(QTransform().rotate(degrees));
            const QImage exported = imageOf(drawn);
            // Fatal, because the loop below reads both images by the expected size.
            ASSERT_EQ(exported.size(), expected.size()) << degrees;
            int largest = 0;
            for (int y = 0; y < expected.height(); ++y)
                for (int x = 0; x < expected.width(); ++x) {
                    const QRgb a = exported.pixel(x, y), b = expected.pixel(x, y);
                    largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b))});
                }
            EXPECT_LE(largest, 2) << "range " << range << ", turn " << degrees;
        }
}
