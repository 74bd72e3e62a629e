#pragma once
// Renders a widget and checks that it drew something: more than a handful of distinct colours.
// With DORVIK_SCREENSHOTS set, the picture is kept there for a look.
#include <QApplication>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace dorvik::test {

inline void expectRendered(QWidget& widget, const char* name) {
    widget.show();
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    ASSERT_FALSE(image.isNull()) << name;
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8u) << name;
    if (const char* dir = std::getenv("DORVIK_SCREENSHOTS")) image.save(QString::fromUtf8(dir) + "/" + name + ".png");
}

}  // namespace dorvik::test
