/*
 * Edits the naming preset and options of whichever view model the binding leads to. An option edit
 * reads the current options, changes one value, writes the whole set back and redraws; a preset
 * press sets the preset and redraws. The controls take their values from refresh alone, so the
 * owner must call it after a change made elsewhere. Choices are matched by position, so the
 * pickers and checkboxes must keep the order of the tables they are built from.
 */
#include "output_ui/views/NamingOptionsSection.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "kit/views/RoundedFill.h"
#include "output_ui/NamingSectionTexts.h"
#include "output_ui/views/SegmentedPicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace dorvik {

namespace {
using naming_section::Flag;
// The checkboxes in panel order; the base-name and numbering rows come after the first one.
constexpr Flag kFlags[] = {Flag::keepOriginalForWholeVideos, Flag::includeShootDate, Flag::includeOriginalFilename,
                           Flag::includeOriginalFileNumber, Flag::includeSubclipLabel, Flag::includeSelectType};

// The fixed label width makes the controls of all such rows start at the same x. Adding the
// control to the layout also makes the row its parent, whatever parent it was created with.
QWidget* labelledRow(const QString& label, QWidget* control, TextScaler* scaler, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(label, row);
    text->setFixedWidth(100);
    if (scaler) scaler->apply(text, 13);
    control->setMaximumWidth(240);
    layout->addWidget(text);
    layout->addWidget(control);
    layout->addStretch();
    return row;
}
}  // namespace

NamingOptionsSection::NamingOptionsSection(Binding binding, TextScaler* scaler, QWidget* parent)
    : QWidget(parent), binding_(std::move(binding)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* title = new QLabel(naming_section::kTitle, this);
    if (scaler) scaler->apply(title, 15, QFont::DemiBold);
    view_style::setTextColor(title, view_style::secondaryText());
    column->addWidget(title);

    std::vector<SegmentedPicker::Segment> segments;
    // Added in table order, because a press reports only an index, which is looked up in the same
    // table.
    for (const auto& [preset, text] : naming_section::presetChoices()) segments.push_back({text, {}});
    presets_ = new SegmentedPicker(segments, scaler, 13, this);
    column->addWidget(presets_, 0, Qt::AlignLeft);
    connect(presets_, &SegmentedPicker::pressed, this, [this](int index) {
        binding_.setPreset(naming_section::presetChoices().at(static_cast<std::size_t>(index)).first);
        // Needed after a preset change, as the new preset decides whether the options panel is
        // visible.
        refresh();
    });

    panel_ = new RoundedFill(style::veil(10), 6, this);
    auto* options = new QVBoxLayout(panel_);
    options->setContentsMargins(12, 12, 12, 12);
    options->setSpacing(8);
    // Fills checkboxes_ in the order of kFlags; refresh pairs the two by index, so neither may be
    // reordered alone.
    for (Flag flag : kFlags) {
        auto* box = new QuivaneCheckbox(naming_section::flagText(flag), scaler, panel_);
        box->setCheckable(true);
        // Ignores toggles raised while refresh sets the boxes. The options are read anew at each
        // click, so edits made since the panel was built are kept.
        connect(box, &QuivaneCheckbox::toggled, this, [this, flag](bool on) {
            if (!refreshing_) write(naming_section::withFlag(binding_.naming(), flag, on));
        });
        checkboxes_.push_back(box);
    }
    baseName_ = new QLineEdit(panel_);
    baseName_->setPlaceholderText(naming_section::kBaseNamePlaceholder);
    if (scaler) scaler->apply(baseName_, 13);
    // textEdited comes from typing only, so the setText in refresh does not lead back here.
    connect(baseName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { write(naming_section::withBaseNameText(binding_.naming(), text)); });
    numbering_ = new QComboBox(panel_);
    for (const auto& [mode, text] : naming_section::numberingChoices()) numbering_->addItem(text);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so no refreshing_
    // test is needed.
    connect(numbering_, &QComboBox::activated, this, [this](int index) {
        ExportNamingOptions naming = binding_.naming();
        naming.numberingMode = naming_section::numberingChoices().at(static_cast<std::size_t>(index)).first;
        write(naming);
    });
    // The six checkboxes and two labelled rows give eight rows: checkbox 0, base name, numbering,
    // then checkboxes 1 to 5.
    options->addWidget(checkboxes_.front());
    options->addWidget(labelledRow(naming_section::kBaseNameLabel, baseName_, scaler, panel_));
    options->addWidget(labelledRow(naming_section::kNumberingLabel, numbering_, scaler, panel_));
    for (std::size_t i = 1; i < checkboxes_.size(); ++i) options->addWidget(checkboxes_[i]);
    column->addWidget(panel_);
    refresh();
}

// Redraws from the binding after writing, so the controls show what the model now holds, not what
// was asked for.
void NamingOptionsSection::write(const ExportNamingOptions& naming) {
    binding_.setNaming(naming);
    refresh();
}

void NamingOptionsSection::refresh() {
    refreshing_ = true;
    const NamingPreset preset = binding_.preset();
    const auto& presets = naming_section::presetChoices();
    // A preset that is not among the choices leaves the picker's segment as it was.
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i].first == preset) presets_->setCurrentIndex(static_cast<int>(i));
    // A hidden panel is still updated below, so its controls are current when it appears.
    panel_->setVisible(naming_section::showsOptionsPanel(preset));
    const ExportNamingOptions naming = binding_.naming();
    for (std::size_t i = 0; i < checkboxes_.size(); ++i)
        checkboxes_[i]->setChecked(naming_section::flagValue(naming, kFlags[i]));
    // Rewriting the field while the user types would move the cursor; only an outside change is shown.
    const QString text = naming_section::baseNameText(naming);
    if (baseName_->text() != text) baseName_->setText(text);
    const auto& modes = naming_section::numberingChoices();
    // As with the presets, a numbering mode without an entry leaves the selection unchanged.
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (modes[i].first == naming.numberingMode) numbering_->setCurrentIndex(static_cast<int>(i));
    refreshing_ = false;
}

}  // namespace dorvik
