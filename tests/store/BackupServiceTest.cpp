/*
 * Checks that a project is copied to a time-stamped file beside its own, and that older copies are
 * then deleted until three remain. The service takes its clock as a function, fixed here to kTime,
 * so the new backup's name is known beforehand. The name decides whose backup a file is, while the
 * modification time decides how old it is. The pruning tests therefore lay out files with chosen
 * names and ages, await writeBackup and compare what is left in the folder. A failed write must
 * delete nothing.
 */
#include "store/BackupService.h"

#include "model/Project.h"
#include "platform/base/Text.h"
#include "support/Await.h"
#include "support/Fixtures.h"
#include "support/LongNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace dorvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 2025-03-14T09:26:53.589Z
const Date kTime = Date(std::chrono::sys_days(std::chrono::year(2025) / 3 / 14).time_since_epoch() + 9h + 26min +
                        53s + 589ms);

// The project's name stays "Interview" whatever the file is called, so tests with another file
// name also show that a backup is named after the file's stem.
Project projectAt(const fs::path& file) {
    Project p;
    p.id = "ID";
    p.name = "Interview";
    p.filePath = file.string();
    p.schemaVersion = 7;  // as held in memory: nothing is restamped
    return p;
}

// Looks at one level only: a subfolder appears under its own name, but its content does not, so
// files inside it need a check of their own.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// Sets a file's age through its modification time, creating the file first if need be; an existing
// one keeps its content. Ages count back from the real clock, not from kTime, so a backup written
// during the test is newer than a file aged by a minute or more.
void touch(const fs::path& file, int minutesAgo) {
    if (!fs::exists(file)) test::writeFile(file, "old");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

TEST(BackupServiceTest, NamesCarryTheUtcTimeWithoutColons) {
    EXPECT_EQ(BackupService::backupFileName("Interview", kTime), "Interview.2025-03-14T09-26-53.589Z.qvdorvik.bak");
    // A dot inside the stem is kept, so the stem cannot be found by cutting a backup's name at the
    // first dot.
    EXPECT_EQ(BackupService::backupFileName("Shoot.day2", kTime), "Shoot.day2.2025-03-14T09-26-53.589Z.qvdorvik.bak");
}

TEST(BackupServiceTest, WritesTheProjectAsHeldBesideItsFile) {
    test::TempDir dir;
    BackupService service([] { return kTime; });
    const Project project = projectAt(dir / "Interview.qvdorvik");
    const fs::path backup = test::await(service.writeBackup(project));
    EXPECT_EQ(backup, dir / "Interview.2025-03-14T09-26-53.589Z.qvdorvik.bak");
    EXPECT_EQ(test::readFile(backup), encodeProjectJson(project));

    // No extension: the whole name is the stem. Same millisecond: the second replaces the first.
    const fs::path bare = test::await(service.writeBackup(projectAt(dir / "Interview")));
    EXPECT_EQ(bare, backup);
    EXPECT_EQ(names(dir.path()).size(), 1u);
}

TEST(BackupServiceTest, WriteFailureNamesTheBackupAndDeletesNothing) {
    test::TempDir dir;
    touch(dir / "Interview.2025-01-01T00-00-00.000Z.qvdorvik.bak", 10);
    // A folder where the backup would go cannot be replaced by a file.
    fs::create_directories(dir / "Interview.2025-03-14T09-26-53.589Z.qvdorvik.bak" / "x");
    BackupService service([] { return kTime; });
    // The error surfaces when the task is awaited, so the await has to stand inside the try.
    // FAIL() catches a write that wrongly succeeds, which would otherwise skip the checks in the
    // catch block unnoticed.
    try {
        test::await(service.writeBackup(projectAt(dir / "Interview.qvdorvik")));
        FAIL() << "no error";
    } catch (const BackupService::BackupError& e) {
        const std::string location = (dir / "Interview.2025-03-14T09-26-53.589Z.qvdorvik.bak").string();
        EXPECT_EQ(e.location(), location);
        // rfind with position 0 is a starts-with test. The reason that follows the colon is left
        // open.
        EXPECT_EQ(std::string(e.what()).rfind("Backup write failed at " + location + ": ", 0), 0u) << e.what();
    }
    EXPECT_TRUE(fs::exists(dir / "Interview.2025-01-01T00-00-00.000Z.qvdorvik.bak"));
}

TEST(BackupServiceTest, PruningKeepsTheThreeNewestOfThisProjectOnly) {
    test::TempDir dir;
    // Five backups of Interview by modification date; the names' own times are deliberately misleading.
    touch(dir / "Interview.2025-01-05T00-00-00.000Z.qvdorvik.bak", 50);  // oldest by date, latest by name
    touch(dir / "Interview.2025-01-01T00-00-00.000Z.qvdorvik.bak", 1);   // touched: counts as new
    touch(dir / "Interview.2025-01-02T00-00-00.000Z.quivane.bak", 2);    // older suffix shares the places
    touch(dir / "Interview.2025-01-03T00-00-00.000Z.qvdorvik.bak", 40);
    // Never counted or deleted: another project's backups, other names, hidden files, subfolders.
    const std::vector<std::string> others{"Interview.qvdorvik",
                                          "Interview.qvdorvik.bak.tmp.abc",
                                          "Interview.notes.qvdorvik.bak",
                                          "Interview.day2.2025-01-01T00-00-00.000Z.qvdorvik.bak",
                                          "Interview2.2025-01-01T00-00-00.000Z.qvdorvik.bak",
                                          "interview.2025-01-01T00-00-00.000Z.qvdorvik.bak",
                                          ".Interview.2025-01-01T00-00-00.000Z.qvdorvik.bak",
                                          "old/Interview.2025-01-01T00-00-00.000Z.qvdorvik.bak"};
    // At 100 minutes these are older than the real backups, so a match that is too loose would
    // pick them first for deletion.
    for (const auto& name : others) touch(dir / name, 100);

    BackupService service([] { return kTime; });
    // The new file makes five backups, aged 0, 1, 2, 40 and 50 minutes; the three youngest stay
    // and the last two go. Going by the times in the names would instead keep 01-05 and 01-03
    // beside the new one.
    test::await(service.writeBackup(projectAt(dir / "Interview.qvdorvik")));
    const auto left = names(dir.path());
    EXPECT_TRUE(left.count("Interview.2025-03-14T09-26-53.589Z.qvdorvik.bak"));
    EXPECT_TRUE(left.count("Interview.2025-01-01T00-00-00.000Z.qvdorvik.bak"));
    EXPECT_TRUE(left.count("Interview.2025-01-02T00-00-00.000Z.quivane.bak"));
    EXPECT_FALSE(left.count("Interview.2025-01-03T00-00-00.000Z.qvdorvik.bak"));
    EXPECT_FALSE(left.count("Interview.2025-01-05T00-00-00.000Z.qvdorvik.bak"));
    for (const auto& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST(BackupServiceTest, ProjectsSharingAFolderKeepTheirOwnBackups) {
    test::TempDir dir;
    // Both sets begin with "Shoot.", so a prefix test alone would lump them together. Shoot's own
    // backups are 11, 12 and 13 minutes old and the new one makes four, so the one of 13 minutes
    // goes. The six files left are three of Shoot.day2 and three of Shoot.
    for (int i = 1; i <= 3; ++i) touch(dir / ("Shoot.day2.2025-01-0" + std::to_string(i) + "T00-00-00.000Z.qvdorvik.bak"), i);
    for (int i = 1; i <= 3; ++i) touch(dir / ("Shoot.2025-01-0" + std::to_string(i) + "T00-00-00.000Z.qvdorvik.bak"), 10 + i);
    BackupService service([] { return kTime; });
    test::await(service.writeBackup(projectAt(dir / "Shoot.qvdorvik")));
    const auto left = names(dir.path());
    EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& n) { return n.rfind("Shoot.day2.", 0) == 0; }), 3);
    EXPECT_FALSE(left.count("Shoot.2025-01-03T00-00-00.000Z.qvdorvik.bak"));  // Shoot's own oldest went
    EXPECT_EQ(left.size(), 6u);
}

TEST(BackupServiceTest, BackupNamesAreRecognisedStrictly) {
    EXPECT_TRUE(BackupService::isBackupOf("A.2025-03-14T09-26-53.589Z.qvdorvik.bak", "A"));
    // The fraction of a second may be absent, and the older suffix counts as well. The names
    // refused below break one rule each: colons in the time, a point with no digits after it, a
    // suffix in capitals, and no time at all.
    EXPECT_TRUE(BackupService::isBackupOf("A.2025-03-14T09-26-53Z.quivane.bak", "A"));
    EXPECT_FALSE(BackupService::isBackupOf("A.2025-03-14T09:26:53.589Z.qvdorvik.bak", "A"));
    EXPECT_FALSE(BackupService::isBackupOf("A.2025-03-14T09-26-53.Z.qvdorvik.bak", "A"));
    EXPECT_FALSE(BackupService::isBackupOf("A.2025-03-14T09-26-53.589Z.qvdorvik.BAK", "A"));
    EXPECT_FALSE(BackupService::isBackupOf("A..qvdorvik.bak", "A"));
}

// A project file name of 255 bytes: its backups take shortened names that fit, and pruning tells them by the tag of the
// whole stem from those of another long project whose stem starts alike.
TEST(BackupServiceTest, BackupsOfALongNameFitAndArePrunedApartFromALookAlike) {
    test::TempDir dir;
    // The character takes three bytes: 82 × 3 = 246, and 9 more for ".qvdorvik" make 255. A backup
    // adds 38 bytes of time and suffix instead, which would give 284, more than the 255 checked
    // below.
    const std::string stem = test::repeated(test::kCjkCharacter, 82);  // "<stem>.qvdorvik" is 255 bytes
    const std::string lookAlike = test::repeated(test::kCjkCharacter, 81) + "文";
    // The look-alike's backups are 100, 200 and 300 minutes old, the project's own 10, 20 and 30.
    // If pruning took them for one set, the look-alike's would be deleted first.
    for (int i = 1; i <= 3; ++i) {
        touch(dir / BackupService::backupFileName(stem, kTime - std::chrono::hours(i)), 10 * i);
        touch(dir / BackupService::backupFileName(lookAlike, kTime - std::chrono::hours(i)), 100 * i);
    }
    BackupService service([] { return kTime; });
    const Project project = projectAt(dir / (stem + ".qvdorvik"));
    const fs::path backup = test::await(service.writeBackup(project));
    const std::string name = backup.filename().string();
    EXPECT_LE(name.size(), 255u);
    EXPECT_TRUE(text::isValidUtf8(name)) << name;
    EXPECT_TRUE(name.ends_with(".2025-03-14T09-26-53.589Z.qvdorvik.bak")) << name;
    // The two stems share their first 243 bytes, and here the two names agree over 200. The
    // readable part therefore cannot tell the projects apart, and the difference has to come from
    // the tag after it.
    EXPECT_EQ(name.substr(0, 200), BackupService::backupFileName(lookAlike, kTime).substr(0, 200));
    EXPECT_EQ(test::readFile(backup), encodeProjectJson(project));

    const auto left = names(dir.path());
    // Three of the look-alike's, untouched, and three of the project's own: the new one and those
    // aged 10 and 20 minutes.
    EXPECT_EQ(left.size(), 6u);
    EXPECT_TRUE(left.count(name));
    EXPECT_FALSE(left.count(BackupService::backupFileName(stem, kTime - std::chrono::hours(3))));  // its oldest went
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(left.count(BackupService::backupFileName(lookAlike, kTime - std::chrono::hours(i))));
}

// Classic names wherever they fit, shortened ones where they do not, each recognised as a backup of its own stem
// only.
TEST(BackupServiceTest, BackupNamesOfLongStemsFitAndAreRecognisedStrictly) {
    const std::string suffix = ".2025-03-14T09-26-53.589Z.qvdorvik.bak";
    // The suffix takes 38 bytes, which leaves 217 for the stem.
    const std::size_t room = 255 - suffix.size();
    struct Case {
        const char* what;
        std::string stem;
        bool classic;
    };
    // 216 + 38 = 254 and 217 + 38 = 255 still fit, while 218 + 38 = 256 is the first length that
    // must be shortened. The last two stems have 246 bytes, 1 + 81 × 3 + 2 and 1 + 61 × 4 + 1.
    // Their leading letter shifts the wide characters by a byte, so a careless cut can fall inside
    // one and fail the UTF-8 check. They end in plain letters, so dropping one byte in the checks
    // below removes a whole character.
    const std::vector<Case> cases{
        {"a backup name of 254 bytes", std::string(room - 1, 'a'), true},
        {"a backup name of exactly 255 bytes", std::string(room, 'a'), true},
        {"a backup name of 256 bytes", std::string(room + 1, 'a'), false},
        {"a project file name of 255 bytes of CJK", "a" + test::repeated(test::kCjkCharacter, 81) + "bc", false},
        {"a project file name of 255 bytes of four-byte characters", "a" + test::repeated(test::kFourByteCharacter, 61) + "b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = BackupService::backupFileName(c.stem, kTime);
        // Classic means exactly stem plus suffix. The comparison runs both ways, so shortening a
        // name that would have fitted is a failure too.
        EXPECT_EQ(name == c.stem + suffix, c.classic) << name;
        EXPECT_LE(name.size(), 255u);
        EXPECT_TRUE(text::isValidUtf8(name)) << name;
        EXPECT_TRUE(BackupService::isBackupOf(name, c.stem));
        // Another stem that starts alike, the same stem one character shorter, a cut name with its tag but no time.
        EXPECT_FALSE(BackupService::isBackupOf(name, c.stem.substr(0, c.stem.size() - 1) + "文"));
        EXPECT_FALSE(BackupService::isBackupOf(name, c.stem.substr(0, c.stem.size() - 1)));
        EXPECT_FALSE(BackupService::isBackupOf(name.substr(0, name.size() - suffix.size()) + ".qvdorvik.bak", c.stem));
    }
}

}  // namespace
}  // namespace dorvik
