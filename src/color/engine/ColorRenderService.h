#pragma once
// Turns a clip's ColorAdjustment into pixels. A grade's steps are baked into one 3D table, cached by the grade
// and the identity of its LUT file, and applied per pixel; export, reframe, thumbnails, filmstrips and the
// preview all go through here. Safe to call from any number of threads at once.
#include "color/engine/ColorCube.h"
#include "color/engine/ColorPipeline.h"
#include "color/engine/GradeLUT.h"
#include "color/engine/PixelBuffer.h"
#include "model/ColorAdjustment.h"
#include "platform/media/VideoComposition.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dorvik {

class LUTStore;
class MediaAsset;
class StopFlag;
class WorkerPool;

class ColorRenderService {
public:
    using LUTResolver = std::function<std::optional<std::filesystem::path>(const std::string& id)>;
    // A text that changes whenever the LUT library does (for the library: its manifest's stamp).
    using LUTLibraryVersion = std::function<std::string()>;

    // Bakes and applies on `pool`. With a version, an id's file is resolved once and the answer kept while the
    // version stays the same, so grading a run of frames does not consult the library for each frame; the file
    // itself is still examined (a cheap stat) so that a LUT changed on disk is read afresh. Without one, every
    // prepare resolves. The pool (and the library below) must outlive the service.
    ColorRenderService(WorkerPool& pool, LUTResolver resolver, LUTLibraryVersion libraryVersion = {});
    // LUT ids resolve through the library, versioned by its manifest's stamp.
    ColorRenderService(WorkerPool& pool, const LUTStore& library);

    // The threads grades are baked and applied on; callers that apply a prepared table use it too.
    WorkerPool& pool() const { return pool_; }

    // Lattice points per side of a baked grade: 33, or the LUT's size when larger. A camera-log transform
    // followed by other steps takes 65, because the steps after it see values far beyond white that bend
    // sharply inside one cell of a coarser table.
    static constexpr int bakeSize = 33;
    static constexpr int fineBakeSize = 65;

    // How a grade is baked. A `draft` is for a picture that is replaced within moments (a slider being dragged):
    // `draftBakeSize` points whatever the steps, baked on the calling thread alone so that the pool keeps
    // grading frames, and never cached, so that a drag does not push finished grades out. Its colours are
    // within the coarser table's interpolation of the `full` grade's.
    static constexpr int draftBakeSize = bakeSize;
    enum class Quality { full, draft };

    // The grade baked into one table, or nullptr when none of its steps applies. Like `apply` it does not look
    // at `enabled`. Callers that grade a run of frames prepare once and apply the table to each frame.
    // The input transform and the LUT at each lattice point are kept from one bake to the next while the
    // transform, the LUT file and its intensity stay the same, so a drag of any other slider bakes only the
    // sliders' steps. A raised `stop` ends the bake with TaskCancelled and caches nothing.
    std::shared_ptr<const GradeLUT> prepare(const ColorAdjustment& adjustment, Quality quality = Quality::full,
                                            const StopFlag* stop = nullptr);

    // Grades the pixels in place; false (pixels untouched) when no step applies. Callers skip neutral or
    // disabled grades themselves (ColorAdjustment::isNeutral).
    bool apply(const PixelBuffer& pixels, const ColorAdjustment& adjustment, int maxThreads = 0);

    // A per-frame filter that grades rgba8 and rgba16 frames in place with the grade as it is now: the grade is
    // baked here, once, and later changes to the clip's adjustment or the LUT library do not reach the filter.
    // Empty when no step applies. The filter keeps its baked table and uses only the pool, so it may outlive
    // the service (not the pool). A frame without pixels passes unchanged.
    FrameFilter makeGradeFilter(const ColorAdjustment& adjustment, Quality quality = Quality::full,
                                const StopFlag* stop = nullptr);

    // The asset's first video track, drawn turned as the file asks and graded by `makeGradeFilter`; nothing
    // for a neutral or disabled adjustment, or an asset without a picture. Reads the LUT and bakes the grade
    // on the calling thread.
    std::optional<VideoComposition> makeVideoComposition(const MediaAsset& asset, const ColorAdjustment& adjustment);

    // The steps of the grade that apply, with their cubes loaded.
    ColorPipeline pipeline(const ColorAdjustment& adjustment);

    // The 33-point cube of an input transform, computed once per transform.
    std::shared_ptr<const ColorCube> transformCube(ColorInputTransform transform);

    // The parsed cube of a library LUT, or nullptr when it cannot be resolved, read (64 MiB at most, UTF-8)
    // or parsed. Parsed cubes and failures are both remembered for the file's current identity, so a broken
    // file is not read again for every frame, and a changed file is read afresh.
    std::shared_ptr<const ColorCube> lutCube(const std::string& id);

    // How many times a LUT file has been read and parsed (for checks of the caching).
    int lutLoads() const;
    // How many times the input transform and LUT have been worked out over a lattice (for the same checks).
    int inputLatticeBakes() const;

private:
    struct LoadedLUT {
        std::shared_ptr<const ColorCube> cube;
        std::string identity;  // path, modification time and size; empty when unresolved
    };
    struct Resolution {
        std::string libraryVersion;
        std::filesystem::path file;
    };
    // The input half of a grade at every point of a lattice, as is and decoded to linear light.
    struct InputLattice {
        std::vector<ColorPipeline::Rgb> colour, linear;
    };
    std::optional<std::filesystem::path> resolve(const std::string& id);
    std::shared_ptr<const InputLattice> inputLattice(const ColorPipeline& grade, const std::string& lutIdentity,
                                                     ColorInputTransform transform, int size, int maxThreads,
                                                     const StopFlag* stop);
    GradeLUT bake(const ColorPipeline& grade, const std::string& lutIdentity, ColorInputTransform transform, int size,
                  int maxThreads, const StopFlag* stop);
    LoadedLUT loadLUT(const std::string& id);
    ColorPipeline pipeline(const ColorAdjustment& adjustment, std::string* lutIdentity);

    WorkerPool& pool_;
    LUTResolver resolver_;
    LUTLibraryVersion libraryVersion_;
    mutable std::mutex mutex_;
    std::map<ColorInputTransform, std::shared_ptr<const ColorCube>> transformCubes_;
    std::unordered_map<std::string, LoadedLUT> luts_;  // by LUT id; cube null for a remembered failure
    std::unordered_map<std::string, Resolution> resolutions_;  // by LUT id; only ids that resolved
    int lutLoads_ = 0;
    // Baked grades, most recently used first, bounded by count and bytes.
    std::list<std::pair<std::string, std::shared_ptr<const GradeLUT>>> grades_;
    std::unordered_map<std::string, decltype(grades_)::iterator> gradeIndex_;
    std::size_t gradeBytes_ = 0;
    // Input lattices, most recently used first, by transform, LUT file, intensity and size.
    std::list<std::pair<std::string, std::shared_ptr<const InputLattice>>> lattices_;
    int latticeBakes_ = 0;
};

}  // namespace dorvik
