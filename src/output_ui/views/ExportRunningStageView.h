#pragma once
// The export sheet's running stage: the row under way, the batch's and the row's progress, and the
// cancel button whose label follows the cancel request's stage. The sheet feeds it the view model's
// latest report and stage on every progress publication; it keeps nothing derived.
#include "export/CancelToken.h"
#include "export/ExportProgress.h"

#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dorvik {

class ElidedLabel;
class TextScaler;
class WizardHeaderBar;

class ExportRunningStageView : public QWidget {
    Q_OBJECT
public:
    explicit ExportRunningStageView(TextScaler* scaler, QWidget* parent = nullptr);

    void present(const std::optional<ExportProgress>& progress, CancelStage stage);

    QPushButton* cancelButton() const { return cancel_; }
    WizardHeaderBar* header() const { return header_; }
    QWidget* progressBlock() const { return block_; }
    QProgressBar* overallBar() const { return overall_; }

signals:
    void cancelPressed();
    void dismissRequested();

private:
    WizardHeaderBar* header_;
    QProgressBar* indeterminate_;
    QWidget* block_;
    ElidedLabel* position_;
    QProgressBar* overall_;
    QLabel* overallPercent_;
    QLabel* phase_;
    QLabel* rowPercent_;
    QPushButton* cancel_;
};

}  // namespace dorvik
