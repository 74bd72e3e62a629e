#include "platform/AppPaths.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

// A caches folder that cannot be made is an error for the caller to handle, never a path that does not exist.
TEST(AppPaths, CachesFolderThatCannotBeCreatedIsAnError) {
    const std::filesystem::path base =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString();
    std::filesystem::create_directories(base);
    const auto blocked = base / "Quivane Dorvik";
    std::filesystem::remove_all(blocked);
    { std::ofstream(blocked) << "a file where the folder belongs"; }
    try {
        const auto dir = paths::cachesDirectory();
        ADD_FAILURE() << "returned " << dir;
    } catch (const std::filesystem::filesystem_error& e) {
        EXPECT_EQ(e.code(), std::errc::not_a_directory);
    }
    std::filesystem::remove(blocked);
    EXPECT_EQ(paths::cachesDirectory(), blocked);
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_EQ(paths::cachesDirectory(), blocked);  // an existing folder is fine
}
