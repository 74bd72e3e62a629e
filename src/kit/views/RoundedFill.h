#pragma once
// A plain container painted with one colour in a rounded rectangle; a radius of half the height or
// more draws a capsule. Source rows, the preview list and the collision badges sit on it.
#include <QColor>
#include <QWidget>

namespace dorvik {

class RoundedFill : public QWidget {
public:
    RoundedFill(QColor fill, double cornerRadius, QWidget* parent = nullptr);
    void setFill(const QColor& fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
    double radius_;
};

}  // namespace dorvik
