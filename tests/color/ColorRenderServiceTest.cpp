#include "color/engine/ColorRenderService.h"
#include "color/engine/InputTransformCubes.h"
#include "color/engine/LUTStore.h"
#include "platform/WorkerPool.h"
#include "platform/base/StopFlag.h"
#include "store/LogCapture.h"
#include "support/Fixtures.h"
#include "support/PerturbedValue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <sstream>

using namespace dorvik;
namespace fs = std::filesystem;
using Rgb = ColorPipeline::Rgb;

namespace {

// A 17-cube text whose cells come from `f`.
template <class F>
std::string cubeText(F f) {
    std::ostringstream out;
    out.precision(9);
    out << "LUT_3D_SIZE 17\n";
    for (int b = 0; b < 17; ++b)
        for (int g = 0; g < 17; ++g)
            for (int r = 0; r < 17; ++r) {
                const Rgb c = f(r / 16.0, g / 16.0, b / 16.0);
                out << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
            }
    return out.str();
}

// A service whose LUT ids are files in a temporary folder: "<id>.cube".
struct Fixture {
    test::TempDir dir;
    WorkerPool pool{3};
    ColorRenderService service{pool, [this](const std::string& id) { return file(id); }};
    std::optional<fs::path> file(const std::string& id) const {
        const auto path = dir / (id + ".cube");
        if (!fs::exists(path)) return std::nullopt;
        return path;
    }
    void write(const std::string& id, const std::string& text) { test::writeFile(dir / (id + ".cube"), text); }
};

ColorAdjustment grade() {
    ColorAdjustment a;
    a.enabled = true;
    return a;
}

void expectNear(const Rgb& a, const Rgb& b, double tolerance, const std::string& what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << what << " channel " << i;
}

const Rgb samples[] = {{0.1, 0.5, 0.9}, {0.8, 0.3, 0.2}, {0.45, 0.45, 0.45}, {1.0, 0.0, 0.6}};

// Swaps red and blue and darkens: easy to tell apart from the input.
Rgb swapLook(double r, double g, double b) { return {b * 0.9, g * 0.8, r * 0.7}; }

}  // namespace

TEST(ColorRenderService, NeutralGradeLeavesPixelsAndDisabledGradeStillApplies) {
    Fixture f;
    uint8_t pixels[8] = {10, 20, 30, 40, 200, 150, 100, 255};
    const PixelBuffer buffer{pixels, 2, 1, 8, PixelFormat::bgra8};
    ColorAdjustment neutral = grade();
    neutral.lutIntensity = 0.3;  // not looked at
    EXPECT_EQ(f.service.prepare(neutral), nullptr);
    EXPECT_FALSE(f.service.apply(buffer, neutral));
    EXPECT_EQ(pixels[0], 10);

    ColorAdjustment disabled = neutral;
    disabled.enabled = false;
    disabled.exposure = 1.0;
    EXPECT_TRUE(f.service.apply(buffer, disabled));
    EXPECT_GT(pixels[0], 10);
    EXPECT_EQ(pixels[3], 40);  // alpha kept
}

TEST(ColorRenderService, LutIntensityIsClampedAndMixed) {
    Fixture f;
    f.write("swap", cubeText(swapLook));
    struct Case {
        double intensity;
        double lutShare;  // 1: the LUT image alone, 0: no LUT effect
    };
    const Case cases[] = {{1.0, 1}, {0.9995, 1}, {NAN, 1}, {3.0, 1}, {0.0005, 0}, {0.0, 0}, {-2.0, 0}, {0.5, 0.5}};
    for (const auto& c : cases) {
        ColorAdjustment a = grade();
        a.lutId = "swap";
        a.lutIntensity = c.intensity;
        const ColorPipeline pipeline = f.service.pipeline(a);
        for (const auto& s : samples) {
            const Rgb lut = swapLook(s[0], s[1], s[2]);
            const Rgb want{(1 - c.lutShare) * s[0] + c.lutShare * lut[0], (1 - c.lutShare) * s[1] + c.lutShare * lut[1],
                           (1 - c.lutShare) * s[2] + c.lutShare * lut[2]};
            expectNear(pipeline.evaluate(s[0], s[1], s[2]), want, 1e-6, "intensity " + std::to_string(c.intensity));
        }
    }
}

// A LUT that cannot be used leaves the rest of the grade as if there were no LUT; a failed file is not read again
// until it changes.
TEST(ColorRenderService, UnusableLutIsLeftOutAndItsFailureRemembered) {
    Fixture f;
    f.write("notutf8", "LUT_3D_SIZE 17\n\xFF\xFE\n");
    f.write("broken", "LUT_3D_SIZE 17\n0 0\n");
    ColorAdjustment base = grade();
    base.exposure = 0.5;
    base.saturation = 0.2;
    const auto without = f.service.prepare(base);
    test::LogCapture log("com.quivane.dorvik.ColorRenderService");
    for (const std::string id : {"missing", "notutf8", "broken"}) {
        ColorAdjustment a = base;
        a.lutId = id;
        const auto with = f.service.prepare(a);
        ASSERT_TRUE(with) << id;
        ASSERT_EQ(with->size(), without->size());
        for (int i = 0; i < with->size(); i += 5) EXPECT_EQ(with->at(i, 3, 7), without->at(i, 3, 7)) << id;
    }
    EXPECT_EQ(log.messages(), (QStringList{"LUT notutf8 left out: <private>", "LUT broken left out: <private>"}));
    const int loads = f.service.lutLoads();
    EXPECT_EQ(loads, 2);  // the two files; the missing entry has no file to read
    ColorAdjustment broken = base;
    broken.lutId = "broken";
    for (int frame = 0; frame < 5; ++frame) f.service.lutCube("broken");
    EXPECT_EQ(f.service.lutLoads(), loads);

    // Mended on disk: read again, and the grade now carries the LUT.
    f.write("broken", cubeText(swapLook));
    ASSERT_TRUE(f.service.lutCube("broken"));
    EXPECT_EQ(f.service.lutLoads(), loads + 1);
    EXPECT_NE(f.service.prepare(broken)->at(16, 0, 0), without->at(16, 0, 0));
}

// Grading frame after frame with a library LUT consults the library (reads its manifest) once; a change of the
// library, or of the LUT file itself, is still seen by the next frame.
TEST(ColorRenderService, LibraryIsConsultedOncePerPreparedGradeAndChangesAreSeen) {
    test::TempDir dir;
    const LUTStore library(dir / "LUTs");
    const auto folder = library.storageDirectory();
    const auto entry = [](const std::string& file) {
        return LUTReference{"look", "Look", file, file, std::chrono::system_clock::now(), {}, {}};
    };
    test::writeFile(folder / "look.cube", cubeText(swapLook));
    library.saveManifest({entry("look.cube")});
    int resolves = 0;
    WorkerPool pool(3);
    ColorRenderService service(
        pool,
        [&](const std::string& id) {
            ++resolves;
            return library.resolvePath(id);
        },
        [&] { return library.manifestStamp(); });

    ColorAdjustment a = grade();
    a.lutId = "look";
    const auto prepared = service.prepare(a);
    ASSERT_TRUE(prepared);
    uint8_t pixels[8] = {10, 20, 30, 255, 200, 150, 100, 255};
    const PixelBuffer buffer{pixels, 2, 1, 8, PixelFormat::bgra8};
    for (int frame = 0; frame < 100; ++frame) ASSERT_TRUE(service.apply(buffer, a));
    EXPECT_EQ(service.prepare(a), prepared);
    EXPECT_EQ(resolves, 1);
    EXPECT_EQ(service.lutLoads(), 1);

    // The library changes: the id now names another file.
    const auto inverse = [](double r, double g, double b) { return Rgb{1 - r, 1 - g, 1 - b}; };
    test::writeFile(folder / "other.cube", cubeText(inverse));
    library.saveManifest({entry("other.cube"), entry("other.cube")});
    const auto relinked = service.prepare(a);
    EXPECT_EQ(resolves, 2);
    expectNear({relinked->at(0, 0, 0)[0], relinked->at(0, 0, 0)[1], relinked->at(0, 0, 0)[2]}, {1, 1, 1}, 1e-6,
               "relinked");
    // A service made over the library itself resolves the same way.
    ColorRenderService overLibrary(pool, library);
    EXPECT_EQ(overLibrary.prepare(a)->at(0, 0, 0), relinked->at(0, 0, 0));

    // The file changes in place: read again without asking the library.
    test::writeFile(folder / "other.cube", cubeText(swapLook) + "\n");
    const auto rewritten = service.prepare(a);
    EXPECT_EQ(resolves, 2);
    EXPECT_EQ(service.lutLoads(), 3);
    EXPECT_EQ(rewritten->at(16, 0, 0), prepared->at(16, 0, 0));

    // The file is gone: the grade goes on without its LUT.
    fs::remove(folder / "other.cube");
    EXPECT_EQ(service.prepare(a), nullptr);
}

TEST(ColorRenderService, StepsRunInTheirFixedOrder) {
    Fixture f;
    f.write("grey", cubeText([](double, double, double) { return Rgb{0.5, 0.5, 0.5}; }));
    f.write("red", cubeText([](double, double, double) { return Rgb{0.9, 0.1, 0.1}; }));
    // Exposure sees the LUT's output: every colour ends at the graded grey.
    ColorAdjustment a = grade();
    a.lutId = "grey";
    a.exposure = 1.0;
    const double lifted = ColorPipeline::toEncoded(2 * ColorPipeline::toLinear(0.5));
    for (const auto& s : samples)
        expectNear(f.service.pipeline(a).evaluate(s[0], s[1], s[2]), {lifted, lifted, lifted}, 1e-9, "exposure");
    // Colour controls come last: saturation −1 greys even the LUT's red.
    ColorAdjustment b = grade();
    b.lutId = "red";
    b.saturation = -1.0;
    const Rgb out = f.service.pipeline(b).evaluate(0.2, 0.4, 0.6);
    const double luma = 0.2126 * 0.9 + 0.7152 * 0.1 + 0.0722 * 0.1;
    expectNear(out, {luma, luma, luma}, 1e-7, "saturation");
    // The input transform runs first and equals its cube at the lattice points.
    ColorAdjustment c = grade();
    c.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    const auto cube = makeTransformCubeData(ColorInputTransform::sonySLog3SGamut3CineToRec709, 33);
    const Rgb cell = f.service.pipeline(c).evaluate(4 / 32.0, 20 / 32.0, 9 / 32.0);
    const size_t i = ((9 * 33 + 20) * 33 + 4) * 4;
    expectNear(cell, {cube[i], cube[i + 1], cube[i + 2]}, 1e-7, "transform");
}

TEST(ColorRenderService, SliderMaths) {
    Fixture f;
    const auto evaluate = [&](ColorAdjustment a, Rgb c) { return f.service.pipeline(a).evaluate(c[0], c[1], c[2]); };
    // Exposure: one stop doubles the linear light.
    ColorAdjustment exposure = grade();
    exposure.exposure = 1.0;
    const Rgb lifted = evaluate(exposure, {0.3, 0.3, 0.3});
    EXPECT_NEAR(ColorPipeline::toLinear(lifted[0]), 2 * ColorPipeline::toLinear(0.3), 1e-12);
    // Positive temperature warms, negative cools; positive tint leans magenta, negative green. Whites keep
    // their luminance.
    ColorAdjustment warm = grade();
    warm.temperature = 0.5;
    const Rgb w = evaluate(warm, {0.5, 0.5, 0.5});
    EXPECT_GT(w[0], 0.5);
    EXPECT_LT(w[2], 0.5);
    warm.temperature = -0.5;
    const Rgb c = evaluate(warm, {0.5, 0.5, 0.5});
    EXPECT_LT(c[0], 0.5);
    EXPECT_GT(c[2], 0.5);
    ColorAdjustment tint = grade();
    tint.tint = -1.0;
    const Rgb green = evaluate(tint, {0.5, 0.5, 0.5});
    EXPECT_GT(green[1], green[0]);
    EXPECT_GT(green[1], green[2]);
    tint.tint = 1.0;
    const Rgb magenta = evaluate(tint, {0.5, 0.5, 0.5});
    EXPECT_LT(magenta[1], magenta[0]);
    EXPECT_LT(magenta[1], magenta[2]);
    const double whiteY = 0.2126 * ColorPipeline::toLinear(w[0]) + 0.7152 * ColorPipeline::toLinear(w[1]) +
                          0.0722 * ColorPipeline::toLinear(w[2]);
    EXPECT_NEAR(whiteY, ColorPipeline::toLinear(0.5), 0.01);
    // Tone curve: only shadows 0.2 passes through (0.25, 0.3) and keeps (0.5, 0.5), (0.75, 0.75).
    ColorAdjustment tone = grade();
    tone.shadows = 0.2;
    const Rgb t = evaluate(tone, {0.25, 0.5, 0.75});
    expectNear(t, {0.3, 0.5, 0.75}, 1e-12, "tone points");
    const auto curve = ColorPipeline::toneCurve(1.0, -1.0, 0.0);  // a wild curve still stays between its points
    for (double x = 0.25; x <= 0.5; x += 0.01) {
        EXPECT_LE(curve(x), 0.5 + 1e-12);
        EXPECT_GE(curve(x), 0.25 - 1e-12);
    }
    EXPECT_EQ(curve(1.7), 1.7);  // identity beyond the range
    // Saturation −1 gives grey at the luma; contrast scales around 0.5.
    ColorAdjustment controls = grade();
    controls.saturation = -1.0;
    const Rgb grey = evaluate(controls, {0.9, 0.2, 0.4});
    EXPECT_NEAR(grey[0], grey[1], 1e-12);
    EXPECT_NEAR(grey[1], grey[2], 1e-12);
    controls.saturation = 0;
    controls.contrast = 0.5;
    expectNear(evaluate(controls, {0.5, 0.75, 0.25}), {0.5, 0.875, 0.125}, 1e-12, "contrast");
}

// The baked table stays within a fraction of a code value of the grade computed colour by colour, except
// next to colours that a log transform drives far beyond white.
TEST(ColorRenderService, BakedGradeFollowsTheExactGrade) {
    Fixture f;
    f.write("swap", cubeText(swapLook));
    ColorAdjustment a = grade();
    a.inputTransform = ColorInputTransform::panasonicVLogVGamutToRec709;
    a.lutId = "swap";
    a.lutIntensity = 0.7;
    a.exposure = -0.5;
    a.temperature = 0.3;
    a.tint = 0.2;
    a.shadows = 0.1;
    a.highlights = -0.1;
    a.contrast = 0.2;
    a.saturation = 0.3;
    ColorAdjustment sliders = grade();
    sliders.exposure = 0.7;
    sliders.temperature = -0.4;
    sliders.midtones = 0.15;
    sliders.contrast = 0.25;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const auto& g : {a, sliders}) {
        const auto baked = f.service.prepare(g);
        const ColorPipeline exact = f.service.pipeline(g);
        double worst = 0;
        int over = 0, counted = 0;
        for (int i = 0; i < 20000; ++i) {
            const double r = unit(rng), gr = unit(rng), b = unit(rng);
            const auto got = baked->sample(float(r), float(gr), float(b));
            const Rgb want = exact.evaluate(r, gr, b);
            // Where a channel is pushed far past white the grade is clipped there anyway; the table is
            // checked where the picture keeps its detail.
            if (std::max({want[0], want[1], want[2]}) > 1.0) continue;
            double d = 0;
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(std::max(double(got[c]), 0.0) - std::max(want[c], 0.0)));
            worst = std::max(worst, d);
            over += d * 255 > 1.0;
            ++counted;
        }
        // After a log transform a few colours next to clipped highlights differ by a few code values.
        const bool afterTransform = g.inputTransform != ColorInputTransform::none;
        EXPECT_LT(worst * 255, afterTransform ? 6.0 : 1.0);
        EXPECT_LE(over, afterTransform ? counted / 20 : 0);
    }
    // The same grade comes back from the cache; a changed slider bakes anew.
    EXPECT_EQ(f.service.prepare(a), f.service.prepare(a));
    ColorAdjustment other = a;
    other.tint = 0.25;
    EXPECT_NE(f.service.prepare(other), f.service.prepare(a));
}

// The quick draft of a grade: the coarser table, close to the exact grade, and kept out of the cache.
TEST(ColorRenderService, DraftBakeIsCoarserCloseAndNotCached) {
    Fixture f;
    f.write("swap", cubeText(swapLook));
    ColorAdjustment a = grade();
    a.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    a.lutId = "swap";
    a.exposure = 0.4;
    a.contrast = 0.1;
    const auto full = f.service.prepare(a);
    const auto draft = f.service.prepare(a, ColorRenderService::Quality::draft);
    ASSERT_TRUE(full && draft);
    EXPECT_EQ(full->size(), ColorRenderService::fineBakeSize);
    EXPECT_EQ(draft->size(), ColorRenderService::draftBakeSize);
    EXPECT_NE(f.service.prepare(a, ColorRenderService::Quality::draft), draft) << "a draft is baked anew";
    EXPECT_EQ(f.service.prepare(a), full) << "drafts leave the full grade cached";
    // Every lattice point of the draft is the exact grade there.
    const ColorPipeline exact = f.service.pipeline(a);
    constexpr int n = ColorRenderService::draftBakeSize;
    for (int i = 0; i < n; i += 4) {
        const double v = double(i) / (n - 1);
        const Rgb want = exact.evaluate(v, 1.0 - v, 0.5);
        const auto got = draft->at(i, n - 1 - i, (n - 1) / 2);
        expectNear({got[0], got[1], got[2]}, want, 1e-5, "lattice point " + std::to_string(i));
    }
    EXPECT_FALSE(f.service.prepare(grade(), ColorRenderService::Quality::draft)) << "nothing to bake";
}

// Every checked lattice point of the grade's bake at `quality` is the exact grade there.
void expectBakedExactly(Fixture& f, const ColorAdjustment& a, ColorRenderService::Quality quality,
                        const std::string& what) {
    const auto baked = f.service.prepare(a, quality);
    ASSERT_TRUE(baked) << what;
    const ColorPipeline exact = f.service.pipeline(a);
    const int n = baked->size();
    const double step = 1.0 / (n - 1);
    for (int i = 0; i < n; i += 3) {
        const int j = n - 1 - i, k = (i * 7) % n;
        const Rgb want = exact.evaluate(i * step, j * step, k * step);
        const auto got = baked->at(i, j, k);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], 1e-5 * std::max(1.0, std::abs(want[c])))
                << what << ", lattice point " << i << " channel " << c;
    }
}

// Steps of a slider drag bake only the sliders: the transform and LUT at each lattice point are kept while
// the transform, the LUT file and its intensity stay the same, and worked out afresh when any of them changes.
TEST(ColorRenderService, DragStepsReuseTheInputLatticeUntilTransformLUTOrIntensityChange) {
    Fixture f;
    f.write("look", cubeText(swapLook));
    f.write("other", cubeText([](double r, double g, double b) { return Rgb{g, b, r}; }));
    constexpr auto draft = ColorRenderService::Quality::draft;
    constexpr auto full = ColorRenderService::Quality::full;
    ColorAdjustment a = grade();
    a.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    a.lutId = "look";
    a.lutIntensity = 0.8;
    a.exposure = 0.1;
    expectBakedExactly(f, a, draft, "first step");
    ASSERT_EQ(f.service.inputLatticeBakes(), 1);

    struct Case {
        const char* what;
        std::function<void(ColorAdjustment&)> change;
        bool anew;
    };
    const Case cases[] = {
        {"another exposure", [](ColorAdjustment& g) { g.exposure = 0.6; }, false},
        {"white balance, tone and colour sliders",
         [](ColorAdjustment& g) {
             g.temperature = 0.3;
             g.tint = -0.2;
             g.shadows = 0.2;
             g.saturation = -0.3;
             g.contrast = 0.2;
         },
         false},
        {"exposure back to 0", [](ColorAdjustment& g) { g.exposure = 0; }, false},
        {"LUT intensity", [](ColorAdjustment& g) { g.lutIntensity = 0.5; }, true},
        {"input transform", [](ColorAdjustment& g) { g.inputTransform = ColorInputTransform::panasonicVLogVGamutToRec709; },
         true},
        {"LUT file rewritten",
         [&f](ColorAdjustment&) { f.write("look", "# rewritten\n" + cubeText([](double r, double g, double b) {
                                                      return Rgb{1 - r, g * 0.5, b};
                                                  })); },
         true},
        {"another LUT", [](ColorAdjustment& g) { g.lutId = "other"; }, true},
        {"no LUT", [](ColorAdjustment& g) { g.lutId.reset(); }, true},
        {"no LUT, another exposure", [](ColorAdjustment& g) { g.exposure = -0.4; }, false},
    };
    for (const Case& c : cases) {
        const int before = f.service.inputLatticeBakes();
        c.change(a);
        expectBakedExactly(f, a, draft, c.what);
        EXPECT_EQ(f.service.inputLatticeBakes() - before, c.anew ? 1 : 0) << c.what;
    }
    // The full grade has its own, finer lattice, kept the same way.
    const int before = f.service.inputLatticeBakes();
    expectBakedExactly(f, a, full, "full grade");
    a.exposure = 0.9;
    expectBakedExactly(f, a, full, "full grade, another exposure");
    EXPECT_EQ(f.service.inputLatticeBakes() - before, 1);
    // A grade of sliders alone needs no lattice.
    ColorAdjustment sliders = grade();
    sliders.exposure = 0.3;
    expectBakedExactly(f, sliders, draft, "sliders alone");
    EXPECT_EQ(f.service.inputLatticeBakes() - before, 1);
}

// A bake whose picture is no longer wanted stops early, and nothing half baked is kept for the next one.
TEST(ColorRenderService, AStoppedBakeEndsAsCancelledAndCachesNothing) {
    Fixture f;
    f.write("look", cubeText(swapLook));
    ColorAdjustment logged = grade();
    logged.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    logged.lutId = "look";
    logged.exposure = 0.2;
    ColorAdjustment sliders = grade();
    sliders.exposure = 0.2;
    sliders.contrast = 0.1;
    StopFlag stop;
    stop.requestStop();
    for (const auto quality : {ColorRenderService::Quality::draft, ColorRenderService::Quality::full})
        for (const ColorAdjustment& a : {logged, sliders}) {
            const std::string what = std::string(quality == ColorRenderService::Quality::draft ? "draft" : "full") +
                                     (a.inputTransform != ColorInputTransform::none ? " of a log grade" : " of sliders");
            const int lattices = f.service.inputLatticeBakes();
            EXPECT_THROW(f.service.prepare(a, quality, &stop), TaskCancelled) << what;
            EXPECT_THROW(f.service.makeGradeFilter(a, quality, &stop), TaskCancelled) << what;
            expectBakedExactly(f, a, quality, what);
            if (a.inputTransform != ColorInputTransform::none) {
                EXPECT_EQ(f.service.inputLatticeBakes() - lattices, 3) << what << ": the stopped lattices were not kept";
            }
        }
    EXPECT_EQ(f.service.prepare(logged), f.service.prepare(logged)) << "the finished full grade is cached";
}

// A grade that differs in any field is baked anew, never served another grade's picture from the cache.
TEST(ColorRenderService, GradeDifferingInAnyFieldIsBakedAnew) {
    Fixture f;
    f.write("look", cubeText(swapLook));
    ColorAdjustment base = grade();
    base.lutId = "look";
    base.lutIntensity = 0.5;
    base.shadows = 0.1;
    const auto prepared = f.service.prepare(base);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(f.service.prepare(base), prepared);
    forEachField<ColorAdjustment>([&](auto field) {
        ColorAdjustment changed = base;
        changed.*field.pointer = test::perturbedValue(base.*field.pointer);
        EXPECT_NE(f.service.prepare(changed), prepared) << field.name;
    });
}
