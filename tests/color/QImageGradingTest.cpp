#include "color/engine/QImageGrading.h"
#include "platform/WorkerPool.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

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

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

}  // namespace

// Decoding and grading together gives what decoding first and grading after gives, byte for byte: for JPEGs
// graded band by band while they decode (on pools of every size, and with a second caller holding the
// workers), and for pictures left to QImage's reader.
TEST(QImageGrading, DecodingWhileGradingGivesTheSamePicture) {
    ColorAdjustment look;
    look.enabled = true;
    look.temperature = 0.3;
    look.saturation = 0.4;
    look.contrast = 0.2;
    QImage colour(483, 271, QImage::Format_RGB32);
    for (int y = 0; y < colour.height(); ++y)
        for (int x = 0; x < colour.width(); ++x) colour.setPixel(x, y, qRgb(x % 256, (y * 3) % 256, (x * y) % 256));
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(qRgb(200, 40, 90));
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* format;
    };
    const Case cases[] = {
        {"colour JPEG", encoded(colour, "JPEG"), nullptr},
        {"colour JPEG, format named", encoded(colour, "JPEG"), "JPEG"},
        {"one-pixel JPEG", encoded(tiny, "JPEG"), nullptr},
        {"grey JPEG", encoded(colour.convertToFormat(QImage::Format_Grayscale8), "JPEG"), nullptr},
        {"PNG", encoded(colour.copy(0, 0, 40, 30), "PNG"), nullptr},
        {"JPEG cut short", encoded(colour, "JPEG").left(3000), nullptr},
    };
    for (int workers : {0, 1, 5}) {
        WorkerPool pool(workers);
        ColorRenderService service(pool, ColorRenderService::LUTResolver{});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", workers " + std::to_string(workers));
            const std::string_view bytes(c.bytes.constData(), static_cast<size_t>(c.bytes.size()));
            const QImage expected = gradedImage(QImage::fromData(c.bytes), look, service);
            ASSERT_FALSE(expected.isNull());
            EXPECT_EQ(decodeGradedImage(bytes, look, service, c.format), expected);
        }
        EXPECT_TRUE(decodeGradedImage("not a picture", look, service).isNull());
        EXPECT_TRUE(decodeGradedImage({}, look, service).isNull());
        // No step applies: the picture as it decodes.
        EXPECT_EQ(decodeGradedImage(std::string_view(cases[0].bytes.constData(), cases[0].bytes.size()), {}, service),
                  QImage::fromData(cases[0].bytes));
    }
    // Two callers at once on a small pool: each may find the workers taken by the other and still finishes.
    WorkerPool pool(2);
    ColorRenderService service(pool, ColorRenderService::LUTResolver{});
    const std::string_view bytes(cases[0].bytes.constData(), static_cast<size_t>(cases[0].bytes.size()));
    const QImage expected = gradedImage(QImage::fromData(cases[0].bytes), look, service);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
        callers.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (decodeGradedImage(bytes, look, service) != expected) ++mismatches;
        });
    for (auto& caller : callers) caller.join();
    EXPECT_EQ(mismatches.load(), 0);
}
