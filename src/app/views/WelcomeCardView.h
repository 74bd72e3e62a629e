#pragma once
// The welcome card over a dimmed window: one sentence about the application and up to three ways on.
// Every choice is reported; the card never hides itself.
#include "app/views/CardOverlay.h"

namespace dorvik {

class TextScaler;

class WelcomeCardView : public CardOverlay {
    Q_OBJECT
public:
    WelcomeCardView(bool showStartButtons, bool showSampleButton, QWidget* parent);

signals:
    void openSampleRequested();
    void newProjectRequested();
    void dismissRequested();

private:
    TextScaler* scaler_;  // the card is drawn outside the window's text scale: always 1.0
};

}  // namespace dorvik
