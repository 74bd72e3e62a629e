#include "platform/media/Timecode.h"

#include <gtest/gtest.h>

using namespace dorvik;

TEST(TimecodeTest, AdvancesByPicturesAtTheTimecodesRate) {
    struct Case {
        const char* from;
        int num, den;
        int64_t frames;
        const char* expected;
    };
    const Case cases[]{
        {"10:00:00:00", 25, 1, 13, "10:00:00:13"},
        {"10:00:00:00", 25, 1, 0, "10:00:00:00"},
        {"00:59:59:24", 25, 1, 1, "01:00:00:00"},
        {"23:59:59:24", 25, 1, 1, "00:00:00:00"},  // wraps at midnight
        {"01:00:00:00", 50, 1, 13, "01:00:00:13"},
        {"00:00:00:00", 24000, 1001, 24, "00:00:01:00"},  // 23.976 counts whole 24s
        // Drop-frame skips labels ;00 and ;01 (;00 to ;03 at 59.94) at each minute but every tenth.
        {"10:00:00;00", 30000, 1001, 1800, "10:01:00;02"},
        {"10:00:59;29", 30000, 1001, 1, "10:01:00;02"},
        {"10:09:59;29", 30000, 1001, 1, "10:10:00;00"},
        {"10:00:00;00", 30000, 1001, 17982, "10:10:00;00"},  // ten minutes of 29.97 fps
        {"10:00:59;59", 60000, 1001, 1, "10:01:00;04"},
        {"10:00:00;00", 60000, 1001, 26, "10:00:00;26"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(timecode::advanced(c.from, c.num, c.den, c.frames), std::optional<std::string>(c.expected))
            << c.from << " + " << c.frames << " at " << c.num << "/" << c.den;
    }
}

TEST(TimecodeTest, TextThatIsNoTimecodeAtTheRateGivesNone) {
    EXPECT_EQ(timecode::advanced("not a timecode", 25, 1, 1), std::nullopt);
    EXPECT_EQ(timecode::advanced("10:00:00;00", 25, 1, 1), std::nullopt);  // drop-frame needs 29.97 or 59.94
    EXPECT_EQ(timecode::advanced("10:00:00:00", 0, 1, 1), std::nullopt);
    EXPECT_EQ(timecode::advanced("", 25, 1, 0), std::nullopt);
}

// A drop-frame label where the rate drops none (a card may tag 23.976 footage so) is the same label counted at the
// nominal rate without dropping; labels the rate can count are kept as they are.
TEST(TimecodeTest, ALabelIsHeldInTheFormItsRateCounts) {
    struct Case {
        const char* label;
        int num, den;
        std::optional<std::string> held;
    };
    const Case cases[]{
        {"01:00:00;00", 24000, 1001, "01:00:00:00"},
        {"01:02:03;04", 24000, 1001, "01:02:03:04"},
        {"10:00:00.12", 25, 1, "10:00:00:12"},
        {"10:00:00;00", 30000, 1001, "10:00:00;00"},  // 29.97 drops labels: kept
        {"10:00:00:00", 30000, 1001, "10:00:00:00"},
        {"01:00:00:00", 24000, 1001, "01:00:00:00"},
        {"not a timecode", 24000, 1001, std::nullopt},
        {"01:00:00;", 24000, 1001, std::nullopt},
        {"01:00:00;00", 0, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(timecode::heldAt(c.label, c.num, c.den), c.held) << c.label << " at " << c.num << "/" << c.den;
}
