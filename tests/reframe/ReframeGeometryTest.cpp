/*
 * Pins exact values for reframe arithmetic and storage: JSON coding of crops and presets, the
 * aspect table, trim limits, bit rates, rotation and the crop plan. No video is rendered here;
 * results are compared with literal numbers. The coding tests go to text and back, while the
 * preferences tests put raw values into a settings file in a temporary folder and compare the raw
 * value with what ReframePreferences makes of it. The last test follows an export input and a trim
 * range through a PictureRecipe down to source pixels.
 */
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "platform/Settings.h"
#include "reframe/NormalizedRect.h"
#include "reframe/ReframeAspectPreset.h"
#include "reframe/ReframeExportService.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframePreset.h"
#include "support/TempFiles.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>

#include <cmath>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using ReframeExportService::ServiceError;

TEST(ReframeGeometry, NormalizedRectCodesItsFourKeysInOrder) {
    const NormalizedRect crop = NormalizedRect::defaultCrop();
    EXPECT_EQ(crop, (NormalizedRect{0.25, 0, 0.5, 1}));
    const std::string text = encodeJsonText(crop);
    // Comparing find positions fixes the key order x, y, width, height in the text itself, which
    // decoding alone would not notice.
    EXPECT_LT(text.find("\"x\""), text.find("\"y\""));
    EXPECT_LT(text.find("\"y\""), text.find("\"width\""));
    EXPECT_LT(text.find("\"width\""), text.find("\"height\""));
    EXPECT_EQ(decodeJsonText<NormalizedRect>(text), crop);
    // A missing key is an error, not a zero: here height is absent, so decoding throws.
    EXPECT_THROW(decodeJsonText<NormalizedRect>(R"({"x": 0, "y": 0, "width": 1})"), std::exception);
    // A negative zero equals zero and hashes alike.
    EXPECT_EQ((NormalizedRect{-0.0, 0, 1, 1}), (NormalizedRect{0.0, 0, 1, 1}));
    EXPECT_EQ(std::hash<NormalizedRect>{}({-0.0, 0, 1, 1}), std::hash<NormalizedRect>{}({0.0, 0, 1, 1}));
}

TEST(ReframeGeometry, AspectsTheirLabelsAndSizes) {
    struct Row {
        ReframeAspectPreset aspect;
        std::string raw, label;
        int width, height;
    };
    // Two rows share the label 16:9 and the size 1920×1080, so a label or a size cannot identify
    // an aspect; the raw string can, and it is what gets stored.
    for (const Row& r : {Row{ReframeAspectPreset::vertical9x16, "vertical9x16", "9:16", 1080, 1920},
                         Row{ReframeAspectPreset::square1x1, "square1x1", "1:1", 1080, 1080},
                         Row{ReframeAspectPreset::portrait4x5, "portrait4x5", "4:5", 1080, 1350},
                         Row{ReframeAspectPreset::landscape16x9, "landscape16x9", "16:9", 1920, 1080},
                         Row{ReframeAspectPreset::crop16x9, "crop16x9", "16:9", 1920, 1080}}) {
        EXPECT_EQ(toString(r.aspect), r.raw);
        EXPECT_EQ(enumFromString<ReframeAspectPreset>(r.raw), r.aspect);
        EXPECT_EQ(reframe_aspect::label(r.aspect), r.label);
        EXPECT_EQ(reframe_aspect::outputWidth(r.aspect), r.width) << r.raw;
        EXPECT_EQ(reframe_aspect::outputHeight(r.aspect), r.height) << r.raw;
        // The ratio is width over height, so 1080 by 1350 gives 0.8 and the vertical presets come
        // out below 1.
        EXPECT_DOUBLE_EQ(reframe_aspect::aspectRatio(r.aspect), double(r.width) / r.height);
    }
    // Raw strings match by exact case, so a capital V finds nothing and yields an empty optional.
    EXPECT_FALSE(enumFromString<ReframeAspectPreset>("Vertical9x16"));
    // The picker offers four of the five aspects and in this order; landscape16x9 can be decoded
    // but is not offered beside crop16x9.
    EXPECT_EQ(reframe_aspect::pickerCases,
              (std::array{ReframeAspectPreset::vertical9x16, ReframeAspectPreset::square1x1,
                          ReframeAspectPreset::portrait4x5, ReframeAspectPreset::crop16x9}));
}

TEST(ReframeGeometry, PresetCodingLeavesOutAnAbsentCrop) {
    // The date is given in milliseconds since the epoch: 1714557600000 is 2024-05-01 at 10:00:00
    // UTC, which the text below must show with three decimals and a Z.
    ReframePreset preset{"P", "Stories", ReframeAspectPreset::portrait4x5, std::nullopt, false,
                         Date(std::chrono::milliseconds(1714557600000))};
    const std::string text = encodeJsonText(preset);
    // An absent crop leaves its key out altogether instead of writing null.
    EXPECT_EQ(text.find("\"crop\""), std::string::npos);
    EXPECT_NE(text.find("\"2024-05-01T10:00:00.000Z\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"portrait4x5\""), std::string::npos);
    EXPECT_EQ(decodeJsonText<ReframePreset>(text), preset);

    // Reading is more lenient than writing: an explicit null crop counts as absent, and a date
    // without fractional seconds is accepted.
    const auto withNull = decodeJsonText<ReframePreset>(
        R"({"id":"P","name":"N","aspectPreset":"square1x1","crop":null,"audioIncluded":true,"createdAt":"2024-05-01T10:00:00Z"})");
    EXPECT_FALSE(withNull.crop);
    preset.crop = NormalizedRect{0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(decodeJsonText<ReframePreset>(encodeJsonText(preset)), preset);
    // The two presets share their id and creation time but differ in name, aspect, crop and audio,
    // so the hash has to draw on more than the id.
    EXPECT_NE(std::hash<ReframePreset>{}(preset), std::hash<ReframePreset>{}(withNull));
}

namespace {

// Members are built in this order because each needs the one before: the settings file lies in the
// temporary folder, and the preferences work on those settings. They are destroyed in reverse, so
// the folder goes last.
struct PreferencesRig {
    TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.ini").string())};
    ReframePreferences prefs{settings, dir.path()};

    // Creates the folder as well as naming it, because a destination that does not exist on disk
    // is dropped from the recent list.
    fs::path folder(const std::string& name) {
        fs::create_directories(dir / name);
        return dir / name;
    }
    // Reads the raw list past ReframePreferences, so a test can tell what is stored from what is
    // offered.
    QStringList stored() const { return settings.value(ReframePreferences::kRecentDestinationsKey).toStringList(); }
    static QString q(const fs::path& p) { return QString::fromStdString(p.string()); }
};

}  // namespace

TEST(ReframeGeometry, PresetsLoadWholeOrNotAtAll) {
    PreferencesRig rig;
    EXPECT_TRUE(rig.prefs.loadPresets().empty());
    // One preset has a crop and the other has none, so both forms must survive the settings file.
    const std::vector<ReframePreset> presets{
        {"A", "One", ReframeAspectPreset::vertical9x16, NormalizedRect{0, 0, 0.5, 1}, true, Date{}},
        {"B", "Two", ReframeAspectPreset::crop16x9, std::nullopt, false, Date{}}};
    rig.prefs.savePresets(presets);
    // The list is stored as one byte array of JSON, the same type the test writes by hand below.
    EXPECT_EQ(rig.settings.value(ReframePreferences::kPresetsKey).typeId(), QMetaType::QByteArray);
    EXPECT_EQ(rig.prefs.loadPresets(), presets);

    // One element with an unknown aspect discards the whole list.
    rig.settings.setValue(ReframePreferences::kPresetsKey,
                          QByteArray(R"([{"id":"A","name":"One","aspectPreset":"square1x1","audioIncluded":true,)"
                                     R"("createdAt":"2024-05-01T10:00:00Z"},{"id":"B","name":"Two",)"
                                     R"("aspectPreset":"wide","audioIncluded":true,"createdAt":"2024-05-01T10:00:00Z"}])"));
    EXPECT_TRUE(rig.prefs.loadPresets().empty());
    // A value that is neither the expected type nor JSON also reads as an empty list, without an
    // exception.
    rig.settings.setValue(ReframePreferences::kPresetsKey, QString("not data"));
    EXPECT_TRUE(rig.prefs.loadPresets().empty());
}

TEST(ReframeGeometry, RecentDestinationsMoveToTheFrontAndKeepFive) {
    PreferencesRig rig;
    const fs::path a = rig.folder("A"), b = rig.folder("B"), c = rig.folder("C");
    // Folder A is already stored in second place, so adding it has to move it: B, A, C becomes A,
    // B, C with no second A.
    rig.settings.setValue(ReframePreferences::kRecentDestinationsKey, QStringList{rig.q(b), rig.q(a), rig.q(c)});
    rig.prefs.addRecentDestination(a);
    EXPECT_EQ(rig.stored(), (QStringList{rig.q(a), rig.q(b), rig.q(c)}));

    QStringList five;
    for (int i = 0; i < 5; ++i) five << rig.q(rig.folder("F" + std::to_string(i)));
    rig.settings.setValue(ReframePreferences::kRecentDestinationsKey, five);
    const fs::path sixth = rig.folder("sixth");
    rig.prefs.addRecentDestination(sixth);
    // With five entries stored, the new one goes in front and the oldest, F4, falls off the end.
    EXPECT_EQ(rig.stored(), (QStringList{rig.q(sixth)} + five.mid(0, 4)));

    // A vanished folder is not offered, and leaves the stored list at the next addition.
    fs::remove(rig.dir / "F0");
    // The stored list is now sixth, F0, F1, F2, F3; with F0 gone from disk, four remain to offer.
    const auto offered = rig.prefs.recentDestinations();
    EXPECT_EQ(offered.size(), 4u);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), rig.dir / "F0"), 0);
    rig.prefs.addRecentDestination(b);
    // Cutting the list to five would not be enough to remove F0, which would stand third after B
    // and sixth; the addition has to filter out missing folders as well.
    EXPECT_FALSE(rig.stored().contains(rig.q(rig.dir / "F0")));
    EXPECT_EQ(rig.stored().front(), rig.q(b));

    // A stored list holding a number reads as empty.
    rig.settings.setValue(ReframePreferences::kRecentDestinationsKey, QVariantList{rig.q(a), 3});
    EXPECT_TRUE(rig.prefs.recentDestinations().empty());
}

TEST(ReframeGeometry, TrimClampsAndItsInvalidText) {
    // A row with a range expects success and ignores its text; a row without one expects an error
    // with exactly that text.
    struct Row {
        std::optional<double> in, out;
        double duration;
        std::optional<std::pair<double, double>> range;
        std::string text;
    };
    // The rows show the rules: a negative in point becomes 0, an out point past the end becomes
    // the duration, and absent or NaN points mean the whole clip. A length of 0.06 seconds passes
    // and 0.04 fails, so the shortest allowed trim lies between them. An in point past the end is
    // not pulled back: 12.0 is reported as given, against an out point filled in as 10.0.
    for (const Row& r : {Row{-3.0, std::nullopt, 10, std::pair(0.0, 10.0), ""},
                         Row{5.0, 5.06, 10, std::pair(5.0, 5.06), ""},
                         Row{std::nullopt, 20.0, 10, std::pair(0.0, 10.0), ""},
                         Row{NAN, NAN, 10, std::pair(0.0, 10.0), ""},
                         Row{5.0, 5.04, 10, std::nullopt, "Trim invalid: in=5.0, out=5.04"},
                         Row{12.0, std::nullopt, 10, std::nullopt, "Trim invalid: in=12.0, out=10.0"},
                         Row{2.5, 1.0, 10, std::nullopt, "Trim invalid: in=2.5, out=1.0"}}) {
        if (r.range) {
            const auto range = ReframeExportService::validatedTrimRange(r.in, r.out, r.duration);
            EXPECT_EQ(range.start, r.range->first);
            EXPECT_EQ(range.end, r.range->second);
            continue;
        }
        try {
            ReframeExportService::validatedTrimRange(r.in, r.out, r.duration);
            // Reached only when nothing was thrown; it records a failure without throwing, so the
            // remaining rows still run.
            ADD_FAILURE() << "no error for " << r.text;
        } catch (const ServiceError& e) {
            EXPECT_EQ(e.kind(), ServiceError::Kind::timeRangeInvalid);
            EXPECT_EQ(std::string(e.what()), r.text);
        }
    }
}

TEST(ReframeGeometry, BitRatesAndTurns) {
    // The rate is 3.6 bits per pixel of a picture: 1080 × 1920 = 2,073,600 pixels, times 3.6, is
    // 7,464,960. Swapping width and height changes nothing.
    EXPECT_EQ(ReframeExportService::averageBitRate(1080, 1920), 7464960);
    EXPECT_EQ(ReframeExportService::averageBitRate(1920, 1080), 7464960);
    EXPECT_EQ(ReframeExportService::averageBitRate(1080, 1080), 4199040);
    EXPECT_EQ(ReframeExportService::averageBitRate(1080, 1350), 5248800);
    // Shows the lower limit: 720 × 720 × 3.6 would be 1,866,240, which is raised to 2,000,000.
    EXPECT_EQ(ReframeExportService::averageBitRate(720, 720), 2000000);

    const AffineTransform none;
    const AffineTransform quarter{0, 1, -1, 0, 240, 0};  // the file turns its picture a quarter clockwise
    // An assertion that ends the test, since the rotation checks below mean nothing unless this
    // matrix reads as 90 degrees.
    ASSERT_EQ(quarter.quarterTurnDegrees(), 90);
    EXPECT_EQ(ReframeExportService::displayRotation(std::nullopt, none), 0);
    EXPECT_EQ(ReframeExportService::displayRotation(std::nullopt, quarter), 90);
    // A manual rotation is brought into 0 to 359: -90 becomes 270, and 450 becomes 90.
    EXPECT_EQ(ReframeExportService::displayRotation(-90, none), 270);
    EXPECT_EQ(ReframeExportService::displayRotation(450, none), 90);
    // A manual value replaces the file's own turn instead of adding to it, even when it is 0. An
    // angle that is no quarter turn, such as 45, counts as 0 and does not fall back to the file's
    // 90.
    EXPECT_EQ(ReframeExportService::displayRotation(45, quarter), 0);
    EXPECT_EQ(ReframeExportService::displayRotation(0, quarter), 0);
}

TEST(ReframeGeometry, RecipeStretchesTheCropAndPansAsATransform) {
    ReframeExportService::Input input;
    input.outputWidth = 1080;
    input.outputHeight = 1920;
    input.crop = {0.25, 0, 0.5, 1};
    const ReframeExportService::TrimRange range{2, 4};
    EXPECT_EQ(ReframeExportService::pictureRecipe(input, range, 90, {}).rotationDegrees, 90);
    const PictureRecipe still = ReframeExportService::pictureRecipe(input, range, 0, {});
    EXPECT_EQ(still.rotationDegrees, 0);  // set, so the file's own rotation is not carried over
    // A 1920×1080 display, its middle half to 1080×1920: from (480, 0), a scale of 1.125 across and 1.777… down.
    const auto plan = still.plan(1920, 1080, MediaTime::fromSeconds(3));
    // The crop fractions are multiplied by the display size: 0.25 × 1920 = 480 and 0.5 × 1920 =
    // 960, with the full height of 1080.
    EXPECT_EQ(plan.cropX, 480);
    EXPECT_EQ(plan.cropY, 0);
    EXPECT_EQ(plan.cropWidth, 960);
    EXPECT_EQ(plan.cropHeight, 1080);
    EXPECT_EQ(plan.turnedSize(), std::pair(1080, 1920));

    input.crop = {0, 0, 1, 1};
    input.endCrop = NormalizedRect{0.25, 0.25, 0.5, 0.5};
    const PictureRecipe pan = ReframeExportService::pictureRecipe(input, range, 0, {});
    // At the two ends of the trim range, seconds 2 and 4 of the source, the crop must be exactly
    // the start and end crop.
    EXPECT_EQ(pan.cropAt(MediaTime::fromSeconds(2)), (PictureRect{0, 0, 1, 1}));
    EXPECT_EQ(pan.cropAt(MediaTime::fromSeconds(4)), (PictureRect{0.25, 0.25, 0.5, 0.5}));
    // Halfway the scale is halfway (1.5, a crop of 2/3) and so is the offset in crop sizes (0.25).
    const auto mid = *pan.cropAt(MediaTime::fromSeconds(3));
    // The scale runs from 1 to 2 and the offset from 0 to 0.5 crop sizes (0.25 / 0.5).
    // Interpolating the rectangle itself would instead give a width of 0.75 and an x of 0.125
    // here, so this point tells the two methods apart.
    EXPECT_NEAR(mid.width, 2.0 / 3, 1e-12);
    EXPECT_NEAR(mid.x, 0.25 * 2.0 / 3, 1e-12);
    EXPECT_NEAR(mid.height, 2.0 / 3, 1e-12);
}
