#pragma once
// The open project's screen until the full workspace arrives: its name and clip count, the user
// guide and the keyboard-shortcuts overlay ("?" toggles it, Esc closes it).
#include <QWidget>

class QLabel;

namespace dorvik {

class KeyboardShortcutsOverlay;
class TextScaler;

class ProjectPlaceholderView : public QWidget {
    Q_OBJECT
public:
    ProjectPlaceholderView(TextScaler* scaler, QWidget* parent = nullptr);

    void setProject(const QString& name, qint64 clipCount);
    bool shortcutsOverlayShown() const { return overlay_ != nullptr; }
    void setShortcutsOverlayShown(bool shown);

signals:
    void userGuideRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TextScaler* scaler_;
    QLabel* name_;
    QLabel* count_;
    KeyboardShortcutsOverlay* overlay_ = nullptr;
};

}  // namespace dorvik
