#pragma once
// One speaker's chip: a capsule in the speaker's colour (fuller and outlined while it is the filtered
// speaker) holding the colour dot and name, which click through the panel model, and a "…" menu button; the
// same menu opens on a secondary click.
#include "model/TranscriptSpeaker.h"
#include "transcript_ui/views/SpeakerMenus.h"

#include <QWidget>

class QMenu;
class QPushButton;
class QToolButton;

namespace dorvik {

class SpeakersPanelModel;
class TextScaler;

class SpeakerChip : public QWidget {
    Q_OBJECT
public:
    // `textSelected`: whether text was selected as the panel was drawn (a click then assigns).
    SpeakerChip(SpeakersPanelModel& model, TranscriptSpeaker speaker, bool textSelected, speaker_menus::NamePrompt prompt,
                TextScaler* scaler, QWidget* parent = nullptr);

    QPushButton* button() const { return button_; }
    QToolButton* menuButton() const { return menuButton_; }
    QMenu* menu() const { return menu_; }
    const TranscriptSpeaker& speaker() const { return speaker_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fillMenu(QMenu& menu);

    SpeakersPanelModel& model_;
    TranscriptSpeaker speaker_;
    speaker_menus::NamePrompt prompt_;
    QPushButton* button_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace dorvik
