/*
 * Checks that typed preferences are read from and written to a settings object, and that a missing
 * or unfit stored value gives a default. Each test opens a Settings on a file in a fresh temporary
 * folder, lays an AppPreferences over it and then works from both sides: through the typed methods
 * and through the raw keys. Where survival on disk matters, sync() comes first and a second
 * Settings is opened on the same path.
 */
#include "store/AppPreferences.h"

#include "platform/Settings.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

TEST(AppPreferencesTest, FreshInstallationDefaults) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    AppPreferences prefs(settings);
    EXPECT_TRUE(prefs.colorPreviewEnabled());
    EXPECT_EQ(prefs.transcriptionTier(), TranscriptionModelTier::fast);
    for (auto mode : {DorvikMode::review, DorvikMode::transcript, DorvikMode::reframe, DorvikMode::color})
        EXPECT_FALSE(prefs.hasSeenTabTip(mode));
}

TEST(AppPreferencesTest, ColorPreviewReadsTheStoredBooleanUntilRemoved) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    AppPreferences prefs(settings);
    settings.setValue(AppPreferences::kColorPreviewEnabledKey, false);
    EXPECT_FALSE(prefs.colorPreviewEnabled());
    settings.sync();
    Settings reread(settings.filePath());  // as stored on disk, not just in memory
    EXPECT_FALSE(AppPreferences(reread).colorPreviewEnabled());
    // Removing the key, rather than storing true, brings the default back, so prefs cannot be
    // holding on to the false it returned earlier.
    settings.remove(AppPreferences::kColorPreviewEnabledKey);
    EXPECT_TRUE(prefs.colorPreviewEnabled());
}

TEST(AppPreferencesTest, TranscriptionTierMatchesOnlyExactStrings) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    AppPreferences prefs(settings);
    prefs.setTranscriptionTier(TranscriptionModelTier::highestAccuracy);
    EXPECT_EQ(settings.value(AppPreferences::kTranscriptionTierKey).toString(), "highestAccuracy");
    EXPECT_EQ(prefs.transcriptionTier(), TranscriptionModelTier::highestAccuracy);
    prefs.setTranscriptionTier(TranscriptionModelTier::balanced);
    EXPECT_EQ(prefs.transcriptionTier(), TranscriptionModelTier::balanced);
    // A different letter case, a trailing blank, another word and an empty text each miss the
    // exact match and read as fast. Reading must not repair the entry, hence the look at the raw
    // value after the getter has run.
    for (const char* stored : {"Balanced", "accurate ", "best", ""}) {
        settings.setValue(AppPreferences::kTranscriptionTierKey, QString::fromUtf8(stored));
        EXPECT_EQ(prefs.transcriptionTier(), TranscriptionModelTier::fast) << stored;
        EXPECT_EQ(settings.value(AppPreferences::kTranscriptionTierKey).toString(), stored);  // left as it was
    }
}

TEST(AppPreferencesTest, SeenTipsAreASetThatResetsByRemovingTheKey) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    AppPreferences prefs(settings);
    prefs.markTabTipSeen(DorvikMode::reframe);
    // The second mark must add nothing: reframe twice and color once leave two entries below, not
    // three.
    prefs.markTabTipSeen(DorvikMode::reframe);
    settings.sync();
    Settings reread(settings.filePath());  // a one-element list survives the settings file
    EXPECT_TRUE(AppPreferences(reread).hasSeenTabTip(DorvikMode::reframe));
    EXPECT_FALSE(AppPreferences(reread).hasSeenTabTip(DorvikMode::color));
    prefs.markTabTipSeen(DorvikMode::color);
    EXPECT_EQ(settings.value(AppPreferences::kSeenTabTipsKey).toStringList().size(), 2);
    EXPECT_TRUE(prefs.hasSeenTabTip(DorvikMode::color));

    settings.remove(AppPreferences::kSeenTabTipsKey);
    EXPECT_FALSE(prefs.hasSeenTabTip(DorvikMode::reframe));

    // A value of another type has to read as no tips seen.
    settings.setValue(AppPreferences::kSeenTabTipsKey, 42);  // not a list of texts
    EXPECT_FALSE(prefs.hasSeenTabTip(DorvikMode::review));
}

}  // namespace
}  // namespace dorvik
