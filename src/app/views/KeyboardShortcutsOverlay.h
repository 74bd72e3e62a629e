#pragma once
// The card listing every keyboard shortcut, grouped by task. It handles no keys itself: the window
// that shows it toggles it with "?" and closes it with Esc; the backdrop and the close button ask
// to dismiss it.
#include "app/views/CardOverlay.h"

class QScrollArea;

namespace dorvik {

class TextScaler;

class KeyboardShortcutsOverlay : public CardOverlay {
    Q_OBJECT
public:
    KeyboardShortcutsOverlay(TextScaler* scaler, QWidget* parent);

signals:
    void dismissRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitGrid();
    QScrollArea* scroll_;
    QWidget* grid_;
};

}  // namespace dorvik
