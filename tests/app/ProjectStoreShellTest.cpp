/*
 * Creates projects end to end with the real file services. A filled form and a canned panel answer
 * go through project_creation::createProject to the shell, and the outcome is checked on disk, in
 * the shell's project, in the store and in the list of recent projects. Creation and closing are
 * asynchronous, so each is awaited before its effects are read. The last test repeats the creation
 * on a mounted FAT32 drive.
 */
#include "app/NewProjectForm.h"
#include "app/ProjectCreation.h"
#include "app/ProjectStoreShell.h"
#include "import/ProjectImporter.h"
#include "model/ProjectFile.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/BackupService.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectRegistry.h"
#include "store/ProjectStore.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/FuseDrive.h"

#include <QCoro/QCoroTask>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace dorvik;

namespace {
// Answers open and save requests with one preset path and shows nothing. An empty answer is what a
// cancelled panel returns, so a test has to set it before creating a project.
struct OnePanel : FilePanels {
    std::optional<std::filesystem::path> answer;
    std::optional<std::filesystem::path> chooseFileToOpen(const FilePanelRequest&) override { return answer; }
    std::optional<std::filesystem::path> chooseSaveLocation(const FilePanelRequest&) override { return answer; }
    std::vector<std::filesystem::path> chooseItemsToOpen(OpenPanelItems) override { return {}; }
    bool confirmReplace(const std::filesystem::path&) override { return false; }
};

// The shell over a store with the real file services, its registry and roots in a temporary folder.
struct ShellRig {
    // The order of these members matters: they are built from top to bottom, each from earlier
    // ones, and destroyed in reverse. The folder therefore exists before the services get their
    // paths and outlives everything that uses them.
    test::TempDir dir;
    ProjectStore store{services(dir)};
    ProjectImporter importer{store, MetadataRefresh(nullptr, nullptr)};
    ProjectStoreShell shell{store, importer};

    // Static because it runs while the rig's members are still being initialised; it gets the
    // folder as an argument instead of reaching into a half-built object.
    static ProjectStoreServices services(const test::TempDir& dir) {
        ProjectStoreServices s;
        s.io = std::make_shared<ProjectFileIO>();
        s.registry = std::make_shared<ProjectRegistry>(dir / "registry.json");
        s.backups = std::make_shared<BackupService>();
        s.approvedMediaRoots = std::make_shared<ApprovedMediaRootsStore>(dir / "roots.json");
        return s;
    }
};
}  // namespace

TEST(ProjectStoreShell, CreatesWritesAndListsANewProject) {
    ShellRig rig;
    const test::TempDir& dir = rig.dir;
    ProjectStore& store = rig.store;
    ProjectStoreShell& shell = rig.shell;

    NewProjectForm form;
    form.projectName = "Summer Shoot";
    form.includeShootDate = true;
    // Noon UTC stays on 1 June for any offset of less than twelve hours either way, so the date
    // expected in the file does not hinge on the machine's time zone.
    form.shootDate = QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());
    OnePanel panel;
    // The answer names the project's folder. The file is created inside it under the same name,
    // with the extension added.
    panel.answer = dir / "Summer Shoot";
    ASSERT_TRUE(test::await(project_creation::createProject(form, panel, shell, [](bool) {})));

    const auto file = dir / "Summer Shoot" / "Summer Shoot.qvdorvik";
    ASSERT_TRUE(std::filesystem::exists(file));
    const std::string json = test::readFile(file);
    EXPECT_NE(json.find("\"shootDate\": \"2025-06-01\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"schemaVersion\": 10"), std::string::npos);
    // The bare key is searched for, so a new file must leave it out altogether; writing it as
    // false would fail too.
    EXPECT_EQ(json.find("logFormatBackfillCompleted"), std::string::npos);
    ASSERT_NE(shell.project(), nullptr);
    EXPECT_EQ(store.statusMessage(), QString("Created project Summer Shoot"));
    EXPECT_TRUE(store.pendingImportOnLoad());
    // One instant: the record's creation and the store's last save.
    EXPECT_EQ(store.lastSavedAt(), shell.project()->createdAt);
    // These are exact comparisons, so creation, update and save must share one clock reading; two
    // readings a millisecond apart would fail.
    EXPECT_EQ(shell.project()->updatedAt, shell.project()->createdAt);
    const auto rows = test::await(shell.recentProjects());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].filePath.toStdString(), file.string());

    // A second creation at the same place is refused while the file holds clips? An empty project is
    // overwritten; a folder that cannot be made is reported.
    test::await(shell.close());
    // An ordinary file takes the place where the project folder should go, so the directory cannot
    // be made.
    test::writeFile(dir / "blocker", "x");
    panel.answer = dir / "blocker";
    EXPECT_FALSE(test::await(project_creation::createProject(form, panel, shell, [](bool) {})));
    ASSERT_TRUE(shell.lastErrorText().has_value());
    EXPECT_TRUE(shell.lastErrorText()->startsWith("Create failed: "));
    // The first project was closed beforehand, so a failed creation must leave none open, and the
    // pending import flag that the first creation had set must be off again.
    EXPECT_EQ(shell.project(), nullptr);
    EXPECT_FALSE(store.pendingImportOnLoad());
}

// A FAT32 card keeps no file modes, which once failed every write there: a new project is created on it.
TEST(DrivesOnFuse, ANewProjectIsCreatedOnAFat32Card) {
    // The drive comes before the rig, so it is still there when the store is torn down.
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, test::FuseDrive::Format::fat32);
    ShellRig rig;
    ProjectStoreShell& shell = rig.shell;

    NewProjectForm form;
    form.projectName = "Card Shoot";
    OnePanel panel;
    panel.answer = *drive / "Card Shoot";
    ASSERT_TRUE(test::await(project_creation::createProject(form, panel, shell, [](bool) {})))
        << shell.lastErrorText().value_or("").toStdString();
    const auto file = *drive / "Card Shoot" / "Card Shoot.qvdorvik";
    // Loaded back from the card, which shows that a complete, readable file was written and not
    // just a project held in memory.
    EXPECT_EQ(ProjectFile::load(file).name, "Card Shoot");
    test::await(shell.close());
}
