#include "store/AppPreferences.h"

#include "platform/Settings.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace dorvik {
namespace {

TEST(AppPreferencesTest, FreshInstallationDefaults) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    EXPECT_TRUE(AppPreferences::colorPreviewEnabled(settings));
    EXPECT_EQ(AppPreferences::transcriptionTier(settings), TranscriptionModelTier::fast);
    for (auto mode : {DorvikMode::review, DorvikMode::transcript, DorvikMode::reframe, DorvikMode::color})
        EXPECT_FALSE(AppPreferences::hasSeenTabTip(settings, mode));
}

TEST(AppPreferencesTest, ColorPreviewReadsTheStoredBooleanUntilRemoved) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    settings.setValue(AppPreferences::kColorPreviewEnabledKey, false);
    EXPECT_FALSE(AppPreferences::colorPreviewEnabled(settings));
    settings.sync();
    Settings reread(settings.filePath());  // as stored on disk, not just in memory
    EXPECT_FALSE(AppPreferences::colorPreviewEnabled(reread));
    settings.remove(AppPreferences::kColorPreviewEnabledKey);
    EXPECT_TRUE(AppPreferences::colorPreviewEnabled(settings));
}

TEST(AppPreferencesTest, TranscriptionTierMatchesOnlyExactStrings) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    AppPreferences::setTranscriptionTier(settings, TranscriptionModelTier::highestAccuracy);
    EXPECT_EQ(settings.value(AppPreferences::kTranscriptionTierKey).toString(), "highestAccuracy");
    EXPECT_EQ(AppPreferences::transcriptionTier(settings), TranscriptionModelTier::highestAccuracy);
    AppPreferences::setTranscriptionTier(settings, TranscriptionModelTier::balanced);
    EXPECT_EQ(AppPreferences::transcriptionTier(settings), TranscriptionModelTier::balanced);
    for (const char* stored : {"Balanced", "accurate ", "best", ""}) {
        settings.setValue(AppPreferences::kTranscriptionTierKey, QString::fromUtf8(stored));
        EXPECT_EQ(AppPreferences::transcriptionTier(settings), TranscriptionModelTier::fast) << stored;
        EXPECT_EQ(settings.value(AppPreferences::kTranscriptionTierKey).toString(), stored);  // left as it was
    }
}

TEST(AppPreferencesTest, SeenTipsAreASetThatResetsByRemovingTheKey) {
    test::TempDir dir;
    Settings settings(QString::fromStdString((dir / "prefs.conf").string()));
    AppPreferences::markTabTipSeen(settings, DorvikMode::reframe);
    AppPreferences::markTabTipSeen(settings, DorvikMode::reframe);
    settings.sync();
    Settings reread(settings.filePath());  // a one-element list survives the settings file
    EXPECT_TRUE(AppPreferences::hasSeenTabTip(reread, DorvikMode::reframe));
    EXPECT_FALSE(AppPreferences::hasSeenTabTip(reread, DorvikMode::color));
    AppPreferences::markTabTipSeen(settings, DorvikMode::color);
    EXPECT_EQ(settings.value(AppPreferences::kSeenTabTipsKey).toStringList().size(), 2);
    EXPECT_TRUE(AppPreferences::hasSeenTabTip(settings, DorvikMode::color));

    settings.remove(AppPreferences::kSeenTabTipsKey);
    EXPECT_FALSE(AppPreferences::hasSeenTabTip(settings, DorvikMode::reframe));

    settings.setValue(AppPreferences::kSeenTabTipsKey, 42);  // not a list of texts
    EXPECT_FALSE(AppPreferences::hasSeenTabTip(settings, DorvikMode::review));
}

TEST(AppPreferencesTest, DefaultStoreIsTheApplicationPreferences) {
    AppPreferences::setTranscriptionTier(TranscriptionModelTier::accurate);
    EXPECT_EQ(Settings().value(AppPreferences::kTranscriptionTierKey).toString(), "accurate");
    EXPECT_EQ(AppPreferences::transcriptionTier(), TranscriptionModelTier::accurate);
}

}  // namespace
}  // namespace dorvik
