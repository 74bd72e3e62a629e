#pragma once
// A whole grade baked into one 3D table and applied to pixels with tetrahedral interpolation. Free of any
// UI toolkit so that every layer that holds pixels (frames, images, thumbnails) can use it.
#include "color/engine/PixelBuffer.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace dorvik {

class StopFlag;
class WorkerPool;

class GradeLUT {
public:
    using Rgb = std::array<double, 3>;

    // Samples `grade` at every lattice point (k / (size − 1) on each axis) on at most `maxThreads` threads of the
    // pool (0: all, 1: the caller's alone); not-a-number results become 0. A raised `stop` ends the bake early
    // with TaskCancelled.
    static GradeLUT bake(WorkerPool& pool, int size, const std::function<Rgb(double, double, double)>& grade,
                         int maxThreads = 0, const StopFlag* stop = nullptr);
    // The same with the grade given the lattice point's indices (red, green, blue), for grades that look up
    // values computed once per point.
    static GradeLUT bakePoints(WorkerPool& pool, int size, const std::function<Rgb(int, int, int)>& grade,
                               int maxThreads = 0, const StopFlag* stop = nullptr);

    int size() const { return size_; }
    std::size_t byteSize() const { return cells_.size() * sizeof(float); }

    // Red, green, blue at a lattice point.
    std::array<float, 3> at(int r, int g, int b) const;

    // The table at any colour of the unit cube, as `apply` computes it (before rounding).
    std::array<float, 3> sample(float r, float g, float b) const;

    // How 8-bit pixels are worked through: `portable` one at a time, `avx2` eight and `avx512` sixteen at a time,
    // `automatic` the widest the processor has. All give the same bytes; one the processor lacks (see
    // `supports`) works one pixel at a time.
    enum class Kernel { automatic, portable, avx2, avx512 };
    static bool supports(Kernel kernel);
    static bool hasWideKernel();  // the eight-pixel kernel

    // Grades the pixels in place; alpha is kept. `maxThreads` 0 uses every thread of the pool.
    void apply(WorkerPool& pool, const PixelBuffer& pixels, int maxThreads = 0,
               Kernel kernel = Kernel::automatic) const;

private:
    int size_ = 0;
    std::vector<float> cells_;  // red, green, blue, unused; red varies fastest, then green, then blue
};

}  // namespace dorvik
