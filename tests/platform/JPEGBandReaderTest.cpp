#include "platform/JPEGBandReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

using namespace dorvik;

namespace {

// Colours that change in every direction, with fine detail for the codec to work on.
std::vector<unsigned char> samples(int width, int height, int components) {
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * components);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                bytes[(static_cast<size_t>(y) * width + x) * components + c] =
                    static_cast<unsigned char>((x * (3 + c) + y * (5 - c) + ((x ^ y) & 7) * 11) % 256);
    return bytes;
}

struct Encoding {
    const char* name;
    int width, height;
    J_COLOR_SPACE input = JCS_RGB;    // what the samples are
    J_COLOR_SPACE stored = JCS_YCbCr;  // what the file holds
    int lumaH = 2, lumaV = 2;          // sampling of the first component
    bool progressive = false;
    int restartRows = 0;
};

std::string encode(const Encoding& e) {
    const int components = e.input == JCS_GRAYSCALE ? 1 : (e.input == JCS_CMYK ? 4 : 3);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(e.width);
    info.image_height = static_cast<JDIMENSION>(e.height);
    info.input_components = components;
    info.in_color_space = e.input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, e.stored);
    jpeg_set_quality(&info, 85, TRUE);
    if (components > 1) {
        info.comp_info[0].h_samp_factor = e.lumaH;
        info.comp_info[0].v_samp_factor = e.lumaV;
    }
    if (e.progressive) jpeg_simple_progression(&info);
    info.restart_in_rows = e.restartRows;
    jpeg_start_compress(&info, TRUE);
    const std::vector<unsigned char> pixels = samples(e.width, e.height, components);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(&pixels[static_cast<size_t>(info.next_scanline) * e.width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return bytes;
}

QImage qtDecoded(const std::string& bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
}

bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<size_t>(a.width()) * 4) != 0) return false;
    return true;
}

// Decodes with the band reader, checking that each reported run of rows is already final.
struct Banded {
    bool decoded = false;
    QImage image;
    std::vector<int> reports;
    bool rowsFinalWhenReported = true;
};

Banded decodeInBands(const std::string& bytes) {
    Banded result;
    std::vector<std::string> early;
    result.decoded = JPEGBandReader::decode(bytes, result.image, [&](int rows) {
        result.reports.push_back(rows);
        for (int y = static_cast<int>(early.size()); y < rows; ++y)
            early.emplace_back(reinterpret_cast<const char*>(result.image.constScanLine(y)),
                               static_cast<size_t>(result.image.width()) * 4);
    });
    if (result.decoded)
        for (int y = 0; y < static_cast<int>(early.size()); ++y)
            result.rowsFinalWhenReported = result.rowsFinalWhenReported &&
                std::memcmp(early[y].data(), result.image.constScanLine(y), early[y].size()) == 0;
    return result;
}

}  // namespace

TEST(JPEGBandReader, ColourJPEGsDecodeBandByBandToQtsOwnPixels) {
    const Encoding cases[] = {
        {"4:2:0", 480, 270},
        {"4:2:0, odd size", 97, 33},
        {"4:2:2", 64, 40, JCS_RGB, JCS_YCbCr, 2, 1},
        {"4:4:4", 50, 31, JCS_RGB, JCS_YCbCr, 1, 1},
        {"4:4:0", 40, 50, JCS_RGB, JCS_YCbCr, 1, 2},
        {"one pixel", 1, 1},
        {"one row", 300, 1},
        {"progressive", 123, 77, JCS_RGB, JCS_YCbCr, 2, 2, true},
        {"restart markers", 160, 90, JCS_RGB, JCS_YCbCr, 2, 2, false, 1},
        {"stored as RGB", 70, 45, JCS_RGB, JCS_RGB, 1, 1},
    };
    for (const Encoding& e : cases) {
        SCOPED_TRACE(e.name);
        const std::string bytes = encode(e);
        const QImage qt = qtDecoded(bytes);
        ASSERT_FALSE(qt.isNull());
        const Banded banded = decodeInBands(bytes);
        ASSERT_TRUE(banded.decoded);
        EXPECT_EQ(banded.image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(samePixels(banded.image, qt));
        EXPECT_TRUE(banded.rowsFinalWhenReported);
        ASSERT_FALSE(banded.reports.empty());
        EXPECT_TRUE(std::is_sorted(banded.reports.begin(), banded.reports.end()));
        EXPECT_EQ(banded.reports.back(), e.height);
    }
    // Qt's writer, as the thumbnails are written, read the same way.
    QImage picture(200, 120, QImage::Format_RGB32);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) picture.setPixel(x, y, qRgb(x, y * 2, (x * y) % 256));
    QByteArray written;
    QBuffer buffer(&written);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(80);
    ASSERT_TRUE(writer.write(picture));
    const std::string bytes = written.toStdString();
    const Banded banded = decodeInBands(bytes);
    ASSERT_TRUE(banded.decoded);
    EXPECT_TRUE(samePixels(banded.image, qtDecoded(bytes)));
}

TEST(JPEGBandReader, LeavesOtherPicturesToQtAndSurvivesDamage) {
    // Grey and CMYK pictures come out of Qt in other formats; they are not read here.
    QImage ignored;
    EXPECT_FALSE(JPEGBandReader::decode(encode({"grey", 40, 30, JCS_GRAYSCALE, JCS_GRAYSCALE}), ignored, [](int) {}));
    EXPECT_FALSE(JPEGBandReader::decode(encode({"cmyk", 40, 30, JCS_CMYK, JCS_CMYK, 1, 1}), ignored, [](int) {}));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(8, 8, QImage::Format_RGB32).save(&buffer, "png");
    for (const std::string& notJPEG : {std::string(), std::string("\xFF\xD8"), png.toStdString(), std::string(1000, 'x')})
        EXPECT_FALSE(JPEGBandReader::decode(notJPEG, ignored, [](int) {}));

    const std::string whole = encode({"4:2:0", 160, 90});
    // A header that promises more than any image may hold.
    std::string huge = whole;
    const size_t frame = huge.find("\xFF\xC0", 0, 2);
    ASSERT_NE(frame, std::string::npos);
    huge[frame + 5] = huge[frame + 6] = huge[frame + 7] = huge[frame + 8] = '\xFF';
    EXPECT_FALSE(JPEGBandReader::decode(huge, ignored, [](int) {}));
    // The limit counts the decoded picture's bytes.
    EXPECT_FALSE(JPEGBandReader::decode(whole, ignored, [](int) {}, 160 * 90 * 4 - 1));
    EXPECT_TRUE(JPEGBandReader::decode(whole, ignored, [](int) {}, 160 * 90 * 4));
    // Cut short: the decoder fills the rest, as Qt's reader does, and reports every row.
    const std::string cut = whole.substr(0, whole.size() / 2);
    const Banded banded = decodeInBands(cut);
    ASSERT_TRUE(banded.decoded);
    EXPECT_TRUE(samePixels(banded.image, qtDecoded(cut)));
    EXPECT_EQ(banded.reports.back(), 90);
    // Cut inside the header: an error, not a picture.
    EXPECT_FALSE(JPEGBandReader::decode(whole.substr(0, 40), ignored, [](int) {}));
    // Scrambled entropy data: either refused, or the pixels Qt gives.
    std::string scrambled = whole;
    for (size_t i = scrambled.size() / 3; i < scrambled.size() - 2; i += 7) scrambled[i] = static_cast<char>(i * 31);
    QImage image;
    if (JPEGBandReader::decode(scrambled, image, [](int) {})) {
        EXPECT_TRUE(samePixels(image, qtDecoded(scrambled)));
    }
}
