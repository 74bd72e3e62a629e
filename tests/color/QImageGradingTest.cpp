#include "color/engine/QImageGrading.h"
#include "color/engine/WorkerPool.h"

#include <gtest/gtest.h>

using namespace dorvik;

// The adapter grades every image format alike and keeps the format it can grade in place.
TEST(QImageGrading, GradesEachFormatAlike) {
    WorkerPool pool(3);
    ColorRenderService service(pool, ColorRenderService::LUTResolver{});
    ColorAdjustment bw;
    bw.enabled = true;
    bw.saturation = -1.0;
    const QColor orange(230, 120, 20);
    struct Case {
        QImage::Format in, out;
    };
    const Case cases[] = {
        {QImage::Format_RGB32, QImage::Format_RGB32},
        {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32},
        {QImage::Format_RGBA8888, QImage::Format_RGBA8888},
        {QImage::Format_RGBA64, QImage::Format_RGBA64},
        {QImage::Format_RGB888, QImage::Format_RGB32},
    };
    for (const auto& c : cases) {
        QImage image(4, 3, c.in);
        image.fill(orange);
        const QImage graded = gradedImage(image, bw, service);
        EXPECT_EQ(graded.format(), c.out) << c.in;
        const QColor px = graded.pixelColor(2, 1);
        EXPECT_EQ(px.red(), px.green()) << c.in;
        EXPECT_EQ(px.green(), px.blue()) << c.in;
        EXPECT_NEAR(px.red(), 0.2126 * 230 + 0.7152 * 120 + 0.0722 * 20, 1.0) << c.in;
        EXPECT_EQ(image.pixelColor(2, 1), orange) << "the source image is left alone";
    }
    ColorAdjustment neutral;
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(orange);
    EXPECT_EQ(gradedImage(image, neutral, service).constBits(), image.constBits());
}

// An image handed over and shared with no one is graded in its own pixels, with the same result as a copy; a
// shared one is copied, so its other holder keeps its colours.
TEST(QImageGrading, GradesAnImageHandedOverInItsOwnPixels) {
    WorkerPool pool(3);
    ColorRenderService service(pool, ColorRenderService::LUTResolver{});
    ColorAdjustment warm;
    warm.enabled = true;
    warm.temperature = 0.4;
    warm.saturation = 0.3;
    QImage source(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    const QImage expected = gradedImage(source, warm, service);

    QImage owned = source.copy();
    const uchar* pixels = owned.constBits();
    const QImage inPlace = gradedImage(std::move(owned), warm, service);
    EXPECT_EQ(inPlace.constBits(), pixels);
    EXPECT_EQ(inPlace, expected);

    QImage shared = source;
    const QImage copied = gradedImage(std::move(shared), warm, service);
    EXPECT_NE(copied.constBits(), source.constBits());
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(source.pixel(10, 7), qRgb(40, 35, 70)) << "the other holder keeps its colours";
}
