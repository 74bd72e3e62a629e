#pragma once
// The speakers panel under the transcript pane's toolbar: the caption "Speakers" and a wrapping row of one
// chip per speaker, "Add" and, with speakers, "Clear all". Shown only while a transcript is loaded; rebuilt
// from the panel model whenever the speakers, the selection or the filter change.
#include "transcript_ui/views/SpeakerMenus.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

namespace dorvik {

class FlowLayout;
class SpeakerChip;
class SpeakersPanelModel;
class TextScaler;

class SpeakersPanel : public QWidget {
    Q_OBJECT
public:
    SpeakersPanel(SpeakersPanelModel& model, TextScaler* scaler, QWidget* parent = nullptr);

    // The rename question; the dialog when none is set (tests answer it).
    void setNamePrompt(speaker_menus::NamePrompt prompt) { prompt_ = std::move(prompt); }
    void refresh();

    const std::vector<SpeakerChip*>& chips() const { return chips_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* clearAllButton() const { return clearAll_; }

private:
    void scheduleRefresh();

    SpeakersPanelModel& model_;
    TextScaler* scaler_;
    speaker_menus::NamePrompt prompt_;
    FlowLayout* flow_ = nullptr;
    std::vector<SpeakerChip*> chips_;
    QPushButton* add_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    bool refreshPending_ = false;
};

}  // namespace dorvik
