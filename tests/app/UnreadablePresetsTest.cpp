// A stored preset list that cannot be read, of either kind, is kept in a file of its own before anything replaces
// it, and the preset menus are told once where it went.
#include "app/UnreadablePresetsNotice.h"
#include "color/engine/ColorPresetStore.h"
#include "model/JsonWriter.h"
#include "platform/Settings.h"
#include "reframe/ReframePreferences.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace dorvik {
namespace {

namespace fs = std::filesystem;

ColorPreset colorPreset(const std::string& id) {
    ColorPreset p;
    p.id = id;
    p.name = "Warm " + id;
    p.adjustment.exposure = 0.5;
    p.createdAt = toStoredPrecision(std::chrono::system_clock::now());
    return p;
}

ReframePreset reframePreset(const std::string& id) {
    ReframePreset p;
    p.id = id;
    p.name = "Square " + id;
    p.aspectPreset = ReframeAspectPreset::square1x1;
    p.createdAt = toStoredPrecision(std::chrono::system_clock::now());
    return p;
}

template <class Preset>
std::vector<std::string> idsOf(const std::vector<Preset>& presets) {
    std::vector<std::string> ids;
    for (const Preset& p : presets) ids.push_back(p.id);
    return ids;
}

// One kind of preset as the screens reach it: the ids of the stored list, saving one more (the screens' way of
// saving), and what became of an unreadable list.
struct Kind {
    const char* name;  // as the sentences say it
    QString key;
    std::string keptName;
    std::string readable;  // a stored list of one preset, "A"
    std::function<std::vector<std::string>()> load;
    std::function<void(const std::string& id)> save;
    std::function<std::optional<PresetListSetting::Unreadable>()> takeUnreadable;
};

struct Rig {
    test::TempDir dir;
    fs::path kept = dir / "data";  // the application's data folder
    Settings settings{QString::fromStdString((dir / "prefs.conf").string())};
    ColorPresetStore colors{settings, kept};
    ReframePreferences reframes{settings, kept};

    std::vector<Kind> kinds() {
        return {
            {"color", ColorPreset::settingsKey, "color-presets",
             encodeJsonText(std::vector<ColorPreset>{colorPreset("A")}),
             [this] { return idsOf(colors.loadUserPresets()); },
             [this](const std::string& id) { colors.upsertUserPreset(colorPreset(id)); },
             [this] { return colors.takeUnreadable(); }},
            {"reframe", ReframePreferences::kPresetsKey, "reframe-presets",
             encodeJsonText(std::vector<ReframePreset>{reframePreset("A")}),
             [this] { return idsOf(reframes.loadPresets()); },
             [this](const std::string& id) {
                 std::vector<ReframePreset> list = reframes.loadPresets();
                 list.push_back(reframePreset(id));
                 reframes.savePresets(list);
             },
             [this] { return reframes.takeUnreadable(); }},
        };
    }

    void store(const QString& key, const QVariant& value) {
        settings.setValue(key, value);
        ASSERT_TRUE(settings.sync());
    }
};

// What the reader refuses: bad JSON, a key written twice, a preset without its date, a value that is not data.
std::vector<std::pair<const char*, QVariant>> unreadableValues(const std::string& readable) {
    std::string repeated = readable;
    repeated.insert(repeated.find('{') + 1, "\"id\": \"Z\", ");
    std::string undated = readable;
    undated.replace(undated.find("\"createdAt\""), 11, "\"madeAt\"");
    return {{"bad JSON", QByteArray("[{\"id\": \"A\",")},
            {"repeated key", QByteArray::fromStdString(repeated)},
            {"missing date", QByteArray::fromStdString(undated)},
            {"not data", QString::fromStdString(readable)}};
}

TEST(UnreadablePresets, AreKeptInAFileToldOnceAndNeverOverwritten) {
    Rig rig;
    for (const Kind& kind : rig.kinds()) {
        for (const auto& [what, value] : unreadableValues(kind.readable)) {
            SCOPED_TRACE(std::string(kind.name) + ", " + what);
            fs::remove_all(rig.kept);
            rig.store(kind.key, value);
            const QByteArray bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                              : value.toString().toUtf8();

            // Read as empty; the bytes are in a file of their own, off the key, and that is told once.
            EXPECT_TRUE(kind.load().empty());
            const fs::path kept = rig.kept / (kind.keptName + ".unreadable.json");
            EXPECT_EQ(kind.takeUnreadable(), PresetListSetting::Unreadable{kept});
            EXPECT_EQ(QByteArray::fromStdString(test::readFile(kept)), bytes);
            EXPECT_FALSE(rig.settings.contains(kind.key));
            EXPECT_TRUE(kind.load().empty());
            EXPECT_EQ(kind.takeUnreadable(), std::nullopt);

            // A new preset is saved beside them; the kept bytes stay as they were.
            kind.save("B");
            EXPECT_EQ(kind.load(), std::vector<std::string>{"B"});
            EXPECT_EQ(QByteArray::fromStdString(test::readFile(kept)), bytes);

            // A list that turns unreadable later is kept under the next free name, also when a save meets it.
            rig.store(kind.key, QByteArray("not json"));
            kind.save("C");
            EXPECT_EQ(kind.load(), std::vector<std::string>{"C"});
            const fs::path second = rig.kept / (kind.keptName + ".unreadable-2.json");
            EXPECT_EQ(kind.takeUnreadable(), PresetListSetting::Unreadable{second});
            EXPECT_EQ(test::readFile(second), "not json");
            EXPECT_EQ(QByteArray::fromStdString(test::readFile(kept)), bytes);
        }
    }
}

// Where the bytes cannot be kept (a file stands where the data folder should be), they stay under the key: a save
// is refused rather than replacing them, and the menu is told.
TEST(UnreadablePresets, ThatCannotBeKeptAreNotReplaced) {
    Rig rig;
    test::writeFile(rig.kept, "a file, not a folder");
    for (const Kind& kind : rig.kinds()) {
        SCOPED_TRACE(kind.name);
        rig.store(kind.key, QByteArray("[{\"id\": \"A\","));
        EXPECT_TRUE(kind.load().empty());
        EXPECT_EQ(kind.takeUnreadable(), PresetListSetting::Unreadable{});
        try {
            kind.save("B");
            ADD_FAILURE() << "saved over a list that was not kept";
        } catch (const PresetListSaveError& e) {
            EXPECT_EQ(e.kind(), PresetListSaveError::Kind::unreadableNotKept);
            EXPECT_EQ(std::string(e.what()).rfind("The " + std::string(kind.name) + " preset could not be saved: ", 0), 0u)
                << e.what();
        }
        EXPECT_EQ(rig.settings.value(kind.key).toByteArray(), QByteArray("[{\"id\": \"A\","));
    }
}

TEST(UnreadablePresets, TheNoticeSaysWhereTheyWereKept) {
    EXPECT_EQ(unreadablePresetsNotice("color", {fs::path("/home/u/.local/share/Quivane Dorvik/color-presets.unreadable.json")}),
              "The saved color presets could not be read. They were kept in "
              "/home/u/.local/share/Quivane Dorvik/color-presets.unreadable.json.");
    EXPECT_EQ(unreadablePresetsNotice("reframe", {}),
              "The saved reframe presets could not be read. They could not be kept aside either, so they stay as "
              "they are and new presets are not saved.");
}

}  // namespace
}  // namespace dorvik
