#pragma once
// The trailing end of the transcript pane's toolbar: "Cancel" while the focused clip's job runs (a second
// press stops it hard), else, with a transcript shown, the "Retranscribe…" menu of the offered tiers.
#include <QWidget>

class QPushButton;
class QToolButton;

namespace dorvik {

class TextScaler;
class TranscriptScreenModel;
class TranscriptionControls;

class TranscriptionToolbarControls : public QWidget {
    Q_OBJECT
public:
    TranscriptionToolbarControls(TranscriptionControls& controls, TranscriptScreenModel& model, TextScaler* scaler,
                                 QWidget* parent = nullptr);

    void refresh();
    QPushButton* cancelButton() const { return cancel_; }
    QToolButton* retranscribeMenu() const { return retranscribe_; }

private:
    TranscriptionControls& controls_;
    TranscriptScreenModel& model_;
    QPushButton* cancel_ = nullptr;
    QToolButton* retranscribe_ = nullptr;
};

}  // namespace dorvik
