#include "color/engine/ColorPresetStore.h"
#include "model/JsonWriter.h"
#include "platform/Settings.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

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
    ColorPresetStore store{settings, dir.path()};
};

}  // namespace

TEST(ColorPresetStore, UpsertAppendsReplacesInPlaceAndRefusesBuiltInIds) {
    Preferences prefs;
    ColorPresetStore& store = prefs.store;
    EXPECT_TRUE(store.loadUserPresets().empty());
    const auto a = userPreset("A-ID", "First", 0.5);
    const auto b = userPreset("B-ID", "Second", -0.5);
    store.upsertUserPreset(a);
    EXPECT_EQ(store.upsertUserPreset(b), (std::vector<ColorPreset>{a, b}));

    auto renamed = userPreset("A-ID", "First, renamed", 1.5);
    EXPECT_EQ(store.upsertUserPreset(renamed), (std::vector<ColorPreset>{renamed, b}));
    EXPECT_EQ(store.loadUserPresets(), (std::vector<ColorPreset>{renamed, b}));

    // Built-in ids are refused; ids that only contain the prefix, or differ in case, are the user's.
    const QByteArray before = prefs.settings.value(ColorPreset::settingsKey).toByteArray();
    EXPECT_EQ(store.upsertUserPreset(userPreset("builtin.cool", "Mine", 1)), (std::vector<ColorPreset>{renamed, b}));
    EXPECT_EQ(prefs.settings.value(ColorPreset::settingsKey).toByteArray(), before);
    EXPECT_EQ(store.upsertUserPreset(userPreset("my.builtin.x", "c", 0)).size(), 3u);
    EXPECT_EQ(store.upsertUserPreset(userPreset("Builtin.x", "d", 0)).size(), 4u);
}

TEST(ColorPresetStore, StoredValuesAreReadStrictly) {
    Preferences prefs;
    ColorPresetStore& store = prefs.store;
    const auto a = userPreset("A-ID", "First", 0.5);
    // A stored built-in id is loaded, but the next save leaves it out; dates without fractions are read.
    const std::string stored =
        "[{\"id\": \"builtin.sneaky\", \"name\": \"S\", \"adjustment\": " + encodeJsonText(a.adjustment) +
        ", \"createdAt\": \"2025-01-02T03:04:05Z\"}]";
    prefs.settings.setValue(ColorPreset::settingsKey, QByteArray::fromStdString(stored));
    ASSERT_EQ(store.loadUserPresets().size(), 1u);
    EXPECT_EQ(store.upsertUserPreset(a).size(), 2u);
    EXPECT_EQ(store.loadUserPresets(), std::vector<ColorPreset>{a});

    // An element without createdAt makes the whole list unreadable: it loads as empty, and the next save holds the
    // new preset alone (the unreadable list is kept in a file of its own: UnreadablePresetsTest).
    prefs.settings.setValue(ColorPreset::settingsKey, QByteArray("[{\"id\": \"X\", \"name\": \"x\", \"adjustment\": {}}]"));
    EXPECT_TRUE(store.loadUserPresets().empty());
    EXPECT_EQ(store.upsertUserPreset(a), std::vector<ColorPreset>{a});
    EXPECT_EQ(store.loadUserPresets(), std::vector<ColorPreset>{a});
}
