/*
 * Carries the user's colour choices into the view model's draft grade and keeps the preset and LUT
 * lists that the menus show. Slider and intensity changes only edit the draft and are committed by
 * a separate end call; the other grade choices commit at once. The lists are read in the
 * constructor and renewed by saveCurrent and importLUT, which then emit listsChanged. importLUT
 * may resume after this object or the view model is gone, so it checks both before touching them.
 */
#include "color/ui/ColorControls.h"

#include "color/engine/ColorPresetStore.h"
#include "color/engine/LUTStore.h"
#include "app/UnreadablePresetsNotice.h"
#include "color/ui/ColorViewModel.h"
#include "model/Project.h"
#include "platform/base/Uuid.h"
#include "store/ProjectStore.h"

#include <QPointer>
#include <QString>

#include <chrono>

namespace dorvik {
namespace {

std::optional<std::string> noticeOf(ColorPresetStore& store) {
    const auto unreadable = store.takeUnreadable();
    if (!unreadable) return std::nullopt;
    return unreadablePresetsNotice("color", *unreadable);
}

// An unreadable manifest gives an empty list, so a LUT the draft refers to then shows up through
// missingLUTId as a missing entry.
std::vector<LUTReference> readManifest(const LUTStore& store) {
    try {
        return store.loadManifest();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

ColorControls::ColorControls(ColorViewModel& vm, ColorPresetStore& presets, LUTStore& luts, QObject* parent)
    : QObject(parent), vm_(vm), presetStore_(presets), lutStore_(luts) {
    presets_ = ColorPreset::builtIns();
    for (ColorPreset& p : presetStore_.loadUserPresets()) presets_.push_back(std::move(p));
    presetNotice_ = noticeOf(presetStore_);
    luts_ = readManifest(lutStore_);
}

// An import still waiting holds its own copy of this shared flag and reads it on resuming, when
// the members may no longer exist.
ColorControls::~ColorControls() { *alive_ = false; }

double ColorControls::sliderValue(color_texts::SliderField field) const {
    return color_texts::sliderValue(vm_.draftAdjustment(), field);
}

// A value other than 0 also switches a disabled grade on, so that moving a slider has an effect; 0
// leaves the switch as it is. The commit is left to endSliderEdit, so a drag through many values
// can end in one.
void ColorControls::setSliderValue(color_texts::SliderField field, double value) {
    vm_.editDraft([field, value](ColorAdjustment& g) {
        color_texts::setSliderValue(g, field, value);
        if (value != 0 && !g.enabled) g.enabled = true;
    });
}

void ColorControls::endSliderEdit() { vm_.commit(); }

void ColorControls::resetSlider(color_texts::SliderField field) {
    vm_.editDraft([field](ColorAdjustment& g) { color_texts::setSliderValue(g, field, 0); });
    vm_.commit();
}

ColorInputTransform ColorControls::inputTransform() const { return vm_.draftAdjustment().inputTransform; }

void ColorControls::chooseTransform(ColorInputTransform transform) {
    vm_.editDraft([transform](ColorAdjustment& g) {
        g.inputTransform = transform;
        if (transform != ColorInputTransform::none && !g.enabled) g.enabled = true;
    });
    vm_.commit();
}

// Section headings carry no id and have the last field set. The heading for the user's presets
// appears only with the first of them, and the placeholder is selected when no preset is.
ColorControls::Menu ColorControls::presetMenu() const {
    Menu menu;
    menu.items.push_back({std::string(kPlaceholder), color_texts::kNone, false});
    menu.items.push_back({std::nullopt, color_texts::kBuiltInSection, true});
    for (const ColorPreset& p : presets_)
        if (p.isBuiltIn()) menu.items.push_back({p.id, p.name, false});
    bool userSection = false;
    for (const ColorPreset& p : presets_) {
        if (p.isBuiltIn()) continue;
        if (!userSection) menu.items.push_back({std::nullopt, color_texts::kMyPresetsSection, true});
        userSection = true;
        menu.items.push_back({p.id, p.name, false});
    }
    menu.selected = vm_.selectedPresetId().value_or(kPlaceholder);
    return menu;
}

void ColorControls::choosePreset(const std::string& value) {
    // The placeholder only drops the selection; the draft grade stays as it was.
    if (value == kPlaceholder) {
        vm_.setSelectedPresetId(std::nullopt);
        return;
    }
    const auto it = std::find_if(presets_.begin(), presets_.end(), [&](const ColorPreset& p) { return p.id == value; });
    // An id that is no longer in the list changes nothing, neither the draft nor the selection.
    if (it == presets_.end()) return;
    ColorAdjustment grade = it->adjustment;
    // The stored switch is overridden, so a preset saved from a disabled grade still takes effect
    // when chosen.
    grade.enabled = true;
    vm_.setDraftAdjustment(grade);
    vm_.setSelectedPresetId(it->id);
    vm_.commit();
}

void ColorControls::saveCurrent(const std::string& typed) {
    std::string name = QString::fromStdString(typed).trimmed().toStdString();
    if (name.empty()) name = color_texts::kDefaultPresetName;
    // Each save gets a new id, so typing the name of an existing preset does not reuse that
    // preset's id.
    ColorPreset preset{newUuidString(), name, vm_.draftAdjustment(), std::chrono::system_clock::now()};
    try {
        // The store is written first and the menu list rebuilt from what it returns, so a failed
        // save leaves the old list and selection in place.
        std::vector<ColorPreset> stored = presetStore_.upsertUserPreset(preset);
        presets_ = ColorPreset::builtIns();
        presets_.insert(presets_.end(), stored.begin(), stored.end());
        presetError_.reset();
        vm_.setSelectedPresetId(preset.id);
    } catch (const std::exception& e) {
        // Not saved: the menu does not offer it, and the user reads why.
        presetError_ = e.what();
    }
    // A stored list that turned unreadable since the menu was made was kept aside by this save.
    if (auto notice = noticeOf(presetStore_)) presetNotice_ = std::move(notice);
    // Emitted after a failure as well, since the error and the notice may have changed even when
    // the list has not.
    emit listsChanged();
}

ColorControls::Menu ColorControls::lutMenu() const {
    Menu menu;
    menu.items.push_back({std::nullopt, color_texts::kNone, false});
    for (const LUTReference& lut : luts_) menu.items.push_back({lut.id, lut.name, false});
    // A LUT id the list does not know gets an entry of its own, so the selected id below always
    // matches an item.
    if (const auto missing = missingLUTId()) menu.items.push_back({*missing, color_texts::missingLUTItem(*missing), false});
    menu.selected = vm_.draftAdjustment().lutId;
    return menu;
}

// Compares with the list read last, not with the disk: a listed LUT whose file was deleted is not
// reported here, but isLUTMissing does report it.
std::optional<std::string> ColorControls::missingLUTId() const {
    const auto& id = vm_.draftAdjustment().lutId;
    if (!id) return std::nullopt;
    for (const LUTReference& lut : luts_)
        if (lut.id == *id) return std::nullopt;
    return id;
}

// Asks the store on each call, so a file that vanished since the lists were read is noticed.
// Without a chosen LUT the answer is false.
bool ColorControls::isLUTMissing() const {
    const auto& id = vm_.draftAdjustment().lutId;
    return id && !lutStore_.resolvePath(*id);
}

bool ColorControls::intensityEnabled() const { return vm_.draftAdjustment().lutId && !isLUTMissing(); }

std::string ColorControls::intensityText() const {
    return color_texts::intensityText(vm_.draftAdjustment().lutIntensity);
}

// Choosing no LUT clears the id but leaves the grade's switch alone, because the other settings
// may still be in use.
void ColorControls::chooseLUT(const std::optional<std::string>& lutId) {
    vm_.editDraft([&lutId](ColorAdjustment& g) {
        g.lutId = lutId;
        if (lutId && !g.enabled) g.enabled = true;
    });
    vm_.commit();
}

void ColorControls::setIntensity(double intensity) {
    vm_.editDraft([intensity](ColorAdjustment& g) { g.lutIntensity = intensity; });
}

void ColorControls::endIntensityEdit() { vm_.commit(); }

void ColorControls::clearLUT() {
    vm_.editDraft([](ColorAdjustment& g) { g.lutId.reset(); });
    vm_.commit();
}

QCoro::Task<> ColorControls::importLUT(std::filesystem::path file) {
    // The clip the LUT was chosen for: the import may end after the user has focused another one.
    const std::optional<std::string> forClip = vm_.focusedVideoId();
    // Both are kept in the coroutine's own frame: the flag tells whether this object still exists,
    // and the QPointer turns null when the view model is destroyed.
    std::shared_ptr<bool> alive = alive_;
    QPointer<ColorViewModel> vm(&vm_);
    LUTReference entry;
    try {
        QCoro::Task<LUTReference> importing = lutStore_.importLUT(std::move(file));
        entry = co_await std::move(importing);
    } catch (const LUTStore::ImportError& e) {
        if (vm) vm->setLastImportError(e.description());
        co_return;
    } catch (const std::exception& e) {
        if (vm) vm->setLastImportError(std::string(color_texts::kLUTImportFailedPrefix) + e.what());
        co_return;
    }
    if (!vm) co_return;
    // Members are touched only while this object exists; the rest of the import needs just the
    // view model and still runs without it.
    if (*alive) {
        luts_ = readManifest(lutStore_);
        emit listsChanged();
    }
    vm->setLastImportError(std::nullopt);
    // With the same clip still in focus the LUT goes through the draft, which keeps edits made
    // during the import.
    if (vm->focusedVideoId() == forClip) {
        vm->editDraft([&entry](ColorAdjustment& g) {
            g.lutId = entry.id;
            if (!g.enabled) g.enabled = true;
        });
        vm->commit();
        co_return;
    }
    // The focus moved on: the LUT goes onto the stored grade of the clip it was chosen for.
    ProjectStore* store = vm->store();
    if (!forClip || !store || !store->project()) co_return;
    // Looked up again by id, because the clip may have been removed while the import ran; then the
    // LUT stays in the library and no grade changes.
    const VideoItem* clip = store->project()->videos.find(*forClip);
    if (!clip) co_return;
    // A clip without a grade starts from a default one; an existing grade keeps its other
    // settings.
    ColorAdjustment grade = clip->colorAdjustment.value_or(ColorAdjustment{});
    grade.lutId = entry.id;
    grade.enabled = true;
    vm->storeGrade(*forClip, grade);
}

}  // namespace dorvik
