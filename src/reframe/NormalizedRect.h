#pragma once
// A crop in fractions of the display frame (the source picture after its turn): origin top-left, y down. Any
// values are kept; holding them within 0…1 is the crop editor's task, and the renderer takes what it is given.
// Coded as {"x", "y", "width", "height"}, all four required.
#include "model/DescribedRecord.h"
#include "model/Hasher.h"

namespace dorvik {

struct NormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // The middle half of the frame's width over its full height.
    static constexpr NormalizedRect defaultCrop() { return {0.25, 0, 0.5, 1}; }

    friend bool operator==(const NormalizedRect&, const NormalizedRect&) = default;
};

BOOST_DESCRIBE_STRUCT(NormalizedRect, (), (x, y, width, height))

}  // namespace dorvik

template <>
struct std::hash<dorvik::NormalizedRect> : dorvik::DescribedHash<dorvik::NormalizedRect> {};
