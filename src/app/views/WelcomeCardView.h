#pragma once
// The welcome card over a dimmed window: one sentence about the application and up to three ways on.
// Every choice is reported; the card never hides itself.
#include "app/views/CardOverlay.h"

class QSpacerItem;

namespace dorvik {

class TextScaler;

class WelcomeCardView : public CardOverlay {
    Q_OBJECT
public:
    WelcomeCardView(bool showStartButtons, bool showSampleButton, QWidget* parent);
    // The start buttons are offered only while no project is open; the card follows while it is up.
    void setShowStartButtons(bool show);

signals:
    void openSampleRequested();
    void newProjectRequested();
    void dismissRequested();

private:
    TextScaler* scaler_;
    QWidget* startRow_;
    QSpacerItem* skipGap_;  // the card is drawn outside the window's text scale: always 1.0
};

}  // namespace dorvik
