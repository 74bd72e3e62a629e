#pragma once
// The two segments of the switch between the export and the hand-off sheet, in the order they are shown.
#include "model/OutputSubMode.h"

#include <QString>

#include <array>

namespace dorvik {

struct OutputModeSegment {
    OutputSubMode mode;
    QString text;    // also the segment's accessible name
    QString symbol;  // the symbol drawn before the text
};

inline const std::array<OutputModeSegment, 2>& outputModeSegments() {
    static const std::array<OutputModeSegment, 2> segments{
        OutputModeSegment{OutputSubMode::export_, QStringLiteral("Export"), QStringLiteral("square.and.arrow.up")},
        OutputModeSegment{OutputSubMode::handoff, QStringLiteral("Handoff"), QStringLiteral("shippingbox")},
    };
    return segments;
}

}  // namespace dorvik
