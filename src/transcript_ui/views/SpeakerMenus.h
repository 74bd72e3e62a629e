#pragma once
// The menus of the speakers: a chip's menu (also its context menu) and the toolbar's "Assign…" menu button, filled
// from the panel model; and the rename prompt.
#include "model/TranscriptSpeaker.h"

#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QToolButton;
class QWidget;

namespace dorvik {

class SpeakersPanelModel;
class TextScaler;

namespace speaker_menus {

// Asks for a speaker's new name, showing the current one; none when cancelled.
using NamePrompt = std::function<std::optional<QString>(const QString& current)>;

// "Rename Speaker", application-modal, with a 240 × 24 field holding the current name, "Save" and "Cancel".
std::optional<QString> promptSpeakerName(QWidget* parent, const QString& current);

void fillChipMenu(QMenu& menu, SpeakersPanelModel& model, const TranscriptSpeaker& speaker, const NamePrompt& prompt);
void fillAssignMenu(QMenu& menu, SpeakersPanelModel& model);
// The toolbar's "Assign…" menu button, shown while a transcript is loaded and text is selected.
QToolButton* assignButton(SpeakersPanelModel& model, TextScaler* scaler, QWidget* parent);

}  // namespace speaker_menus

}  // namespace dorvik
