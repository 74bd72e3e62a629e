#pragma once
// The row under the header bar: the Import button, the workspace tabs and the Export button, kept centred
// as a group. It shows what it is told and reports presses; the window decides what they do.
#include "model/DorvikMode.h"

#include <QWidget>

#include <map>

class QAbstractButton;
class QPushButton;

namespace dorvik {

class TextScaler;

class WorkspaceModeBar : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceModeBar(TextScaler* scaler, QWidget* parent = nullptr);

    void setCurrentMode(DorvikMode mode);
    // Export is offered only while the project has something marked for export.
    void setHasSelects(bool hasSelects);

    QPushButton* importButton() const { return import_; }
    QPushButton* exportButton() const { return export_; }
    QAbstractButton* tab(DorvikMode mode) const;

signals:
    void importRequested();
    void exportRequested();
    void workspaceRequested(dorvik::DorvikMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* import_;
    QPushButton* export_;
    QWidget* tabs_;
    std::map<DorvikMode, QAbstractButton*> tabButtons_;
};

}  // namespace dorvik
