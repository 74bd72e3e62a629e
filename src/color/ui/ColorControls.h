#pragma once
// The rules of the grading controls: the eight sliders (a step writes the draft and switches the grade on
// when it moves off 0; the end of a drag or a reset commits once), the input-transform picker, the preset menu
// (its items, applying a preset, saving the draft as a user preset) and the LUT picker (its items with a
// missing LUT, the intensity, Clear, importing a `.cube` file). Everything edits the view model's draft and
// stores it through its commit. The preset list and the LUT list are read when the controls are made and
// change only by their own saves and imports. GUI thread only.
#include "color/engine/ColorPreset.h"
#include "color/ui/ColorTexts.h"
#include "model/LUTReference.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ColorPresetStore;
class ColorViewModel;
class LUTStore;

class ColorControls : public QObject {
    Q_OBJECT

public:
    // One item of a pop-up menu: the value it stands for and its text. A section title has no value.
    struct MenuItem {
        std::optional<std::string> value;
        std::string text;
        bool isSection = false;
        friend bool operator==(const MenuItem&, const MenuItem&) = default;
    };
    struct Menu {
        std::vector<MenuItem> items;
        std::optional<std::string> selected;  // the value shown as chosen
    };

    // The preset menu's "None".
    static constexpr const char* kPlaceholder = "__placeholder__";

    // The stores must outlive the controls.
    ColorControls(ColorViewModel& vm, ColorPresetStore& presets, LUTStore& luts, QObject* parent = nullptr);
    ~ColorControls() override;

    ColorViewModel& viewModel() const { return vm_; }

    // Sliders.
    double sliderValue(color_texts::SliderField field) const;
    void setSliderValue(color_texts::SliderField field, double value);
    void endSliderEdit();
    void resetSlider(color_texts::SliderField field);

    // Input transform.
    ColorInputTransform inputTransform() const;
    void chooseTransform(ColorInputTransform transform);

    // Presets.
    const std::vector<ColorPreset>& presets() const { return presets_; }
    Menu presetMenu() const;
    void choosePreset(const std::string& value);
    // Saves the draft as a new user preset named `typed` (trimmed; blank gives "Color preset") and selects
    // it. When the preferences cannot be written the list and the selection stay and presetError says why.
    void saveCurrent(const std::string& typed);
    const std::optional<std::string>& presetError() const { return presetError_; }
    // Said under the preset menu once the stored presets turned out unreadable: where they were kept.
    const std::optional<std::string>& presetNotice() const { return presetNotice_; }

    // LUTs.
    const std::vector<LUTReference>& luts() const { return luts_; }
    Menu lutMenu() const;
    std::optional<std::string> missingLUTId() const;
    bool isLUTMissing() const;
    bool intensityEnabled() const;
    std::string intensityText() const;
    void chooseLUT(const std::optional<std::string>& lutId);
    void setIntensity(double intensity);
    void endIntensityEdit();
    void clearLUT();
    // Imports a `.cube` file and puts it on the clip that was focused when the import began, even when the
    // focus has moved on meanwhile. Errors end in the view model's lastImportError.
    QCoro::Task<> importLUT(std::filesystem::path file);

signals:
    // The preset list, the LUT list, the preset error or the preset notice changed.
    void listsChanged();

private:
    ColorViewModel& vm_;
    ColorPresetStore& presetStore_;
    LUTStore& lutStore_;
    std::vector<ColorPreset> presets_;
    std::vector<LUTReference> luts_;
    std::optional<std::string> presetError_;
    std::optional<std::string> presetNotice_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace dorvik
