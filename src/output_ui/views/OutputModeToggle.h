#pragma once
// The switch between the export and the hand-off sheet, centred on a dark full-width row. It keeps no
// state: the window owns the mode, and a press reports the pressed segment's mode, also the current one.
#include "model/OutputSubMode.h"

#include <QWidget>

namespace dorvik {

class SegmentedPicker;
class TextScaler;

class OutputModeToggle : public QWidget {
    Q_OBJECT
public:
    OutputModeToggle(OutputSubMode mode, TextScaler* scaler, QWidget* parent = nullptr);
    void setMode(OutputSubMode mode);
    SegmentedPicker* segments() const { return picker_; }

signals:
    void modeAssigned(OutputSubMode mode);

private:
    SegmentedPicker* picker_;
};

}  // namespace dorvik
