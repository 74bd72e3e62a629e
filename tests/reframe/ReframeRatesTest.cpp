// A reframe holds every picture of its range once, at the source's own rate: footage at 23.976, 29.97 and 59.94
// pictures a second keeps each of its pictures, whole or trimmed in seconds, in QuickTime and transport streams alike.
#include "reframe/ReframeExportService.h"

#include "RenderProbe.h"
#include "support/Await.h"
#include "support/CardFixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

namespace {

std::vector<int> numbers(int from, int to) {
    std::vector<int> n;
    for (int i = from; i < to; ++i) n.push_back(i);
    return n;
}

// The pictures a range from `in` to `out` seconds holds (absent: to the end): from the one showing at `in` to the one
// before the picture showing at `out`, by the source's own picture times.
std::vector<int> picturesOf(const std::vector<double>& starts, double in, std::optional<double> out) {
    const auto showing = [&](double t) {
        return static_cast<int>(std::upper_bound(starts.begin(), starts.end(), t) - starts.begin()) - 1;
    };
    return numbers(showing(in), out ? showing(*out) : static_cast<int>(starts.size()));
}

std::string render(const ReframeExportService::Input& input) {
    std::string error;
    test::await([&]() -> QCoro::Task<> {
        try {
            QCoro::Task<fs::path> rendering = ReframeExportService::render(input, nullptr, {}, {});
            co_await std::move(rendering);
        } catch (const std::exception& e) {
            error = e.what();
        }
    }());
    return error;
}

}  // namespace

TEST(ReframeRates, ARenderHoldsEveryPictureOfItsRangeAtTheSourcesOwnRate) {
    TempDir dir;
    struct Shape {
        std::string name;
        QString rate;
        double seconds;
    };
    const Shape shapes[]{
        {"C0001.MOV", "30000/1001", 2.0}, {"00001.MTS", "30000/1001", 2.0}, {"C0002.MOV", "24000/1001", 2.0},
        {"00002.MTS", "24000/1001", 2.0}, {"C0003.MOV", "60000/1001", 1.2}, {"00003.MTS", "60000/1001", 1.2},
    };
    // Whole, and ranges whose ends fall inside pictures at each rate.
    const std::vector<std::pair<std::optional<double>, std::optional<double>>> ranges{
        {std::nullopt, std::nullopt}, {0.45, 1.1}, {0.2, std::nullopt}};
    fs::create_directories(dir / "out");
    const OpenFolder outFolder = OpenFolder::openFollowingLinks(dir / "out");
    for (const Shape& shape : shapes) {
        const fs::path source =
            makeNumberedStream(dir, shape.name, {.seconds = shape.seconds, .rate = shape.rate, .channels = 0});
        const std::vector<double> starts = pictureTimes(source);
        const std::vector<int> all = pictureNumbers(source);
        ASSERT_EQ(all, numbers(0, static_cast<int>(starts.size()))) << shape.name;
        for (const auto& [in, out] : ranges) {
            const std::string label = shape.name + " from " + std::to_string(in.value_or(0)) + " to " +
                                      (out ? std::to_string(*out) : std::string("the end"));
            SCOPED_TRACE(label);
            ReframeExportService::Input input;
            input.source = source;
            input.destination =
                dir / "out" /
                (shape.name + "-" + std::to_string(in.value_or(0)) + "-" + std::to_string(out.value_or(0)) + ".mp4");
            input.folder = outFolder;
            input.outputWidth = 160;
            input.outputHeight = 32;
            input.crop = {0, 0, 1, 1};
            input.trimInSeconds = in;
            input.trimOutSeconds = out;
            ASSERT_EQ(render(input), "");
            const std::vector<int> expected = in || out ? picturesOf(starts, in.value_or(0), out) : all;
            EXPECT_EQ(pictureNumbers(input.destination), expected);
            EXPECT_EQ(probeRender(input.destination).frameRate, shape.rate.toStdString());
        }
    }
}
