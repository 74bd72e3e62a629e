// Trims of transport streams (.MTS, .ts), which have no index: a backward seek lands after the keyframe, and a
// trim that trusted it started at the next keyframe, up to a whole group of pictures late.
#include "platform/media/MediaExportSession.h"
#include "support/CardFixtures.h"

#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;

TEST(TransportStreamTrimTest, ATrimStartsWithThePictureAtItsInPointInBothModes) {
    TempDir dir;
    // Keyframes at pictures 0, 12, 24, 36, …; the sound begins 0.485 s before the picture.
    const fs::path card = makeInterlacedClip(dir, "00001.MTS", true);
    for (const int in : {13, 30, 47}) {
        for (const ExportPreset preset : {ExportPreset::passthrough, ExportPreset::highestQuality}) {
            SCOPED_TRACE("in at picture " + std::to_string(in) + ", " + std::string(exportPresetName(preset)));
            const fs::path out = dir / ("trim-" + std::to_string(in) + "-" + std::string(exportPresetName(preset)) + ".mp4");
            MediaExportSession session(card, preset);
            session.setOutputPath(out);
            session.setTimeRange(MediaTimeRange{MediaTime(in, 25), MediaTime(10, 25)});
            session.run();

            const std::vector<QImage> pictures = decodedPictures(out, 320, 240);
            ASSERT_EQ(pictures.size(), 10u);
            // Passed through, the pictures keep their fields; re-encoded, they are whole.
            const int first = preset == ExportPreset::passthrough ? topFieldNumber(pictures.front())
                                                                  : wholePictureNumber(pictures.front()).value_or(-1);
            EXPECT_EQ(first, in % 25);
            EXPECT_NEAR(std::stod(probeValue(out, "stream=start_time", "v")), 0.0, 1e-3);
        }
    }
}
