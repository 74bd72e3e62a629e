/*
 * Judges GradeLUT by comparing its pixel output with slower references built here: the table's own
 * lattice read back into a ColorCube, the portable kernel, or a run made before other callers
 * start. Pictures come from seeded noise, so a failure repeats with the same bytes. Because apply
 * works in place, the tests keep the source buffer and hand over a copy. The later tests drive
 * WorkerPool directly, counting visits per index and collecting thread ids under a mutex, since
 * the ranges run on several threads at once.
 */
#include "color/engine/ColorCube.h"
#include "color/engine/GradeLUT.h"
#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using namespace dorvik;

namespace {

// A smooth but thoroughly non-linear grade with channel cross-talk and values beyond 0…1.
GradeLUT::Rgb twisted(double r, double g, double b) {
    // White gives (1.0, 1.1, 1.15) and black (-0.1, 0, 0.05), so clamping is needed at both ends.
    // The products b * r and r * g matter most: for a plain sum of per-channel curves, trilinear
    // and tetrahedral interpolation would agree, and the wrong one would go unnoticed.
    return {0.8 * r * r + 0.3 * g - 0.1, std::sqrt(g) * 0.9 + 0.2 * b * r, 1.3 * b - 0.2 * r * g + 0.05};
}

std::vector<uint8_t> noise(size_t bytes, unsigned seed) {
    // The standard fixes the output sequence of mt19937 for a given seed, so these bytes are the
    // same on every platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(bytes);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

ColorCube cubeOf(const GradeLUT& lut) {
    ColorCube cube{lut.size(), {}};
    // Red is the innermost loop and so varies fastest. With size 17, lattice point (1, 0, 0)
    // starts at float 4 and (0, 1, 0) at float 68; swapping loops would exchange channels in the
    // reference.
    for (int b = 0; b < lut.size(); ++b)
        for (int g = 0; g < lut.size(); ++g)
            for (int r = 0; r < lut.size(); ++r) {
                const auto c = lut.at(r, g, b);
                cube.data.insert(cube.data.end(), {c[0], c[1], c[2], 1.0f});
            }
    return cube;
}

// Clamping comes before scaling, so 1.15 becomes the top code instead of overflowing it. lround
// sends halves away from zero: 0.5 at 8 bits is 127.5 and gives 128.
int toCode(double v, int max) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * max)); }

}  // namespace

TEST(GradeLUT, IdentityLeavesEveryFormatUnchanged) {
    WorkerPool pool(3);
    // The identity is linear inside every cell, so interpolation adds no error of its own and each
    // code has to round back to itself.
    const GradeLUT identity = GradeLUT::bake(pool, 33, [](double r, double g, double b) {
        return GradeLUT::Rgb{r, g, b};
    });
    for (const auto format : {PixelFormat::bgra8, PixelFormat::rgba8, PixelFormat::rgba16}) {
        const int bytesPerPixel = format == PixelFormat::rgba16 ? 8 : 4;
        const int width = 301, height = 257;  // large enough to run on several threads
        // The 12 spare bytes per row hold noise as well, so comparing whole buffers also catches a
        // write past the last pixel or a change to alpha.
        const std::ptrdiff_t stride = width * bytesPerPixel + 12;
        auto pixels = noise(static_cast<size_t>(stride) * height, 7);
        const auto before = pixels;
        identity.apply(pool, {pixels.data(), width, height, stride, format});
        ASSERT_EQ(pixels, before) << static_cast<int>(format);
    }
}

// Every 8-bit and 16-bit result is the exact tetrahedral interpolation of the table, rounded; alpha and the
// padding at the end of each row are untouched; the red and blue bytes follow the format.
TEST(GradeLUT, AppliesTetrahedralInterpolationToEachFormat) {
    WorkerPool pool(3);
    const GradeLUT lut = GradeLUT::bake(pool, 17, twisted);
    // The reference takes its cells from the baked table rather than from twisted, so the
    // comparison concerns interpolation and rounding in apply, not the distance between the
    // lattice and the true curve.
    const ColorCube reference = cubeOf(lut);
    const int width = 263, height = 259;
    for (const auto format : {PixelFormat::bgra8, PixelFormat::rgba8, PixelFormat::rgba16}) {
        const bool wide = format == PixelFormat::rgba16;
        const int max = wide ? 65535 : 255;
        const std::ptrdiff_t stride = width * (wide ? 8 : 4) + 16;
        auto pixels = noise(static_cast<size_t>(stride) * height, 11);
        const auto before = pixels;
        lut.apply(pool, {pixels.data(), width, height, stride, format});
        // Red sits at 2 in BGRA and at 0 otherwise, which makes 2 - redAt the blue position in
        // both orders. Green stays at 1 and alpha at 3.
        const int redAt = format == PixelFormat::bgra8 ? 2 : 0;
        int worst = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int in[4], out[4];
                for (int c = 0; c < 4; ++c) {
                    const size_t at = static_cast<size_t>(y) * stride + x * (wide ? 8 : 4);
                    if (wide) {
                        uint16_t a, b;
                        // The picture is a byte buffer; memcpy reads a 16-bit channel in native
                        // byte order without an aliasing or alignment problem.
                        std::memcpy(&a, &before[at + 2 * c], 2);
                        std::memcpy(&b, &pixels[at + 2 * c], 2);
                        in[c] = a, out[c] = b;
                    } else {
                        in[c] = before[at + c], out[c] = pixels[at + c];
                    }
                }
                const auto want = reference.sample(in[redAt] / double(max), in[1] / double(max),
                                                   in[2 - redAt] / double(max));
                // The largest error is gathered over the whole picture, so a failure gives one
                // number per format instead of a message for each pixel.
                worst = std::max({worst, std::abs(out[redAt] - toCode(want[0], max)),
                                  std::abs(out[1] - toCode(want[1], max)),
                                  std::abs(out[2 - redAt] - toCode(want[2], max))});
                ASSERT_EQ(out[3], in[3]);
            }
            const size_t pad = static_cast<size_t>(y) * stride + width * (wide ? 8 : 4);
            ASSERT_EQ(std::memcmp(&pixels[pad], &before[pad], 16), 0);
        }
        // Single-precision arithmetic may land a half-way value on the other side.
        EXPECT_LE(worst, 1) << static_cast<int>(format);
    }
}

// Each wider kernel the processor has gives the same bytes as one pixel at a time: every channel value, ties
// between channels (the tetrahedron choice), results beyond 0…1 on both sides, tables from the smallest to the
// largest, widths that leave every possible tail, both byte orders; alpha and row padding untouched.
TEST(GradeLUT, WideKernelMatchesOnePixelAtATime) {
    // Filled through supports, because running instructions the processor lacks would crash the
    // test instead of failing it.
    std::vector<std::pair<const char*, GradeLUT::Kernel>> kernels;
    for (const auto& kernel : {std::pair{"AVX2", GradeLUT::Kernel::avx2},
                               std::pair{"AVX-512", GradeLUT::Kernel::avx512},
                               std::pair{"automatic", GradeLUT::Kernel::automatic}})
        if (GradeLUT::supports(kernel.second)) kernels.push_back(kernel);
    if (!GradeLUT::hasWideKernel()) GTEST_SKIP() << "this processor has no wider kernel";
    WorkerPool pool(3);
    struct Grade {
        const char* name;
        int size;
        std::function<GradeLUT::Rgb(double, double, double)> grade;
    };
    // Size 2 is a single cell. In the last grade, red runs from -5e11 to 5e11 and blue is NaN at
    // every lattice point, so bake has to sanitise values before a kernel meets them.
    const std::vector<Grade> grades = {
        {"twisted 65", 65, twisted},
        {"twisted 17", 17, twisted},
        {"smallest", 2, [](double r, double g, double b) { return GradeLUT::Rgb{g, b, 1.0 - r}; }},
        {"far beyond the cube", 9,
         [](double r, double g, double b) { return GradeLUT::Rgb{1e12 * (r - 0.5), -40.0 * g, std::nan("") + b}; }},
    };
    // Pixel i of a picture: noise, every value on each channel, or channels tied in pairs and all three.
    using Picture = std::function<void(uint8_t*, size_t, std::mt19937&)>;
    // The gradient factors 7, 3 and 5 are odd, so each channel passes through all 256 values in
    // 256 pixels. The i / 256 term shifts green by one after each such run, so later runs pair the
    // channels differently.
    const std::vector<std::pair<const char*, Picture>> pictures = {
        {"noise", [](uint8_t* p, size_t, std::mt19937& rng) { for (int c = 0; c < 4; ++c) p[c] = uint8_t(rng()); }},
        {"gradients",
         [](uint8_t* p, size_t i, std::mt19937&) {
             p[0] = uint8_t(i), p[1] = uint8_t(i * 7 + i / 256), p[2] = uint8_t(255 - i * 3), p[3] = uint8_t(i * 5);
         }},
        {"ties",
         [](uint8_t* p, size_t i, std::mt19937& rng) {
             const uint8_t v = uint8_t(i * 13), w = uint8_t(rng());
             // i % 4 picks the tie: all three equal, first two, outer two, or last two. Ties sit
             // on the borders between tetrahedra, where kernels that compare channels differently
             // could choose different corners.
             const uint8_t kinds[4][3] = {{v, v, v}, {v, v, w}, {v, w, v}, {w, v, v}};
             std::memcpy(p, kinds[i % 4], 3);
             p[3] = uint8_t(i);
         }},
    };
    for (const Grade& grade : grades) {
        const GradeLUT lut = GradeLUT::bake(pool, grade.size, grade.grade);
        for (const auto& [name, paint] : pictures)
            for (const auto format : {PixelFormat::bgra8, PixelFormat::rgba8})
                for (const int width : {1, 7, 8, 9, 15, 16, 17, 23, 263}) {
                    // The widths lie around 8 and 16, the number of four-byte pixels in a 256-bit
                    // and a 512-bit register. Width 263 is 32 × 8 + 7 and also 16 × 16 + 7, so it
                    // runs full blocks and then a tail of 7.
                    const int height = 11;
                    const std::ptrdiff_t stride = width * 4 + 12;
                    std::mt19937 rng(width);
                    // Noise fills the buffer first and paint then overwrites just the pixels,
                    // which leaves the row padding random and any change to it visible.
                    auto source = noise(static_cast<size_t>(stride) * height, 5);
                    for (int y = 0; y < height; ++y)
                        for (int x = 0; x < width; ++x)
                            paint(&source[y * stride + x * 4], static_cast<size_t>(y) * width + x, rng);
                    auto portable = source;
                    lut.apply(pool, {portable.data(), width, height, stride, format}, 1, GradeLUT::Kernel::portable);
                    for (const auto& [kernelName, kernel] : kernels) {
                        // A fresh copy for each kernel: reusing the previous result would grade
                        // the picture twice.
                        auto wide = source;
                        lut.apply(pool, {wide.data(), width, height, stride, format}, 1, kernel);
                        ASSERT_EQ(wide, portable) << kernelName << ", " << grade.name << ", " << name << ", width "
                                                  << width << ", " << (format == PixelFormat::bgra8 ? "BGRA" : "RGBA");
                    }
                }
    }
}

TEST(GradeLUT, ConcurrentCallersShareThePool) {
    WorkerPool pool(3);
    const GradeLUT lut = GradeLUT::bake(pool, 33, twisted);
    const int width = 640, height = 360;
    const auto source = noise(static_cast<size_t>(width) * height * 4, 3);
    auto expected = source;
    // Computed before any other thread uses the pool, so it cannot be affected by the contention
    // being tested.
    lut.apply(pool, {expected.data(), width, height, width * 4, PixelFormat::bgra8}, 1);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t)
        callers.emplace_back([&] {
            for (int round = 0; round < 5; ++round) {
                // Each caller grades its own frame; the table, the source and the expected picture
                // are shared but only read, so they need no lock.
                auto frame = source;
                lut.apply(pool, {frame.data(), width, height, width * 4, PixelFormat::bgra8});
                if (frame != expected) ++mismatches;
            }
        });
    // The threads hold references to locals of this test, and the counter is final only after the
    // joins.
    for (auto& c : callers) c.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(GradeLUT, BakeSanitisesAndSamplesAtLatticePoints) {
    WorkerPool pool(3);
    const GradeLUT lut = GradeLUT::bake(pool, 17, [](double r, double, double) {
        return GradeLUT::Rgb{std::nan(""), 1e12, r};
    });
    // Index 16 of 17 is input 1.0, hence the last value. NaN turns into 0 and 1e12 is cut to
    // 65536.
    EXPECT_EQ(lut.at(16, 0, 0), (std::array<float, 3>{0.0f, 65536.0f, 1.0f}));
    // 0.5 falls exactly on lattice index 8 of 16. Green and blue lie between points, but the baked
    // function ignores them, so they cannot move the result.
    EXPECT_FLOAT_EQ(lut.sample(0.5f, 0.3f, 0.9f)[2], 0.5f);
    EXPECT_FLOAT_EQ(lut.sample(-1.0f, 0.0f, 0.0f)[2], 0.0f);  // clamped to the cube
}

TEST(WorkerPool, CoversEveryIndexOnceWithinTheThreadLimit) {
    WorkerPool pool(4);
    std::vector<std::atomic<int>> hits(1000);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    pool.parallelFor(1000, 64, 2, [&](int begin, int end) {
        {
            // The lock covers just the set of ids and is released before the counting, so ranges
            // can still overlap in time.
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        for (int i = begin; i < end; ++i) ++hits[i];
        // Keeps ranges busy long enough for further workers to join in; with instant ranges, two
        // threads might finish the job before a broken limit showed.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    for (auto& h : hits) ASSERT_EQ(h.load(), 1);
    EXPECT_LE(threads.size(), 2u);
}

// Every index once, within each job's thread limit, for jobs smaller and larger than the pool, from two callers
// at once and from inside another job's range.
TEST(WorkerPool, CoversEveryIndexOnceForEachShapeOfJob) {
    struct Case {
        int count, chunks, maxThreads;
    };
    // A limit of 0 means no limit beyond the pool's own concurrency. The cases include more chunks
    // than indices (1 in 8, 5 in 64), uneven division (1000 in 3), and a limit of 5 on a pool
    // built with 4.
    const Case cases[] = {{1, 8, 0}, {3, 2, 0}, {5, 64, 2}, {1000, 3, 0}, {1000, 64, 0}, {7, 7, 5}};
    WorkerPool pool(4);
    auto run = [&](const Case& c) {
        // The job's lambda refers to these locals, so parallelFor must not return while a range is
        // still running.
        std::vector<std::atomic<int>> hits(c.count);
        std::mutex mutex;
        std::set<std::thread::id> threads;
        pool.parallelFor(c.count, c.chunks, c.maxThreads, [&](int begin, int end) {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            for (int i = begin; i < end; ++i) ++hits[i];
        });
        for (auto& h : hits) EXPECT_EQ(h.load(), 1) << c.count << " in " << c.chunks;
        EXPECT_LE(static_cast<int>(threads.size()), c.maxThreads > 0 ? c.maxThreads : pool.concurrency());
    };
    for (const Case& c : cases) run(c);
    std::thread other([&] {
        for (int round = 0; round < 200; ++round)
            for (const Case& c : cases) run(c);
    });
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> inner{0};
        // Each outer range occupies a thread while it waits for an inner job, so inner jobs must
        // finish even when the pool is busy; otherwise this hangs. Four outer indices times 100
        // inner ones make 400.
        pool.parallelFor(4, 4, 0, [&](int begin, int end) {
            for (int i = begin; i < end; ++i)
                pool.parallelFor(100, 10, 0, [&](int b, int e) { inner += e - b; });
        });
        ASSERT_EQ(inner.load(), 400);
    }
    other.join();
}

// A job gets as many helpers as it can use, whether the workers are still awake from the job before or have
// gone to sleep: each of its ranges waits until all are running, so a helper that missed the job would hold it
// up.
TEST(WorkerPool, WakesAsManyWorkersAsTheJobCanUse) {
    WorkerPool pool(4);
    for (int round = 0; round < 50; ++round) {
        // Now and then long enough for the workers to stop waiting awake.
        if (round % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::mutex mutex;
        std::condition_variable allIn;
        int running = 0;
        bool timedOut = false;
        pool.parallelFor(4, 4, 4, [&](int, int) {
            std::unique_lock lock(mutex);
            // running is never lowered within a round, so a thread that wakes late still finds the
            // condition true. The fourth arrival passes its own wait at once.
            if (++running == 4) allIn.notify_all();
            // Waiting releases the mutex, which lets the other ranges enter and count themselves.
            // The time limit turns a missing helper into a failed assertion instead of a hang.
            if (!allIn.wait_for(lock, std::chrono::seconds(10), [&] { return running >= 4; })) timedOut = true;
        });
        ASSERT_FALSE(timedOut) << "round " << round << ": a range waited for a helper that was never woken";
    }
}
