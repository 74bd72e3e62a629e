// Colour thumbnails for a project of clips: each clip's plain 480×270 JPEG thumbnail read, graded with a
// camera-log transform, a 33³ look LUT at 80 % and every slider, and written as its colour copy. Compares the
// time per thumbnail with decoding the same JPEGs alone by the same decoder (target: grading adds at most 25 %
// to decoding; QImage's own reader is timed for comparison), and
// reports the apply alone per pixel on one thread for each kernel (one the processor lacks works one pixel at a
// time), the whole render with its JPEG encode and atomic write, and the one-off bake of the grade.
// Usage: bench_color_thumbnails [clips, default 200] [threads, default 4] [paired passes, default 15]
#include "BenchGrade.h"
#include "BenchTiming.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/GradeLUT.h"
#include "color/engine/QImageGrading.h"
#include "platform/WorkerPool.h"
#include "platform/ImageIOHelper.h"
#include "platform/JPEGBandReader.h"
#include "review/ColorThumbnails.h"
#include "review/ThumbnailCache.h"

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace dorvik;
namespace fs = std::filesystem;

// A picture with detail everywhere, so that the JPEG codec does real work: gradients and a fine pattern.
QImage plainThumbnail(int seed) {
    QImage image(480, 270, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = (x * 255 / 479 + seed * 13) % 256;
            const int g = (y * 255 / 269 + ((x / 3 + y / 5 + seed) % 7) * 9) % 256;
            const int b = static_cast<int>(128 + 100 * std::sin((x + y + seed) * 0.05));
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int clips = argc > 1 ? std::atoi(argv[1]) : 200;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 4;
    const int passes = argc > 3 ? std::max(1, std::atoi(argv[3])) : 15;

    QTemporaryDir temp;
    const fs::path root = temp.path().toStdString();
    const fs::path cache = root / ".qvdorvik-cache";
    std::ofstream(root / "look.cube") << bench::lookCube();
    WorkerPool pool(threads);
    ColorRenderService colors(pool, [&](const std::string& id) -> std::optional<fs::path> {
        if (id != "look") return std::nullopt;
        return root / "look.cube";
    });
    const ColorAdjustment grade = bench::fullGrade("look");

    std::vector<std::string> ids;
    for (int i = 0; i < clips; ++i) {
        ids.push_back("clip-" + std::to_string(i));
        ImageIOHelper::writeJPEG(plainThumbnail(i), ColorThumbnails::plainThumbnail(cache, ids.back()),
                                 ColorThumbnails::kJPEGQuality);
    }

    const double bake = bench::best(1, [&] { colors.prepare(grade); });
    std::size_t sink = 0;
    // Decoding alone, by the reader the graded path uses (the file read under the same cap), and decoding with
    // grading, in alternating passes so that both meet the same load on the machine; each is the median pass,
    // and the cost of grading the median of each pass pair's ratio.
    auto decodePass = [&] {
        for (const std::string& id : ids) {
            QImage image;
            const auto bytes = ThumbnailCache::readImageBytes(ColorThumbnails::plainThumbnail(cache, id));
            if (bytes && JPEGBandReader::decode(*bytes, image, [](int) {})) sink += image.width();
        }
    };
    auto gradedPass = [&](const ColorAdjustment& adjustment) {
        for (const std::string& id : ids)
            sink += ColorThumbnails::gradedThumbnail(ColorThumbnails::plainThumbnail(cache, id), adjustment, colors).width();
    };
    struct Paired {
        double decode, graded, adds;
    };
    auto paired = [&](const ColorAdjustment& adjustment) {
        std::vector<double> decodes, gradeds, ratios;
        for (int pass = 0; pass < passes; ++pass) {
            decodes.push_back(bench::best(1, decodePass));
            gradeds.push_back(bench::best(1, [&] { gradedPass(adjustment); }));
            ratios.push_back(gradeds.back() / decodes.back() - 1);
        }
        return Paired{bench::median(decodes), bench::median(gradeds), bench::median(ratios)};
    };
    decodePass();
    gradedPass(grade);
    const Paired withLog = paired(grade);
    const double decode = withLog.decode, graded = withLog.graded;
    const double decodeByQt = bench::best(5, [&] {
        for (const std::string& id : ids)
            sink += ThumbnailCache::readImageFile(ColorThumbnails::plainThumbnail(cache, id)).width();
    });
    // For comparison: the same grade without the log transform, baked into a coarser 33-point table.
    ColorAdjustment noLog = grade;
    noLog.inputTransform = ColorInputTransform::none;
    colors.prepare(noLog);
    const Paired withoutLog = paired(noLog);
    // The two parts of grading one thumbnail: finding the baked grade (cached, the LUT file stat'ed) and
    // applying it.
    const double lookUp = bench::best(5, [&] {
        for (int i = 0; i < clips; ++i) sink += colors.prepare(grade) ? 1 : 0;
    });
    // Applied to fresh copies of the decoded pictures: grading one picture again and again in place drives its
    // colours into a few saturated cells, which hides the cost of real pictures.
    std::vector<QImage> pictures, copies(ids.size());
    for (const std::string& id : ids)
        pictures.push_back(ThumbnailCache::readImageFile(ColorThumbnails::plainThumbnail(cache, id)));
    const auto table = colors.prepare(grade);
    const double applyOnly = bench::best(5, [&] {
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            QImage& picture = copies[i] = pictures[i].copy();
            table->apply(pool, {picture.bits(), picture.width(), picture.height(),
                                static_cast<int>(picture.bytesPerLine()), PixelFormat::bgra8});
        }
    });
    // The apply alone on one thread, per pixel, for each kernel: figures that depend less on how busy the other
    // cores are. Fresh copies are made outside the timing.
    auto perPixelOnOneThread = [&](GradeLUT::Kernel kernel) {
        double fastest = 1e300;
        for (int run = 0; run < 5; ++run) {
            for (std::size_t i = 0; i < pictures.size(); ++i) copies[i] = pictures[i].copy();
            const auto start = std::chrono::steady_clock::now();
            for (QImage& picture : copies)
                table->apply(pool, {picture.bits(), picture.width(), picture.height(),
                                    static_cast<int>(picture.bytesPerLine()), PixelFormat::bgra8}, 1, kernel);
            fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return fastest / (static_cast<double>(clips) * 480 * 270) * 1e9;
    };
    const double onePixelAtATime = perPixelOnOneThread(GradeLUT::Kernel::portable);
    const double eightAtATime = perPixelOnOneThread(GradeLUT::Kernel::avx2);
    const double sixteenAtATime = perPixelOnOneThread(GradeLUT::Kernel::avx512);
    const double render = bench::best(3, [&] {
        for (const std::string& id : ids) ColorThumbnails::renderColorVariants(id, grade, cache, {}, colors);
    });
    if (sink == 0) return 1;

    const double perDecode = decode / clips * 1e3, perGraded = graded / clips * 1e3, perRender = render / clips * 1e3;
    std::printf("colour thumbnails: %d clips, 480x270, %d threads; grade baked once in %.1f ms\n", clips, threads,
                bake * 1e3);
    std::printf("decode only          %7.3f ms per thumbnail  (QImage's reader %.3f ms)\n", perDecode,
                decodeByQt / clips * 1e3);
    std::printf("decode + grade       %7.3f ms per thumbnail  (grading adds %.1f %%)\n", perGraded,
                withLog.adds * 100);
    std::printf("  without the log    %7.3f ms per thumbnail  (grading adds %.1f %%)\n", withoutLog.graded / clips * 1e3,
                withoutLog.adds * 100);
    std::printf("  of which look-up   %7.3f ms, copy and apply %.3f ms (a %d-point table)\n", lookUp / clips * 1e3,
                applyOnly / clips * 1e3, table->size());
    std::printf("  apply on one thread %6.2f ns per pixel one at a time, %.2f eight (%s), %.2f sixteen (%s)\n",
                onePixelAtATime, eightAtATime, GradeLUT::supports(GradeLUT::Kernel::avx2) ? "AVX2" : "not here",
                sixteenAtATime, GradeLUT::supports(GradeLUT::Kernel::avx512) ? "AVX-512" : "not here");
    std::printf("whole colour render  %7.3f ms per thumbnail  (with JPEG encode and atomic write)\n", perRender);
    bench::Targets targets;
    targets.atMost("grading's addition to decoding", withLog.adds * 100, 25, " %");
    return targets.status();
}
