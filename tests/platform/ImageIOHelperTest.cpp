#include "platform/ImageIOHelper.h"

#include "support/Fixtures.h"

#include <QImageReader>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {
QImage gradient() {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    return image;
}
}  // namespace

TEST(ImageIOHelperTest, WritesIntoNewFoldersAndReplacesInOneStep) {
    TempDir dir;
    const auto target = dir / "a" / "b" / "thumb.jpg";
    writeFile(target, "stale");
    ImageIOHelper::writeJPEG(gradient(), target, 0.8);
    QImageReader reader(QString::fromStdString(target.string()));
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.read().size(), QSize(64, 48));
    for (const auto& e : fs::directory_iterator(target.parent_path()))
        EXPECT_EQ(e.path().filename(), "thumb.jpg");
}

TEST(ImageIOHelperTest, QualityReachesTheEncoder) {
    TempDir dir;
    ImageIOHelper::writeJPEG(gradient(), dir / "low.jpg", 0.1);
    ImageIOHelper::writeJPEG(gradient(), dir / "high.jpg", 0.95);
    EXPECT_LT(fs::file_size(dir / "low.jpg"), fs::file_size(dir / "high.jpg"));
}

TEST(ImageIOHelperTest, FailuresNameTheTargetAndLeaveNothingBehind) {
    TempDir dir;
    writeFile(dir / "file", "not a folder");
    const auto target = dir / "file" / "thumb.jpg";
    try {
        ImageIOHelper::writeJPEG(gradient(), target, 0.8);
        ADD_FAILURE();
    } catch (const ImageIOHelper::WriteError& e) {
        EXPECT_EQ(e.kind(), ImageIOHelper::WriteError::Kind::destinationCreateFailed);
        EXPECT_EQ(std::string(e.what()), "Could not open image destination at " + target.string() + ".");
    }
    try {
        ImageIOHelper::writeJPEG(QImage(), dir / "empty.jpg", 0.8);
        ADD_FAILURE();
    } catch (const ImageIOHelper::WriteError& e) {
        EXPECT_EQ(e.kind(), ImageIOHelper::WriteError::Kind::finalizeFailed);
        EXPECT_EQ(std::string(e.what()), "Image encoder failed to finalize " + (dir / "empty.jpg").string() + ".");
    }
    // A target that is a folder: the rename fails with the system's error and the temporary file goes.
    fs::create_directories(dir / "taken.jpg" / "inside");
    EXPECT_THROW(ImageIOHelper::writeJPEG(gradient(), dir / "taken.jpg", 0.8), fs::filesystem_error);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(e.path().filename().string().starts_with(".tmp")) << e.path();
}
