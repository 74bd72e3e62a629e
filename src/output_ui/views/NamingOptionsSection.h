#pragma once
// The "Naming" section of both configure screens: the preset picker and, under the custom preset, the
// panel of naming options. It holds nothing itself; every control reads and writes the owning view model
// through the binding, and `refresh` redraws it after the model changed.
#include "export/NamingPreset.h"
#include "model/ExportNamingOptions.h"

#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace dorvik {

class QuivaneCheckbox;
class SegmentedPicker;
class TextScaler;

class NamingOptionsSection : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        std::function<NamingPreset()> preset;
        std::function<void(NamingPreset)> setPreset;
        std::function<ExportNamingOptions()> naming;
        std::function<void(const ExportNamingOptions&)> setNaming;
    };
    NamingOptionsSection(Binding binding, TextScaler* scaler, QWidget* parent = nullptr);

    void refresh();

    SegmentedPicker* presets() const { return presets_; }
    QWidget* optionsPanel() const { return panel_; }
    QLineEdit* baseNameField() const { return baseName_; }
    QComboBox* numbering() const { return numbering_; }
    const std::vector<QuivaneCheckbox*>& checkboxes() const { return checkboxes_; }

private:
    void write(const ExportNamingOptions& naming);

    Binding binding_;
    SegmentedPicker* presets_;
    QWidget* panel_;
    QLineEdit* baseName_;
    QComboBox* numbering_;
    std::vector<QuivaneCheckbox*> checkboxes_;
    bool refreshing_ = false;
};

}  // namespace dorvik
