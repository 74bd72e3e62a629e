#pragma once
// The done stage both output sheets share: a header titled with the headline, a scrolling report, and the
// footer of Reveal Folder, the "again" action and Done (the default action: Return presses it wherever the
// focus is). The report is a top block the sheets fill from their engine's result (warnings, counts, the
// manifest or package row), then the titled lists of succeeded and of failed rows: models painted by a
// delegate, so a result of thousands of files builds no widget per file, and drawing the same result again
// touches no row.
#include "output_ui/DoneRow.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace dorvik {

class DoneRowsList;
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
    DoneRowsList* succeededList() const { return succeeded_.list; }
    DoneRowsList* failedList() const { return failed_.list; }

signals:
    void revealFolderPressed();
    void againRequested();
    void dismissRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Replaces the header with one under `headline` and the report's top block with an empty one; returns the
    // block's column.
    QVBoxLayout* beginReport(const QString& headline);
    // Ends the report: the lists under their titles, each shown only with rows.
    void showLists(const QString& succeededTitle, std::vector<DoneRow> succeeded, const QString& failedTitle,
                   std::vector<DoneRow> failed);

    TextScaler* scaler_;

private:
    struct Section {
        QWidget* box;
        QLabel* title;
        DoneRowsList* list;
    };
    Section addSection(QVBoxLayout* items, const QString& name, bool perRowHeights);
    static void showSection(const Section& section, const QString& title, std::vector<DoneRow> rows);

    QVBoxLayout* column_;
    WizardHeaderBar* header_ = nullptr;
    QWidget* content_;
    QVBoxLayout* items_;
    QWidget* top_ = nullptr;
    Section succeeded_;
    Section failed_;
    QPushButton* revealFolder_;
    QPushButton* again_;
    QPushButton* done_;
    QString headline_;
};

}  // namespace dorvik
