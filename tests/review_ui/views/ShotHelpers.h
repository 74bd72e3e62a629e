#pragma once
// Renders a review widget offscreen; with DORVIK_SCREENSHOTS set the picture is kept there for a look.
#include "kit/views/Style.h"

#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace dorvik::review_test {

inline QImage render(QWidget& widget, const char* name) {
    view_style::applyDarkPalette(widget.window());
    widget.show();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    if (const char* dir = std::getenv("DORVIK_SCREENSHOTS")) image.save(QString::fromUtf8(dir) + "/" + name + ".png");
    return image;
}

}  // namespace dorvik::review_test
