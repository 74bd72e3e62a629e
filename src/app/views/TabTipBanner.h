#pragma once
// The onboarding tip row of a workspace. It only draws the tip and reports its dismiss button.
#include "model/DorvikMode.h"

#include <QWidget>

namespace dorvik {

class TextScaler;

class TabTipBanner : public QWidget {
    Q_OBJECT
public:
    TabTipBanner(DorvikMode mode, TextScaler* scaler, QWidget* parent = nullptr);

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace dorvik
