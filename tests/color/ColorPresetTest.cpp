#include "color/engine/ColorPreset.h"
#include "model/JsonWriter.h"
#include "platform/Settings.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <set>

using namespace dorvik;

namespace {

ColorPreset userPreset(const std::string& id, const std::string& name, double exposure) {
    ColorPreset p;
    p.id = id;
    p.name = name;
    p.adjustment.enabled = true;
    p.adjustment.exposure = exposure;
    p.createdAt = toStoredPrecision(std::chrono::system_clock::now());
    return p;
}

struct Preferences {
    test::TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
};

}  // namespace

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
    EXPECT_EQ(names, (std::vector<std::string>{"Neutral", "B&W", "Warm", "Cool", "Punchy", "Sony S-Log3 Normalize",
                                               "Sony S-Log2 Normalize", "Panasonic V-Log Normalize",
                                               "Canon C-Log2 Normalize", "Canon C-Log3 Normalize"}));
    EXPECT_EQ(ids[0], "builtin.neutral");
    EXPECT_EQ(ids[1], "builtin.bw");
    EXPECT_EQ(ids[3], "builtin.cool");
    EXPECT_EQ(ids[9], "builtin.clog3-normalize");
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 10u);
    const auto& warm = presets[2].adjustment;
    EXPECT_EQ((std::array<double, 4>{warm.contrast, warm.saturation, warm.temperature, warm.tint}),
              (std::array<double, 4>{0.05, 0.05, 0.2, 0}));
    EXPECT_EQ(presets[1].adjustment.saturation, -1.0);
    EXPECT_EQ((std::array<double, 2>{presets[4].adjustment.contrast, presets[4].adjustment.saturation}),
              (std::array<double, 2>{0.2, 0.15}));
    EXPECT_EQ(presets[7].adjustment.inputTransform, ColorInputTransform::panasonicVLogVGamutToRec709);
    EXPECT_TRUE(presets[0].adjustment.isNeutral());
}

TEST(ColorPreset, UpsertAppendsReplacesInPlaceAndRefusesBuiltInIds) {
    Preferences prefs;
    EXPECT_TRUE(ColorPreset::loadUserPresets(prefs.settings).empty());
    const auto a = userPreset("A-ID", "First", 0.5);
    const auto b = userPreset("B-ID", "Second", -0.5);
    ColorPreset::upsertUserPreset(a, prefs.settings);
    EXPECT_EQ(ColorPreset::upsertUserPreset(b, prefs.settings), (std::vector<ColorPreset>{a, b}));

    auto renamed = userPreset("A-ID", "First, renamed", 1.5);
    EXPECT_EQ(ColorPreset::upsertUserPreset(renamed, prefs.settings), (std::vector<ColorPreset>{renamed, b}));
    EXPECT_EQ(ColorPreset::loadUserPresets(prefs.settings), (std::vector<ColorPreset>{renamed, b}));

    // Built-in ids are refused; ids that only contain the prefix, or differ in case, are the user's.
    const QByteArray before = prefs.settings.value(ColorPreset::settingsKey).toByteArray();
    EXPECT_EQ(ColorPreset::upsertUserPreset(userPreset("builtin.cool", "Mine", 1), prefs.settings),
              (std::vector<ColorPreset>{renamed, b}));
    EXPECT_EQ(prefs.settings.value(ColorPreset::settingsKey).toByteArray(), before);
    EXPECT_EQ(ColorPreset::upsertUserPreset(userPreset("my.builtin.x", "c", 0), prefs.settings).size(), 3u);
    EXPECT_EQ(ColorPreset::upsertUserPreset(userPreset("Builtin.x", "d", 0), prefs.settings).size(), 4u);
}

TEST(ColorPreset, StoredValuesAreReadStrictlyAndUnreadableOnesKept) {
    Preferences prefs;
    const auto a = userPreset("A-ID", "First", 0.5);
    // A stored built-in id is loaded, but the next save leaves it out; dates without fractions are read.
    const std::string stored =
        "[{\"id\": \"builtin.sneaky\", \"name\": \"S\", \"adjustment\": " + encodeJsonText(a.adjustment) +
        ", \"createdAt\": \"2025-01-02T03:04:05Z\"}]";
    prefs.settings.setValue(ColorPreset::settingsKey, QByteArray::fromStdString(stored));
    ASSERT_EQ(ColorPreset::loadUserPresets(prefs.settings).size(), 1u);
    EXPECT_EQ(ColorPreset::upsertUserPreset(a, prefs.settings).size(), 2u);
    EXPECT_EQ(ColorPreset::loadUserPresets(prefs.settings), std::vector<ColorPreset>{a});

    // An element without createdAt makes the whole list unreadable: it loads as empty, and the next save
    // keeps the unreadable value under a second key instead of losing it.
    const QByteArray broken = "[{\"id\": \"X\", \"name\": \"x\", \"adjustment\": {}}]";
    prefs.settings.setValue(ColorPreset::settingsKey, broken);
    EXPECT_TRUE(ColorPreset::loadUserPresets(prefs.settings).empty());
    EXPECT_EQ(ColorPreset::upsertUserPreset(a, prefs.settings), std::vector<ColorPreset>{a});
    EXPECT_EQ(prefs.settings.value(ColorPreset::setAsideKey).toByteArray(), broken);
    EXPECT_EQ(ColorPreset::loadUserPresets(prefs.settings), std::vector<ColorPreset>{a});

    // A second unreadable value does not replace the first one set aside.
    prefs.settings.setValue(ColorPreset::settingsKey, QByteArray("not json"));
    ColorPreset::upsertUserPreset(a, prefs.settings);
    EXPECT_EQ(prefs.settings.value(ColorPreset::setAsideKey).toByteArray(), broken);
    EXPECT_EQ(prefs.settings.value(QString(ColorPreset::setAsideKey) + ".2").toByteArray(), "not json");
}
