#pragma once
// Renders a widget and checks that it drew something: more than a handful of distinct colours.
// With DORVIK_SCREENSHOTS set, the picture is kept there for a look. And how far apart two pictures are.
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

// The mean difference of two pictures of one size, per pixel and colour channel (0 to 255); pictures of different
// sizes are as far apart as can be.
inline double meanDifference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size() || a.isNull()) return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

}  // namespace dorvik::test
