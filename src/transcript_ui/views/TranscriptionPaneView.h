#pragma once
// What the transcript pane shows in place of the text while the focused clip has no transcript: the status
// line while a job is awaited, the empty state with the tier picker and "Transcribe", or the failure of
// the clip's last job with "Retry". It follows the job statuses through the transcription controls.
#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace dorvik {

class TextScaler;
class TranscriptScreenModel;
class TranscriptTierPicker;
class TranscriptionControls;

class TranscriptionPaneView : public QWidget {
    Q_OBJECT
public:
    TranscriptionPaneView(TranscriptionControls& controls, TranscriptScreenModel& model, TextScaler* scaler,
                          QWidget* parent = nullptr);

    void refresh();
    QPushButton* transcribeButton() const { return transcribe_; }
    QPushButton* retryButton() const { return retry_; }
    QLabel* statusText() const { return status_; }
    QLabel* errorText() const { return error_; }
    QWidget* currentPage() const;

private:
    QWidget* buildStatusLine(TextScaler* scaler);
    QWidget* buildEmptyState(TextScaler* scaler);
    QWidget* buildErrorView(TextScaler* scaler);
    void start();

    TranscriptionControls& controls_;
    TranscriptScreenModel& model_;
    QStackedWidget* pages_ = nullptr;
    QWidget* statusPage_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QWidget* emptyScroll_ = nullptr;
    QWidget* errorPage_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* transcribe_ = nullptr;
    QPushButton* retry_ = nullptr;
    TranscriptTierPicker* picker_ = nullptr;
};

}  // namespace dorvik
