/*
 * Holds the settings both output sheets edit and signals their changes. Choosing a preset computes
 * new options from the preset, the current options and the project name, then passes them through
 * setNaming, which signals only if they differ.
 */
#include "output_ui/OutputSheetModel.h"

#include "output_ui/ExportJobPlanner.h"

namespace dorvik {

OutputSheetModel::OutputSheetModel()
    : naming_(ExportJobPlanner::presetOptions(NamingPreset::keepOriginal, {}, std::nullopt)) {}

void OutputSheetModel::setStage(Stage stage) {
    if (assign(stage_, stage)) emit stageChanged();
}

void OutputSheetModel::setMode(ExportBatch::Mode mode) {
    if (assign(mode_, mode)) emit modeChanged();
}

void OutputSheetModel::setSubclipHandleSeconds(double seconds) {
    // `==` is false when either side is NaN, so a NaN always counts as a change.
    if (seconds == subclipHandleSeconds_) return;
    subclipHandleSeconds_ = seconds;
    emit subclipHandleSecondsChanged();
}

void OutputSheetModel::setNamingPreset(NamingPreset preset) {
    // Sent before the options are replaced, so a directly connected listener still reads the old
    // naming here.
    if (assign(namingPreset_, preset)) emit namingPresetChanged();
    applyNamingPreset();
}

void OutputSheetModel::setNaming(ExportNamingOptions naming) {
    if (assign(naming_, std::move(naming))) emit namingChanged();
}

void OutputSheetModel::applyNamingPreset() {
    setNaming(ExportJobPlanner::presetOptions(namingPreset_, naming_, projectDisplayName_));
}

}  // namespace dorvik
