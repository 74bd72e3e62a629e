// Applying a 33³ `.cube` LUT to 1080p and 4K frames (8-bit BGRA and 16-bit RGBA) beside
// `ffmpeg -vf lut3d=…:interp=tetrahedral` on the same frames and thread count. FFmpeg's time is its run with
// the filter minus a `-vf null` run of the same input, so only the filter is compared. Also reports the largest
// channel difference against FFmpeg's output, a full grade (transform, LUT, every slider) per 4K frame, and
// what asking the service for an already baked grade costs per frame with a library LUT, resolved once per
// grade against resolved for every call, beside the same grade without a LUT.
// Usage: bench_color [threads, default 4]
#include "BenchGrade.h"
#include "BenchTiming.h"
#include "color/engine/ColorPipeline.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/CubeLUTParser.h"
#include "color/engine/GradeLUT.h"
#include "color/engine/LUTStore.h"
#include "platform/WorkerPool.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace dorvik;
using bench::best;

// The command goes through the shell, so callers put paths in single quotes themselves. A non-zero
// exit status throws, which ends the whole run in main's catch.
void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// The flush comes before the check because a short write can stay in the stream's buffer; without
// it a full disk would go unnoticed until the destructor, which reports nothing.
void writeBytes(const fs::path& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// A file that cannot be opened gives an empty vector rather than an error; compare catches that by
// checking the size.
std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Frames that sweep the whole colour cube: smooth gradients with fine noise, different per frame.
std::vector<uint8_t> makeFrames(int width, int height, int frames, bool wide) {
    const int bytesPerPixel = wide ? 8 : 4;
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * bytesPerPixel * frames);
    // The seed is fixed, so the same arguments give the same bytes in every run.
    uint32_t seed = 12345;
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // Takes bits 16 to 23, since the low bits of such a generator repeat after short
                // periods, and maps them to -0.5..0.5.
                const double n = ((seed >> 16) & 0xFF) / 255.0 - 0.5;
                // Going past 1 wraps round: 0.99 + 0.3 in the fourth frame becomes 0.29. At the
                // left edge of the first frame the noise can give a small negative value, whose
                // sign fmod keeps; fabs below folds -0.01 to 0.01, so the conversion to unsigned
                // stays in range.
                const double r = std::fmod(double(x) / width + 0.1 * f + 0.02 * n, 1.0);
                const double g = std::fmod(double(y) / height + 0.03 * n, 1.0);
                const double b = 0.5 + 0.5 * std::sin(0.002 * (x + 2 * y) + f + n);
                const double rgb[3] = {std::fabs(r), std::fabs(g), std::clamp(b, 0.0, 1.0)};
                uint8_t* p = &out[((static_cast<size_t>(f) * height + y) * width + x) * bytesPerPixel];
                if (wide) {
                    const uint16_t v[4] = {uint16_t(std::lround(rgb[0] * 65535)), uint16_t(std::lround(rgb[1] * 65535)),
                                           uint16_t(std::lround(rgb[2] * 65535)), 65535};
                    // The values are copied in the machine's byte order, which is what FFmpeg's
                    // rgba64le expects on a little-endian host.
                    std::memcpy(p, v, 8);
                } else {
                    // Blue comes first here, while the 16-bit branch stores red first; both orders
                    // must match the pixel format names given to FFmpeg and to PixelBuffer.
                    p[0] = uint8_t(std::lround(rgb[2] * 255)), p[1] = uint8_t(std::lround(rgb[1] * 255));
                    p[2] = uint8_t(std::lround(rgb[0] * 255)), p[3] = 255;
                }
            }
    return out;
}

// Times are in seconds per frame and the share is a percentage from 0 to 100; the largest
// difference is in code values, so up to 255 or 65535 depending on the format.
struct Result {
    double oursPerFrame, ffmpegPerFrame;
    int maxDifference;
    double differingShare;
};

// Times the filter on both sides over the same frames, then compares the pixels of the first one.
// `lut` must be baked from the file `cube`, or the differences mean nothing. Throws when an ffmpeg
// run fails or its output has the wrong size.
Result compare(WorkerPool& pool, const fs::path& dir, const fs::path& cube, const GradeLUT& lut, int width, int height,
               bool wide, int threads) {
    const int unique = 4;
    const int loops = width > 2000 ? 4 : 12;  // every unique frame is read (loops + 1) times
    // FFmpeg's -stream_loop counts the extra passes, hence the + 1: 4 * 13 = 52 frames at 1080p
    // and 4 * 5 = 20 at 4K.
    const int frames = unique * (loops + 1);
    const auto source = makeFrames(width, height, unique, wide);
    const fs::path input = dir / "frames.raw";
    writeBytes(input, source.data(), source.size());
    const size_t frameBytes = source.size() / unique;
    const std::string format = wide ? "rgba64le" : "bgra";
    // Raw video has no header, so pixel format and frame size must stand before -i. The trailing
    // space lets each run append its own filter.
    const std::string in = "ffmpeg -v error -nostdin -f rawvideo -pix_fmt " + format + " -s " +
                           std::to_string(width) + "x" + std::to_string(height) + " -stream_loop " +
                           std::to_string(loops) + " -i '" + input.string() + "' -filter_threads " +
                           std::to_string(threads) + " ";
    const std::string lut3d = "lut3d=file='" + cube.string() + "':interp=tetrahedral";
    const double withFilter = best(3, [&] { run(in + "-vf " + lut3d + " -f null -"); });
    const double withoutFilter = best(3, [&] { run(in + "-vf null -f null -"); });

    // Holds one frame that is graded in place. `buffer` points into it, so it must not be resized
    // from here on.
    std::vector<uint8_t> work(frameBytes);
    const PixelBuffer buffer{work.data(), width, height, width * (wide ? 8 : 4),
                             wide ? PixelFormat::rgba16 : PixelFormat::bgra8};
    // The same frames as FFmpeg's run, best of three passes like FFmpeg's time.
    const double ours = best(3, [&] {
        for (int f = 0; f < frames; ++f) {
            // Grading overwrites the frame, so a fresh copy is needed each time; otherwise later
            // rounds would grade pixels that are already graded.
            std::memcpy(work.data(), source.data() + (f % unique) * frameBytes, frameBytes);
            lut.apply(pool, buffer, threads);
        }
    });
    // The copying alone, timed so that it can be taken off our side just as reading the input is
    // taken off FFmpeg's.
    const double copies = best(3, [&] {
        for (int f = 0; f < frames; ++f)
            std::memcpy(work.data(), source.data() + (f % unique) * frameBytes, frameBytes);
    });

    // FFmpeg's output of the first frame against ours.
    const fs::path output = dir / "ffmpeg-out.raw";
    run("ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt " + format + " -s " + std::to_string(width) + "x" +
        std::to_string(height) + " -i '" + input.string() + "' -frames:v 1 -vf " + lut3d + " -f rawvideo '" +
        output.string() + "'");
    const auto theirs = readBytes(output);
    // The copying pass left the last unique frame in `work`, so the first one is loaded again to
    // match the single frame FFmpeg wrote.
    std::memcpy(work.data(), source.data(), frameBytes);
    lut.apply(pool, buffer, threads);
    int maxDifference = 0;
    size_t differing = 0, channels = 0;
    // A 16-bit value takes two bytes. Alpha is counted too, so it is part of the differing share.
    const size_t values = wide ? frameBytes / 2 : frameBytes;
    // The size test in the condition keeps a short output from being read past its end; the check
    // after the loop then throws before `channels`, still 0, is used as a divisor.
    for (size_t i = 0; i < values && theirs.size() == frameBytes; ++i) {
        int a, b;
        if (wide) {
            uint16_t x, y;
            std::memcpy(&x, &work[2 * i], 2), std::memcpy(&y, &theirs[2 * i], 2);
            a = x, b = y;
        } else {
            a = work[i], b = theirs[i];
        }
        maxDifference = std::max(maxDifference, std::abs(a - b));
        differing += a != b;
        ++channels;
    }
    if (theirs.size() != frameBytes) throw std::runtime_error("ffmpeg output has the wrong size");
    // Timing noise can make either subtraction negative. Our floor is above zero because main
    // divides by it; FFmpeg's may be 0, which prints a ratio of 0.
    return {std::max(ours - copies, 1e-9) / frames, std::max(withFilter - withoutFilter, 0.0) / frames, maxDifference,
            100.0 * differing / channels};
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and becomes one thread.
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char pattern[] = "/tmp/bench-color-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    WorkerPool pool;
    try {
        const std::string cubeText = bench::lookCube();
        const fs::path cube = dir / "look.cube";
        writeBytes(cube, cubeText.data(), cubeText.size());
        const auto parsed = CubeLUTParser::parse(cubeText);
        const auto lutCube = std::make_shared<ColorCube>(ColorCube{parsed.size, parsed.data});
        // A grade of only the LUT bakes to the LUT's own cells.
        ColorPipeline::Steps lutOnly;
        lutOnly.lut = lutCube;
        const ColorPipeline lutPipeline(lutOnly);
        // Baking at the LUT's own size, 33, puts the table's points on the LUT's points; another
        // size would resample it and add to the difference from FFmpeg.
        const GradeLUT lut = GradeLUT::bake(
            pool, parsed.size, [&](double r, double g, double b) { return lutPipeline.evaluate(r, g, b); });

        std::printf("threads: %d (ffmpeg -filter_threads %d)\n", threads, threads);
        std::printf("%-6s %-7s %12s %14s %8s %9s %10s\n", "frame", "pixels", "ours ms", "ffmpeg ms", "ratio",
                    "max diff", "differing");
        const struct {
            const char* name;
            int width, height;
        } sizes[] = {{"1080p", 1920, 1080}, {"4K", 3840, 2160}};
        for (const auto& s : sizes)
            for (const bool wide : {false, true}) {
                const Result r = compare(pool, dir, cube, lut, s.width, s.height, wide, threads);
                // FFmpeg's time is the numerator here, unlike in PeerReport: 10 ms against our 5
                // ms prints 2.00x, so higher is better for us.
                std::printf("%-6s %-7s %12.2f %14.2f %7.2fx %9d %9.3f%%\n", s.name, wide ? "rgba16" : "bgra8",
                            r.oursPerFrame * 1e3, r.ffmpegPerFrame * 1e3, r.ffmpegPerFrame / r.oursPerFrame,
                            r.maxDifference, r.differingShare);
            }
        std::printf("(ratio = ffmpeg filter time / ours; max diff in code values of the format)\n");

        // Full grade through the service: S-Log3 transform, the LUT at 80 %, and every slider.
        ColorRenderService service(pool, [&](const std::string&) { return std::optional<fs::path>(cube); });
        // The service above resolves any id to the same cube file, so the id only has to be set.
        ColorAdjustment full = bench::fullGrade("look");
        std::shared_ptr<const GradeLUT> graded;
        double bake = 1e300;
        for (int i = 0; i < 3; ++i) {
            full.exposure += 0.01;  // a new grade each time, so that every round bakes
            const auto start = Clock::now();
            graded = service.prepare(full);
            bake = std::min(bake, std::chrono::duration<double>(Clock::now() - start).count());
        }
        auto frame = makeFrames(3840, 2160, 1, false);
        const PixelBuffer buffer{frame.data(), 3840, 2160, 3840 * 4, PixelFormat::bgra8};
        // Uses the table of the last round, exposure 0.33, which `graded` still holds.
        const double apply = best(5, [&] { graded->apply(pool, buffer, threads); });
        std::printf("full grade, 4K bgra8: bake %.2f ms once per grade (%d-point table), then %.2f ms per frame\n",
                    bake * 1e3, graded->size(), apply * 1e3);

        // The LUT in a real library (in this run's own folder), asked for frame after frame.
        const LUTStore library(dir / "LUTs");
        library.saveManifest({LUTReference{
            "look", "Look", "look.cube", "look.cube", std::chrono::system_clock::now(), {}, parsed.size}});
        // writeBytes creates no folders, so the storage folder must exist by now. The name has to
        // match the file named in the manifest entry.
        writeBytes(library.storageDirectory() / "look.cube", cubeText.data(), cubeText.size());
        ColorAdjustment withLut;
        withLut.enabled = true;
        withLut.lutId = "look";
        withLut.exposure = 0.3;
        ColorAdjustment withoutLut = withLut;
        withoutLut.lutId.reset();
        // Seconds per call. The first prepare is outside the timing and bakes the grade, so the
        // timed calls ask for one that is ready; a null result throws instead of timing a failure.
        const auto perCall = [](ColorRenderService& s, const ColorAdjustment& a) {
            if (!s.prepare(a)) throw std::runtime_error("the grade did not bake");
            constexpr int calls = 2000;
            return best(3, [&] {
                       for (int i = 0; i < calls; ++i) s.prepare(a);
                   }) /
                   calls;
        };
        const auto resolvePath = [&library](const std::string& id) { return library.resolvePath(id); };
        ColorRenderService resolvedEachCall(pool, resolvePath);
        // The stamp callback is the one difference from the service above, so the gap between
        // their times is the cost of resolving the LUT on every call.
        ColorRenderService resolvedOnce(pool, resolvePath, [&library] { return library.manifestStamp(); });
        // The arguments may be evaluated in any order; that does no harm, as each perCall prepares
        // its own grade before timing it.
        std::printf("baked grade asked again, per frame: library LUT resolved once %.1f us, resolved every call %.1f us, "
                    "no LUT %.1f us\n",
                    perCall(resolvedOnce, withLut) * 1e6, perCall(resolvedEachCall, withLut) * 1e6,
                    perCall(resolvedOnce, withoutLut) * 1e6);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_color: %s\n", e.what());
        fs::remove_all(dir);
        return 1;
    }
    fs::remove_all(dir);
    // No target is checked: the exit status tells whether the run completed, not how the ratios
    // came out.
    return 0;
}
