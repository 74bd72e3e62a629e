#pragma once
// The colour workspace's controls column: the log-format banner, the enable toggle with Reset, the input
// transform and detected format with Re-detect, the LUT picker, the presets, the eight sliders and the preview
// switch. It paints what the screen controller and the controls hold and forwards every action to them.
#include "color/ui/ColorTexts.h"
#include "color/ui/views/MenuPicker.h"

#include <QWidget>

#include <array>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace dorvik {

class ColorControls;
class ColorModeController;
class TextScaler;

class ColorControlsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 300;

    ColorControlsPanel(ColorModeController& controller, ColorControls& controls, TextScaler* scaler,
                       QWidget* parent = nullptr);

    // Shows the current values (the draft, the focused clip, the lists).
    void refresh();
    // As wide as kWidth, or wider where a switch's whole label needs it at a larger text size.
    void fitWidth();

    // Parts a test or the window reaches.
    QWidget* banner() const { return banner_; }
    QPushButton* bannerApply() const { return bannerApply_; }
    QAbstractButton* enableToggle() const { return enable_; }
    QPushButton* resetButton() const { return reset_; }
    MenuPicker* transformPicker() const { return transform_; }
    QLabel* detectedFormat() const { return detected_; }
    MenuPicker* lutPicker() const { return lut_; }
    QLabel* intensityLabel() const { return intensityLabel_; }
    QSlider* intensitySlider() const { return intensity_; }
    QWidget* missingLUTWarning() const { return missing_; }
    QLabel* importError() const { return importError_; }
    MenuPicker* presetPicker() const { return preset_; }
    QLabel* presetError() const { return presetError_; }
    QWidget* presetNoticeRow() const { return presetNoticeRow_; }
    QLabel* presetNotice() const { return presetNotice_; }
    QSlider* slider(color_texts::SliderField field) const { return sliders_[std::size_t(field)].slider; }
    QLabel* sliderValueLabel(color_texts::SliderField field) const { return sliders_[std::size_t(field)].value; }
    QAbstractButton* previewToggle() const { return preview_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SliderParts {
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
        QToolButton* reset = nullptr;
    };
    QWidget* sliderRow(color_texts::SliderField field, TextScaler* scaler);
    void guardWheel(QWidget* control);
    // A slider's step is stored at once unless a drag or a touchpad swipe over it is still going on.
    void endSliderStep(QSlider* slider);
    void endSwipe();
    void importLUT();
    void savePreset();

    ColorModeController& controller_;
    ColorControls& controls_;
    bool refreshing_ = false;
    QWidget* banner_;
    QLabel* bannerHeadline_;
    QLabel* bannerDetail_;
    QPushButton* bannerApply_;
    std::optional<ColorInputTransform> suggested_;
    QAbstractButton* enable_;
    QPushButton* reset_;
    MenuPicker* transform_;
    QLabel* detected_;
    MenuPicker* lut_;
    QLabel* intensityLabel_;
    QSlider* intensity_;
    QLabel* intensityText_;
    QWidget* missing_;
    QWidget* importErrorRow_;
    QLabel* importError_;
    MenuPicker* preset_;
    QWidget* presetErrorRow_;
    QLabel* presetError_;
    QWidget* presetNoticeRow_;
    QLabel* presetNotice_;
    std::array<SliderParts, 8> sliders_;
    // The focused slider a touchpad swipe last turned, whether a turn of it moved the draft since the last store, and
    // whether the slider is taking one of the swipe's turns right now.
    QSlider* swiped_ = nullptr;
    bool swipeMoved_ = false;
    bool swiping_ = false;
    QAbstractButton* preview_;
};

}  // namespace dorvik
