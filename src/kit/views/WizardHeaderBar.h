#pragma once
// The breadcrumb bar of the step-by-step sheets: application / project / page. The application
// name closes the project and returns home; the project name only leaves the sheet.
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace dorvik {

class TextScaler;

class WizardHeaderBar : public QWidget {
    Q_OBJECT
public:
    WizardHeaderBar(const QString& pageTitle, TextScaler* scaler, QWidget* parent = nullptr);

    // Follows the store's open project; none hides the project crumb and its separator.
    void setProjectName(const std::optional<QString>& name);

signals:
    // The sheet is to be dismissed (both crumbs ask for it).
    void backRequested();
    // After backRequested: the project is to be closed.
    void closeProjectRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* projectCrumb_;
    QLabel* secondSeparator_;
};

}  // namespace dorvik
