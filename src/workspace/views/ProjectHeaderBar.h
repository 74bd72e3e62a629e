#pragma once
// The thin bar across the top of the open project's window: the application's name, which closes the
// project and returns home, the project's name, and buttons for the shortcuts sheet and the user guide.
// It follows the store's project and keeps no state of its own.
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace dorvik {

class ElidedLabel;
class ProjectStore;
class TextScaler;

class ProjectHeaderBar : public QWidget {
    Q_OBJECT
public:
    // `onShowShortcuts` shows the shortcuts sheet; `openUserGuide` opens or raises the one help window.
    ProjectHeaderBar(ProjectStore& store, TextScaler* scaler, std::function<void()> onShowShortcuts,
                     std::function<void()> openUserGuide, QWidget* parent = nullptr);

    QPushButton* titleButton() const { return title_; }
    QToolButton* shortcutsButton() const { return shortcuts_; }
    QToolButton* userGuideButton() const { return guide_; }
    ElidedLabel* projectNameLabel() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showProjectName();

    ProjectStore& store_;
    QPushButton* title_;
    ElidedLabel* name_;
    QToolButton* shortcuts_;
    QToolButton* guide_;
};

}  // namespace dorvik
