#include "color/engine/ColorRenderService.h"

#include "color/engine/CubeLUTParser.h"
#include "color/engine/CubeText.h"
#include "color/engine/InputTransformCubes.h"
#include "color/engine/LUTStore.h"
#include "color/engine/TrackComposition.h"
#include "model/RecordKey.h"
#include "platform/Log.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileStamp.h"
#include "platform/WorkerPool.h"
#include "platform/base/StopFlag.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace dorvik {
namespace {

constexpr std::size_t maxGrades = 32;
constexpr std::size_t maxGradeBytes = 64u << 20;
// A drag keeps one draft-sized and one full-sized lattice of its clip; a few more cover going back and forth
// between clips. A 65-point lattice is about 13 MiB.
constexpr std::size_t maxLattices = 4;

bool isZeroOrAbsent(const std::optional<double>& v) { return !v || *v == 0.0; }

// The frame's pixels as the grade reads them; nothing when the frame holds none it can grade.
std::optional<PixelBuffer> pixelsOf(const VideoFrame& frame) {
    const bool wide = frame.format == VideoFrame::Format::rgba16;
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(frame.width) * (wide ? 8 : 4);
    if (!frame.data || frame.width <= 0 || frame.height <= 0 || frame.bytesPerLine < rowBytes) return std::nullopt;
    static_assert(std::endian::native == std::endian::little, "frames carry 16-bit values little-endian");
    return PixelBuffer{frame.data, frame.width, frame.height, frame.bytesPerLine,
                       wide ? PixelFormat::rgba16 : PixelFormat::rgba8};
}

}  // namespace

ColorRenderService::ColorRenderService(WorkerPool& pool, LUTResolver resolver, LUTLibraryVersion libraryVersion)
    : pool_(pool), resolver_(std::move(resolver)), libraryVersion_(std::move(libraryVersion)) {}

ColorRenderService::ColorRenderService(WorkerPool& pool, const LUTStore& library)
    : ColorRenderService(
          pool, [&library](const std::string& id) { return library.resolvePath(id); },
          [&library] { return library.manifestStamp(); }) {}

int ColorRenderService::lutLoads() const {
    std::lock_guard lock(mutex_);
    return lutLoads_;
}

int ColorRenderService::inputLatticeBakes() const {
    std::lock_guard lock(mutex_);
    return latticeBakes_;
}

std::shared_ptr<const ColorCube> ColorRenderService::transformCube(ColorInputTransform transform) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = transformCubes_.find(transform); it != transformCubes_.end()) return it->second;
    }
    // Built outside the lock; two threads that miss at once build equal cubes and the first one stays.
    auto cube = std::make_shared<const ColorCube>(ColorCube{33, makeTransformCubeData(transform, 33)});
    std::lock_guard lock(mutex_);
    return transformCubes_.emplace(transform, std::move(cube)).first->second;
}

std::optional<std::filesystem::path> ColorRenderService::resolve(const std::string& id) {
    if (!resolver_) return std::nullopt;
    if (!libraryVersion_) return resolver_(id);
    // Read before resolving: a library that changes meanwhile leaves an older version here, so the next call
    // resolves again.
    std::string version = libraryVersion_();
    {
        std::lock_guard lock(mutex_);
        if (auto it = resolutions_.find(id); it != resolutions_.end() && it->second.libraryVersion == version)
            return it->second.file;
    }
    auto file = resolver_(id);
    std::lock_guard lock(mutex_);
    // An id that does not resolve is asked again next time, as without a version.
    if (file)
        resolutions_[id] = {std::move(version), *file};
    else
        resolutions_.erase(id);
    return file;
}

ColorRenderService::LoadedLUT ColorRenderService::loadLUT(const std::string& id) {
    const auto path = resolve(id);
    if (!path) return {};
    const std::string identity = fileStamp(*path);
    if (identity.empty()) return {};
    {
        std::lock_guard lock(mutex_);
        if (auto it = luts_.find(id); it != luts_.end() && it->second.identity == identity) return it->second;
        ++lutLoads_;
    }
    LoadedLUT loaded{nullptr, identity};
    try {
        const std::string bytes = CappedFileReader::read(*path, LUTStore::fileSizeLimit);
        if (!text::isValidUtf8(bytes)) throw std::runtime_error("LUT file is not UTF-8 text.");
        auto parsed = CubeLUTParser::parse(cube_text::withoutByteOrderMark(bytes));
        loaded.cube = std::make_shared<const ColorCube>(ColorCube{parsed.size, std::move(parsed.data)});
    } catch (const std::exception& e) {
        // Remembered as failed for this identity of the file: not read again until the file changes.
        DORVIK_LOG_WARNING("ColorRenderService").noquote()
            << QStringLiteral("LUT %1 left out: %2")
                   .arg(QString::fromStdString(id), log::privateArg(QString::fromUtf8(e.what())));
    }
    std::lock_guard lock(mutex_);
    luts_[id] = loaded;
    return loaded;
}

std::shared_ptr<const ColorCube> ColorRenderService::lutCube(const std::string& id) { return loadLUT(id).cube; }

ColorPipeline ColorRenderService::pipeline(const ColorAdjustment& adjustment) { return pipeline(adjustment, nullptr); }

ColorPipeline ColorRenderService::pipeline(const ColorAdjustment& a, std::string* lutIdentity) {
    ColorPipeline::Steps steps;
    if (a.inputTransform != ColorInputTransform::none) steps.inputTransform = transformCube(a.inputTransform);
    if (a.lutId) {
        LoadedLUT lut = loadLUT(*a.lutId);
        if (lut.cube) {
            steps.lut = std::move(lut.cube);
            // NaN takes the LUT alone, like any intensity above 1.
            steps.lutIntensity = std::isnan(a.lutIntensity) ? 1.0 : std::clamp(a.lutIntensity, 0.0, 1.0);
            if (lutIdentity) *lutIdentity = lut.identity;
        }
    }
    if (a.exposure != 0.0) steps.exposure = a.exposure;
    if (a.temperature != 0.0 || a.tint != 0.0) steps.temperatureTint = std::array<double, 2>{a.temperature, a.tint};
    if (!isZeroOrAbsent(a.shadows) || !isZeroOrAbsent(a.midtones) || !isZeroOrAbsent(a.highlights))
        steps.toneCurve = std::array<double, 3>{a.shadows.value_or(0.0), a.midtones.value_or(0.0),
                                                a.highlights.value_or(0.0)};
    if (a.saturation != 0.0 || a.contrast != 0.0)
        steps.colorControls = std::array<double, 2>{a.saturation, a.contrast};
    return ColorPipeline(std::move(steps));
}

std::shared_ptr<const ColorRenderService::InputLattice> ColorRenderService::inputLattice(
    const ColorPipeline& grade, const std::string& lutIdentity, ColorInputTransform transform, int size,
    int maxThreads, const StopFlag* stop) {
    // The LUT file as it was read (its path, time and size) and the intensity exactly, so that any change to
    // what `evaluateInput` computes makes another key.
    char intensity[32] = "";
    if (grade.steps().lut) std::snprintf(intensity, sizeof intensity, "%a", grade.steps().lutIntensity);
    std::string key = std::to_string(static_cast<int>(transform)) + '\n' + lutIdentity + '\n' + intensity + '\n' +
                      std::to_string(size);
    {
        std::lock_guard lock(mutex_);
        for (auto it = lattices_.begin(); it != lattices_.end(); ++it)
            if (it->first == key) {
                lattices_.splice(lattices_.begin(), lattices_, it);
                return it->second;
            }
        ++latticeBakes_;
    }
    auto lattice = std::make_shared<InputLattice>();
    const std::size_t points = static_cast<std::size_t>(size) * size * size;
    lattice->colour.resize(points);
    lattice->linear.resize(points);
    const double step = 1.0 / (size - 1);
    pool_.parallelFor(size, size, maxThreads, [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
            if (stop && stop->stopRequested()) return;
            for (int g = 0; g < size; ++g)
                for (int r = 0; r < size; ++r) {
                    const std::size_t i = (static_cast<std::size_t>(b) * size + g) * size + r;
                    const ColorPipeline::Rgb c = grade.evaluateInput(r * step, g * step, b * step);
                    lattice->colour[i] = c;
                    lattice->linear[i] = {ColorPipeline::toLinear(c[0]), ColorPipeline::toLinear(c[1]),
                                          ColorPipeline::toLinear(c[2])};
                }
        }
    });
    if (stop) stop->throwIfStopRequested();
    std::lock_guard lock(mutex_);
    lattices_.emplace_front(std::move(key), lattice);
    if (lattices_.size() > maxLattices) lattices_.pop_back();
    return lattice;
}

GradeLUT ColorRenderService::bake(const ColorPipeline& grade, const std::string& lutIdentity,
                                  ColorInputTransform transform, int size, int maxThreads, const StopFlag* stop) {
    if (!grade.hasInputSteps()) {
        const auto evaluate = [&](double r, double g, double b) { return grade.evaluate(r, g, b); };
        return GradeLUT::bake(pool_, size, evaluate, maxThreads, stop);
    }
    const std::shared_ptr<const InputLattice> lattice =
        inputLattice(grade, lutIdentity, transform, size, maxThreads, stop);
    const auto evaluate = [&](int r, int g, int b) {
        const std::size_t i = (static_cast<std::size_t>(b) * size + g) * size + r;
        return grade.evaluateAdjustments(lattice->colour[i], &lattice->linear[i]);
    };
    return GradeLUT::bakePoints(pool_, size, evaluate, maxThreads, stop);
}

std::shared_ptr<const GradeLUT> ColorRenderService::prepare(const ColorAdjustment& adjustment, Quality quality,
                                                            const StopFlag* stop) {
    std::string lutIdentity;
    const ColorPipeline grade = pipeline(adjustment, &lutIdentity);
    const ColorPipeline::Steps& steps = grade.steps();
    if (steps.empty()) return nullptr;
    const ColorInputTransform transform = adjustment.inputTransform;
    if (quality == Quality::draft)
        return std::make_shared<const GradeLUT>(bake(grade, lutIdentity, transform, draftBakeSize, 1, stop));

    // Keyed on the whole grade, so that no field can be left out, and on the LUT file as it was read.
    std::string key = recordKey(adjustment);
    key += lutIdentity;

    {
        std::lock_guard lock(mutex_);
        if (auto it = gradeIndex_.find(key); it != gradeIndex_.end()) {
            grades_.splice(grades_.begin(), grades_, it->second);
            return it->second->second;
        }
    }
    int size = steps.lut ? std::max(bakeSize, steps.lut->size) : bakeSize;
    if (steps.inputTransform && (steps.lut || steps.exposure || steps.temperatureTint || steps.toneCurve ||
                                 steps.colorControls))
        size = fineBakeSize;
    auto baked = std::make_shared<const GradeLUT>(bake(grade, lutIdentity, transform, size, 0, stop));

    std::lock_guard lock(mutex_);
    if (auto it = gradeIndex_.find(key); it != gradeIndex_.end()) return it->second->second;
    grades_.emplace_front(key, baked);
    gradeIndex_[key] = grades_.begin();
    gradeBytes_ += baked->byteSize();
    while (grades_.size() > 1 && (grades_.size() > maxGrades || gradeBytes_ > maxGradeBytes)) {
        gradeBytes_ -= grades_.back().second->byteSize();
        gradeIndex_.erase(grades_.back().first);
        grades_.pop_back();
    }
    return baked;
}

FrameFilter ColorRenderService::makeGradeFilter(const ColorAdjustment& adjustment, Quality quality,
                                                const StopFlag* stop) {
    std::shared_ptr<const GradeLUT> table = prepare(adjustment, quality, stop);
    if (!table) return {};
    // The table and the pool, never the service: a player may keep the filter after the service is gone.
    return [table = std::move(table), pool = &pool_](VideoFrame& frame) {
        if (const auto pixels = pixelsOf(frame)) table->apply(*pool, *pixels);
    };
}

std::optional<VideoComposition> ColorRenderService::makeVideoComposition(const MediaAsset& asset,
                                                                         const ColorAdjustment& adjustment) {
    if (adjustment.isNeutral()) return std::nullopt;
    const MediaTrack* track = asset.firstVideoTrack();
    if (!track) return std::nullopt;
    std::optional<VideoComposition> composition = trackComposition(*track, std::nullopt);
    if (composition) composition->picture.grade = makeGradeFilter(adjustment);
    return composition;
}

bool ColorRenderService::apply(const PixelBuffer& pixels, const ColorAdjustment& adjustment, int maxThreads) {
    const auto lut = prepare(adjustment);
    if (!lut) return false;
    lut->apply(pool_, pixels, maxThreads);
    return true;
}

}  // namespace dorvik
