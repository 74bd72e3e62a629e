#pragma once
// The done stage both output sheets share: a header titled with the headline, a scrolling report, and the
// footer of Reveal Folder, the "again" action and Done (the default action: Return presses it wherever the
// focus is). The sheets fill the report from their engine's result.
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace dorvik {

class TextScaler;
class WizardHeaderBar;

class DoneStagePanel : public QWidget {
    Q_OBJECT
public:
    DoneStagePanel(const QString& againText, TextScaler* scaler, QWidget* parent = nullptr);

    QString headline() const { return headline_; }
    QPushButton* doneButton() const { return done_; }
    QPushButton* againButton() const { return again_; }
    QPushButton* revealFolderButton() const { return revealFolder_; }
    QWidget* contentColumn() const { return content_; }

signals:
    void revealFolderPressed();
    void againRequested();
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Replaces the header and the report with fresh ones under `headline`; returns the report's item column.
    QVBoxLayout* beginReport(const QString& headline);

    TextScaler* scaler_;

private:
    QVBoxLayout* column_;
    WizardHeaderBar* header_ = nullptr;
    QWidget* content_ = nullptr;
    QPushButton* revealFolder_;
    QPushButton* again_;
    QPushButton* done_;
    QString headline_;
};

}  // namespace dorvik
