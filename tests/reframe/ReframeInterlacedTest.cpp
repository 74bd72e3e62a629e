// A reframe of interlaced footage: cropping and scaling up a woven picture would enlarge its combs; the render
// draws whole pictures and says so.
#include "reframe/ReframeExportService.h"

#include "support/Await.h"
#include "support/CardFixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

TEST(ReframeInterlaced, AVerticalReframeOfInterlacedFootageIsWholeAndProgressive) {
    TempDir dir;
    const fs::path card = makeInterlacedClip(dir, "00002.MTS", true);
    ReframeExportService::Input input;
    input.source = card;
    input.destination = dir / "vertical.mp4";
    input.folder = OpenFolder::openFollowingLinks(dir.path());
    // 9:16 from the middle of the 4:3 picture, scaled up twice.
    input.outputWidth = 270;
    input.outputHeight = 480;
    input.crop = {(1 - 135.0 / 320) / 2, 0, 135.0 / 320, 1};
    std::optional<fs::path> written;
    test::await([&]() -> QCoro::Task<> {
        QCoro::Task<fs::path> rendering = ReframeExportService::render(input, nullptr, {}, {});
        written = co_await std::move(rendering);
    }());
    ASSERT_TRUE(written);

    EXPECT_EQ(probeValue(*written, "stream=field_order", "v"), "progressive");
    int withBar = 0;
    for (const QImage& picture : decodedPictures(*written, 270, 480)) {
        const std::vector<int> columns = barColumns(picture);
        if (std::all_of(columns.begin(), columns.end(), [](int c) { return c < 0; })) continue;  // the bar is outside
        ++withBar;
        EXPECT_TRUE(wholePictureNumber(picture, 6)) << "picture " << withBar << " is combed";
    }
    EXPECT_GT(withBar, 20);
}
