#pragma once
// The running stage both output sheets share: a header, the heading, a spinner until the first report,
// then the position line, the overall bar with its percentage and the phase line, and the cancel button
// whose label follows the cancel request's stage. The sheets turn their engine's report into `Lines`
// (`RunningStage`).
#include "platform/base/CancelToken.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace dorvik {

class ElidedLabel;
class TextScaler;
class WizardHeaderBar;

class RunningStagePanel : public QWidget {
    Q_OBJECT
public:
    struct Lines {
        QString position;  // "3 of 12: A001.MOV"
        double fraction = 0;  // of the whole run, 0…1
        QString percent;
        QString phase;
        QString trailing;  // right of the phase: empty hides it
    };

    RunningStagePanel(const QString& pageTitle, const QString& heading, double headingSize, TextScaler* scaler,
                      QWidget* parent = nullptr);

    void presentLines(const std::optional<Lines>& lines, CancelStage stage);

    QPushButton* cancelButton() const { return cancel_; }
    // What the first press does, said under the button while the run finishes its current file.
    QLabel* cancelNote() const { return cancelNote_; }
    WizardHeaderBar* header() const { return header_; }
    QWidget* progressBlock() const { return block_; }
    QProgressBar* overallBar() const { return overall_; }
    QLabel* percentLabel() const { return overallPercent_; }
    QLabel* phaseLabel() const { return phase_; }
    QLabel* trailingLabel() const { return trailing_; }
    QString positionText() const;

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
    QLabel* trailing_;
    QPushButton* cancel_;
    QLabel* cancelNote_;
};

// The running stage of one output: `describe` turns its engine's report into the lines shown. The sheet
// feeds it the view model's latest report and cancel stage on every progress publication; it keeps nothing.
template <class Progress>
class RunningStage : public RunningStagePanel {
public:
    using Describe = Lines (*)(const Progress&);

    RunningStage(const QString& pageTitle, const QString& heading, double headingSize, Describe describe,
                 TextScaler* scaler, QWidget* parent)
        : RunningStagePanel(pageTitle, heading, headingSize, scaler, parent), describe_(describe) {}

    void present(const std::optional<Progress>& progress, CancelStage stage) {
        presentLines(progress ? std::optional<Lines>(describe_(*progress)) : std::nullopt, stage);
    }

private:
    Describe describe_;
};

}  // namespace dorvik
