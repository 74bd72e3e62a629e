#pragma once
// A plain container drawn as a filled rounded rectangle (the faint row and panel backgrounds of the output
// screens). Painted rather than styled, so that its children keep the application's palette.
#include <QColor>
#include <QWidget>

namespace dorvik {

class RoundedPanel : public QWidget {
public:
    RoundedPanel(QColor fill, double cornerRadius, QWidget* parent = nullptr)
        : QWidget(parent), fill_(fill), radius_(cornerRadius) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double radius_;
};

}  // namespace dorvik
