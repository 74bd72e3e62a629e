/*
 * Builds a centred picker from the table of output modes and translates between a segment's
 * position and its mode in both directions, so the picker must keep the table's order.
 */
#include "output_ui/views/OutputModeToggle.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "output_ui/OutputModeSegment.h"
#include "output_ui/views/SegmentedPicker.h"

#include <QHBoxLayout>

namespace dorvik {

OutputModeToggle::OutputModeToggle(OutputSubMode mode, TextScaler* scaler, QWidget* parent) : QWidget(parent) {
    view_style::fillBackground(this, style::barGround());
    std::vector<SegmentedPicker::Segment> segments;
    for (const auto& segment : outputModeSegments()) segments.push_back({segment.text, segment.symbol});
    picker_ = new SegmentedPicker(segments, scaler, 13, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->addStretch();
    row->addWidget(picker_);
    row->addStretch();
    // A press is only reported; it is for the receiver to call setMode if the mode changes.
    connect(picker_, &SegmentedPicker::pressed, this,
            [this](int index) { emit modeAssigned(outputModeSegments().at(static_cast<std::size_t>(index)).mode); });
    setMode(mode);
}

// Marks the segment whose mode matches; a mode missing from the table leaves the picker as it was.
void OutputModeToggle::setMode(OutputSubMode mode) {
    const auto& segments = outputModeSegments();
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (segments[i].mode == mode) picker_->setCurrentIndex(static_cast<int>(i));
}

}  // namespace dorvik
