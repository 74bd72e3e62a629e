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
