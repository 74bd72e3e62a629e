/*
 * Checks that a track's rotation, size and frame rate turn into the right composition, and that
 * the grade attached to a composition changes pixels exactly as the colour service does when
 * called directly. Pixel checks send the same four-pixel frame down two paths, the composition's
 * filter and ColorRenderService::apply, and compare the bytes, so no expected colours are written
 * down. Where a test needs the values a preview was built from, it takes the PreviewCompositor
 * back out of the filter. Pictures come from small generated clips or from tracks filled in by
 * hand.
 */
#include "color/engine/PreviewCompositor.h"

#include "color/engine/ColorRenderService.h"
#include "color/engine/TrackComposition.h"
#include "platform/WorkerPool.h"
#include "platform/media/MediaAsset.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

// A colour service whose LUT ids are "<id>.cube" files in a temporary folder, holding "swap": a cube that
// swaps red and blue.
struct Fixture {
    // The order of these members matters: they are destroyed bottom to top, so the service is gone
    // before the pool it was given and the folder its resolver looks in.
    TempDir dir;
    WorkerPool pool{2};
    // The resolver reads `dir` through `this`, so a Fixture has to stay where it was built. An id
    // with no matching file gives nullopt.
    ColorRenderService colors{pool, [this](const std::string& id) -> std::optional<fs::path> {
                                  const auto path = dir / (id + ".cube");
                                  return fs::exists(path) ? std::optional(path) : std::nullopt;
                              }};
    // The resolver checks the folder at each call, so the cube can be written after the service
    // exists, as long as that is before the first lookup.
    Fixture() {
        std::ostringstream cube;
        cube << "LUT_3D_SIZE 17\n";
        // A .cube file lists its entries with red changing fastest, then green, then blue. Writing
        // b first and r last makes the swap: the entry for pure red (r = 16, g = 0, b = 0) reads
        // "0 0 1", pure blue. 17 points make 16 steps, so the values run from 0 to 1 exactly.
        for (int b = 0; b < 17; ++b)
            for (int g = 0; g < 17; ++g)
                for (int r = 0; r < 17; ++r) cube << b / 16.0 << ' ' << g / 16.0 << ' ' << r / 16.0 << '\n';
        writeFile(dir / "swap.cube", cube.str());
    }
};

// With no arguments this is enabled yet neutral, which lets the tests tell "switched on" apart
// from "has an effect".
ColorAdjustment grade(double exposure = 0, double saturation = 0) {
    ColorAdjustment a;
    a.enabled = true;
    a.exposure = exposure;
    a.saturation = saturation;
    return a;
}

ColorAdjustment warm() { return grade(0.7); }
ColorAdjustment grey() { return grade(0, -1); }

// The id is set at every intensity, so swapLUT(0) still names a LUT although none of it is mixed
// in.
ColorAdjustment swapLUT(double intensity) {
    ColorAdjustment a = grade();
    a.lutId = "swap";
    a.lutIntensity = intensity;
    return a;
}

// A small frame of distinct colours, rgba8.
struct Frame {
    // Alpha is 255, 128, 255 and 0 in turn, so a grade that touched it would show in the byte
    // comparison.
    std::vector<uint8_t> bytes{200, 40, 90, 255, 10, 120, 240, 128, 90, 90, 90, 255, 255, 0, 30, 0};
    // The returned frame points into `bytes` and must not outlive this object. Two pixels of 4
    // bytes make the row length of 8.
    VideoFrame frame() { return {VideoFrame::Format::rgba8, 2, 2, bytes.data(), 8, MediaTime::zero()}; }
};

// An empty filter leaves the bytes as they were, so a result equal to `untouched` doesn't prove
// that a filter exists; a test that cares has to assert that separately.
std::vector<uint8_t> filtered(const FrameFilter& filter) {
    Frame f;
    VideoFrame frame = f.frame();
    if (filter) filter(frame);
    return f.bytes;
}

std::vector<uint8_t> gradedBy(ColorRenderService& colors, const ColorAdjustment& adjustment) {
    Frame f;
    colors.apply({f.bytes.data(), 2, 2, 8, PixelFormat::rgba8}, adjustment);
    return f.bytes;
}

const std::vector<uint8_t> untouched = Frame{}.bytes;

MediaTrack track1080(AffineTransform transform = {}) {
    MediaTrack track;
    track.naturalWidth = 1920;
    track.naturalHeight = 1080;
    track.preferredTransform = transform;
    track.nominalFrameDuration = {1, 25};
    return track;
}

// A composition's turn and render size.
struct Shape {
    // No value differs from 0 in the comparison below: a mirrored file has no turn at all, an
    // upright one a turn of 0.
    std::optional<int> turn;
    int width = 0, height = 0;
    friend bool operator==(const Shape&, const Shape&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Shape& s) {
        return out << (s.turn ? std::to_string(*s.turn) : "none") << ' ' << s.width << 'x' << s.height;
    }
};

Shape shapeOf(const VideoComposition& c) {
    return {c.picture.rotationDegrees, c.renderWidth, c.renderHeight};
}

// Maps (x, y) to (1080 - y, x): the stored corner (0, 0) lands at the top right, (1080, 0), and
// (0, 1080) at (0, 0). Without the shift of 1080 the turned picture would lie at negative x.
const AffineTransform kQuarterTurn{0, 1, -1, 0, 1080, 0};

}  // namespace

TEST(TrackComposition, RotationAndRenderSize) {
    struct Case {
        const char* what;
        MediaTrack track;
        std::optional<int> manual;
        Shape shape;
    };
    // Angles are brought into 0 to 359: -90 + 360 = 270 and 450 - 360 = 90. A turn of 90 or 270
    // swaps width and height, while 180 keeps them.
    const Case cases[] = {
        {"no rotation", track1080(), std::nullopt, {0, 1920, 1080}},
        {"0", track1080(), 0, {0, 1920, 1080}},
        {"90", track1080(), 90, {90, 1080, 1920}},
        {"-90", track1080(), -90, {270, 1080, 1920}},
        {"270", track1080(), 270, {270, 1080, 1920}},
        {"180", track1080(), 180, {180, 1920, 1080}},
        {"450", track1080(), 450, {90, 1080, 1920}},
        {"file turned, no rotation", track1080(kQuarterTurn), std::nullopt, {90, 1080, 1920}},
        {"file turned, manual 0 replaces it", track1080(kQuarterTurn), 0, {0, 1920, 1080}},
        {"file mirrored: drawn as stored", track1080({-1, 0, 0, 1, 1920, 0}), std::nullopt, {std::nullopt, 1920, 1080}},
    };
    for (const Case& c : cases) {
        const auto composition = trackComposition(c.track, c.manual);
        ASSERT_TRUE(composition) << c.what;
        EXPECT_EQ(shapeOf(*composition), c.shape) << c.what;
        // A turn alone brings no grade; trackComposition settles only geometry and timing here.
        EXPECT_FALSE(composition->picture.grade) << c.what;
    }
    MediaTrack empty = track1080();
    empty.naturalHeight = 0;
    EXPECT_FALSE(trackComposition(empty, 90));
    EXPECT_FALSE(trackComposition(empty, std::nullopt));
}

TEST(TrackComposition, FrameDurationIsExactOrOneThirtieth) {
    TempDir dir;
    struct Case {
        QString rate;
        MediaTime frame;
    };
    // One picture at 30000/1001 lasts 1001/30000 s, about 33 µs longer than 1/30 s. Rounding to
    // 1/30 would drift by a whole picture after some 1000 pictures, hence the exact fractions.
    for (const Case& c : {Case{"25", {1, 25}}, Case{"30000/1001", {1001, 30000}}, Case{"24000/1001", {1001, 24000}}}) {
        const auto path = makeClipAtRate(dir, c.rate);
        const auto composition = trackComposition(*MediaAsset::open(path).firstVideoTrack(), 90);
        ASSERT_TRUE(composition);
        const MediaTime d = composition->frameDuration;
        EXPECT_EQ(d, c.frame) << c.rate.toStdString() << ": " << d.value << '/' << d.timescale;
    }
    // A stream that states no rate (FFmpeg reports 0 for both an absent and a zero rate).
    MediaTrack unstated = track1080();
    unstated.nominalFrameRate = 0;
    unstated.nominalFrameDuration = MediaTime::invalid();
    const MediaTime d = trackComposition(unstated, 90)->frameDuration;
    // Value and timescale are checked separately, so an equal fraction such as 20/600 would not
    // pass.
    EXPECT_EQ(d.value, 1);
    EXPECT_EQ(d.timescale, 30);
}

TEST(PreviewComposition, NothingWithoutRotationOrActiveGrade) {
    Fixture f;
    const auto asset = MediaAsset::open(makeClip(f.dir, "clip.mp4", 0.5));
    ColorAdjustment disabled = warm();
    disabled.enabled = false;
    ColorAdjustment neutral = grade();
    // An intensity with no LUT named has nothing to mix in, so this still counts as neutral.
    neutral.lutIntensity = 0.4;
    for (const auto& adjustment : {std::optional<ColorAdjustment>{}, std::optional(disabled), std::optional(neutral)})
        EXPECT_FALSE(makeColorPreviewComposition(f.colors, asset, std::nullopt, adjustment));
    // No picture to turn.
    EXPECT_FALSE(makeColorPreviewComposition(f.colors, MediaAsset::open(makeAudioOnly(f.dir)), 90, warm()));
}

TEST(PreviewComposition, RotationZeroWithNeutralGradeDrawsTheStoredPicture) {
    Fixture f;
    const auto asset = MediaAsset::open(makeRotatedClip(f.dir));
    // A manual 0 is a request of its own: it is enough to build a composition, where the same
    // neutral grade without a rotation gives none.
    const auto composition = makeColorPreviewComposition(f.colors, asset, 0, grade());
    ASSERT_TRUE(composition);
    // The file's own turn is replaced by the manual 0: the stored 320×240 picture.
    EXPECT_EQ(shapeOf(*composition), (Shape{0, 320, 240}));
    EXPECT_EQ(composition->frameDuration, MediaTime(1, 30));
    ASSERT_TRUE(composition->picture.grade);
    EXPECT_EQ(filtered(composition->picture.grade), untouched);
    // target() gives a pointer only when the filter holds exactly a PreviewCompositor and null
    // otherwise, so it is asserted before use.
    const auto* compositor = composition->picture.grade.target<PreviewCompositor>();
    ASSERT_TRUE(compositor);
    EXPECT_EQ(compositor->data().manualRotationDegrees, 0);
    EXPECT_EQ(compositor->data().colorAdjustment, grade());
}

TEST(PreviewComposition, RotationIsKeptAsPassedAndTheFileTurnsWithoutOne) {
    Fixture f;
    const auto asset = MediaAsset::open(makeRotatedClip(f.dir));
    const auto turned = makeColorPreviewComposition(f.colors, asset, -90, std::nullopt);
    ASSERT_TRUE(turned);
    EXPECT_EQ(shapeOf(*turned), (Shape{270, 240, 320}));
    // The compositor keeps the caller's -90, while the picture is drawn with the normalised 270.
    EXPECT_EQ(turned->picture.grade.target<PreviewCompositor>()->data().manualRotationDegrees, -90);
    EXPECT_EQ(filtered(turned->picture.grade), untouched);

    // Graded without a manual rotation: the picture is turned as the file asks, so it fills the render size.
    const auto graded = makeColorPreviewComposition(f.colors, asset, std::nullopt, warm());
    ASSERT_TRUE(graded);
    EXPECT_EQ(shapeOf(*graded), (Shape{270, 240, 320}));
    EXPECT_EQ(filtered(graded->picture.grade), gradedBy(f.colors, warm()));
}

TEST(PreviewComposition, LUTAtIntensityZeroBuildsACompositionThatChangesNothing) {
    Fixture f;
    const auto asset = MediaAsset::open(makeClip(f.dir, "clip.mp4", 0.5));
    // Guards the test: were the LUT missing or without effect, the checks at intensity 0 would
    // pass for the wrong reason.
    ASSERT_NE(filtered(f.colors.makeGradeFilter(swapLUT(1))), untouched);  // the LUT does change pixels
    const auto preview = makeColorPreviewComposition(f.colors, asset, std::nullopt, swapLUT(0));
    const auto exported = f.colors.makeVideoComposition(asset, swapLUT(0));
    for (const auto* composition : {&preview, &exported}) {
        ASSERT_TRUE(*composition);
        EXPECT_EQ(filtered((*composition)->picture.grade), untouched);
    }
}

TEST(PreviewComposition, GradeIsTakenWhenBuilt) {
    Fixture f;
    const auto asset = MediaAsset::open(makeClip(f.dir, "clip.mp4", 0.5));
    std::optional<ColorAdjustment> clipGrade = warm();
    const auto preview = makeColorPreviewComposition(f.colors, asset, 90, clipGrade);
    const auto exported = f.colors.makeVideoComposition(asset, *clipGrade);
    // Changing the source after building shows that both compositions hold their own copy; one
    // that still read `clipGrade` would now come out dark and grey.
    clipGrade->exposure = -2;
    clipGrade->saturation = -1;
    ASSERT_TRUE(preview && exported);
    EXPECT_EQ(filtered(preview->picture.grade), gradedBy(f.colors, warm()));
    EXPECT_EQ(filtered(exported->picture.grade), gradedBy(f.colors, warm()));
    EXPECT_EQ(preview->picture.grade.target<PreviewCompositor>()->data().colorAdjustment, warm());
}

TEST(PreviewComposition, EachCompositionKeepsItsOwnRotationAndGrade) {
    Fixture f;
    const auto clipA = MediaAsset::open(makeClip(f.dir, "a.mp4", 0.5));  // 320×240
    const auto clipBPath = f.dir / "b.mp4";
    // A size unlike clip A's makes a mix-up of the two render sizes visible.
    generateTestClip(clipBPath, 0.5, 160, 96);
    const auto clipB = MediaAsset::open(clipBPath);

    const auto a = makeColorPreviewComposition(f.colors, clipA, 90, warm());
    const auto b = makeColorPreviewComposition(f.colors, clipB, 180, grey());
    ASSERT_TRUE(a && b);
    ASSERT_NE(gradedBy(f.colors, warm()), gradedBy(f.colors, grey()));

    // A's frames, drawn after B was built, still come out with A's turn, size and grade.
    EXPECT_EQ(shapeOf(*a), (Shape{90, 240, 320}));
    EXPECT_EQ(filtered(a->picture.grade), gradedBy(f.colors, warm()));
    EXPECT_EQ(a->picture.grade.target<PreviewCompositor>()->data().manualRotationDegrees, 90);
    EXPECT_EQ(a->picture.grade.target<PreviewCompositor>()->data().colorAdjustment, warm());

    EXPECT_EQ(shapeOf(*b), (Shape{180, 160, 96}));
    EXPECT_EQ(filtered(b->picture.grade), gradedBy(f.colors, grey()));
}

TEST(GradedComposition, OnlyForAGradeThatChangesSomethingAndTurnedAsTheFileAsks) {
    Fixture f;
    const auto rotated = MediaAsset::open(makeRotatedClip(f.dir));
    ColorAdjustment disabled = warm();
    disabled.enabled = false;
    ColorAdjustment neutral = grade();
    neutral.lutIntensity = 0.5;
    // Unlike the preview, this takes no manual rotation, so the file's own turn is no reason to
    // build a composition when the grade does nothing.
    EXPECT_FALSE(f.colors.makeVideoComposition(rotated, disabled));
    EXPECT_FALSE(f.colors.makeVideoComposition(rotated, neutral));
    EXPECT_FALSE(f.colors.makeVideoComposition(MediaAsset::open(makeAudioOnly(f.dir)), warm()));

    const auto composition = f.colors.makeVideoComposition(rotated, warm());
    ASSERT_TRUE(composition);
    EXPECT_EQ(shapeOf(*composition), (Shape{270, 240, 320}));
    EXPECT_EQ(composition->frameDuration, MediaTime(1, 30));
    EXPECT_EQ(filtered(composition->picture.grade), gradedBy(f.colors, warm()));
}

TEST(GradeFilter, GradesBothDepthsSkipsFramesWithoutPixelsAndOutlivesTheService) {
    WorkerPool pool{2};
    auto colors = std::make_unique<ColorRenderService>(pool, [](const std::string&) { return std::nullopt; });
    // A neutral grade gives an empty filter rather than one that does nothing, so callers can test
    // for it.
    EXPECT_FALSE(colors->makeGradeFilter(grade()));  // nothing to do
    const FrameFilter filter = colors->makeGradeFilter(warm());
    ASSERT_TRUE(filter);

    // Two pixels of four 16-bit channels, 16 bytes a row, with both ends of the range, 0 and
    // 65535, among them.
    std::vector<uint16_t> wide{50000, 1000, 30000, 65535, 0, 65535, 12345, 4000};
    std::vector<uint16_t> wideGraded = wide;
    colors->apply({wideGraded.data(), 2, 1, 16, PixelFormat::rgba16}, warm());
    ASSERT_NE(wideGraded, wide);
    // Both expected results need the service, so they are made before it is destroyed below.
    const std::vector<uint8_t> narrowGraded = gradedBy(*colors, warm());

    // The filter owns its baked grade: the service may go first (the pool must not).
    colors.reset();
    EXPECT_EQ(filtered(filter), narrowGraded);
    VideoFrame wideFrame{VideoFrame::Format::rgba16, 2, 1, reinterpret_cast<uint8_t*>(wide.data()), 16, {}};
    filter(wideFrame);
    EXPECT_EQ(wide, wideGraded);

    Frame f;
    // In turn: no data, no width, and a row too short for its format, since two rgba16 pixels need
    // 16 bytes and the frame states 8. The last two point at real bytes, so any write would show
    // in `f`.
    for (VideoFrame bad : {VideoFrame{VideoFrame::Format::rgba8, 2, 2, nullptr, 8, {}},
                           VideoFrame{VideoFrame::Format::rgba8, 0, 2, f.bytes.data(), 8, {}},
                           VideoFrame{VideoFrame::Format::rgba16, 2, 2, f.bytes.data(), 8, {}}}) {
        filter(bad);
        EXPECT_EQ(f.bytes, untouched);
    }
}
