/*
 * Pins down the built-in colour presets as data: one pass over the list checks what they share and
 * gathers names and ids, then single entries are picked by position to check their values.
 */
#include "color/engine/ColorPreset.h"

#include <gtest/gtest.h>

#include <set>

using namespace dorvik;

TEST(ColorPreset, TenBuiltInsInTheirOrder) {
    const auto presets = ColorPreset::builtIns();
    std::vector<std::string> names, ids;
    for (const auto& p : presets) {
        names.push_back(p.name);
        ids.push_back(p.id);
        EXPECT_TRUE(p.isBuiltIn());
        EXPECT_TRUE(p.adjustment.enabled);
        EXPECT_FALSE(p.adjustment.lutId);
        EXPECT_EQ(p.adjustment.lutIntensity, 1.0);
        EXPECT_FALSE(p.adjustment.shadows || p.adjustment.midtones || p.adjustment.highlights);
        EXPECT_EQ(p.createdAt, Date{});
    }
    // Compares the whole list, so an added, dropped or moved preset fails here; the fixed indexes
    // below rely on this order.
    EXPECT_EQ(names, (std::vector<std::string>{"Neutral", "B&W", "Warm", "Cool", "Punchy", "Sony S-Log3 Normalize",
                                               "Sony S-Log2 Normalize", "Panasonic V-Log Normalize",
                                               "Canon C-Log2 Normalize", "Canon C-Log3 Normalize"}));
    EXPECT_EQ(ids[0], "builtin.neutral");
    EXPECT_EQ(ids[1], "builtin.bw");
    EXPECT_EQ(ids[3], "builtin.cool");
    EXPECT_EQ(ids[9], "builtin.clog3-normalize");
    // A set drops duplicates, so ten entries left means ten distinct ids.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 10u);
    const auto& warm = presets[2].adjustment;
    // Compared without tolerance.
    EXPECT_EQ((std::array<double, 4>{warm.contrast, warm.saturation, warm.temperature, warm.tint}),
              (std::array<double, 4>{0.05, 0.05, 0.2, 0}));
    // Saturation -1 removes all colour, leaving grey at the luma.
    EXPECT_EQ(presets[1].adjustment.saturation, -1.0);
    EXPECT_EQ((std::array<double, 2>{presets[4].adjustment.contrast, presets[4].adjustment.saturation}),
              (std::array<double, 2>{0.2, 0.15}));
    EXPECT_EQ(presets[7].adjustment.inputTransform, ColorInputTransform::panasonicVLogVGamutToRec709);
    // Neutral even though the loop found it enabled.
    EXPECT_TRUE(presets[0].adjustment.isNeutral());
}
