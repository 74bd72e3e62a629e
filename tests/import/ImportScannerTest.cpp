#include "import/ImportScanner.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

TEST(ImportScannerTest, VideoFileByTypeOrByTheFixedExtensions) {
    for (const char* name : {"a.mp4", "a.MOV", "a.m4v", "a.qt", "a.mxf", "a.AVI", "a.mkv", "a.mts", "a.m2ts", "a.ts",
                             "a.webm", "a.mpg", "a.wav", "a.mp3", "a.m4a", "/no/such/folder/clip.MP4"})
        EXPECT_TRUE(ImportScanner::isVideoFile(name)) << name;
    for (const char* name : {"a.txt", "a.jpg", "a.xml", "a.json", "a", "mov", "a.mov.txt", "a.qvdorvik", ".mp4x"})
        EXPECT_FALSE(ImportScanner::isVideoFile(name)) << name;
}

}  // namespace
}  // namespace dorvik
