#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace dorvik;

TEST(Log, CategoriesAreNamedAfterTheService) {
    const QLoggingCategory& cat = log::category("ProjectRegistry");
    EXPECT_STREQ(cat.categoryName(), "com.quivane.dorvik.ProjectRegistry");
    EXPECT_EQ(&cat, &log::category("ProjectRegistry"));  // one instance per name
    EXPECT_EQ(log::privateArg("/home/me/secret.mov"), "<private>");
}

TEST(Settings, PersistsUnderTestFolders) {
    ASSERT_TRUE(QStandardPaths::isTestModeEnabled());
    {
        Settings settings;
        EXPECT_TRUE(settings.filePath().contains(".qttest"));
        settings.setValue("Quivane.Dorvik.TextSizePreset", "large");
        settings.sync();
    }
    Settings again;
    EXPECT_EQ(again.value("Quivane.Dorvik.TextSizePreset").toString(), "large");
    again.remove("Quivane.Dorvik.TextSizePreset");
    EXPECT_FALSE(again.contains("Quivane.Dorvik.TextSizePreset"));
}

TEST(AppPaths, FoldersAreNamedAfterTheApplication) {
    const auto support = paths::applicationSupportDirectory();
    const auto caches = paths::cachesDirectory();
    EXPECT_EQ(support.filename(), "Quivane Dorvik");
    EXPECT_EQ(caches.filename(), "Quivane Dorvik");
    EXPECT_TRUE(std::filesystem::is_directory(support));
    EXPECT_TRUE(std::filesystem::is_directory(caches));
    EXPECT_NE(support, caches);
}
