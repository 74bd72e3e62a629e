// Writing to the drives editors use: FAT and exFAT cards and drives, and shares and FUSE mounts, which refuse the
// no-replace rename, hard links, permission changes and some characters in names, fill up, cap a file's size or go
// away mid-run; and the folder a run writes into, opened once.
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/DriveCalls.h"
#include "platform/base/DriveLimits.h"
#include "platform/base/DriveNames.h"
#include "platform/base/FileDescriptor.h"
#include "platform/base/NameClaim.h"
#include "platform/base/NoReplaceRename.h"
#include "platform/base/OpenFolder.h"
#include "support/DriveKinds.h"
#include "support/FuseDrive.h"
#include "support/TempFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

using Names = std::vector<std::string>;

// The reason of the FileError `write` throws; empty when it throws none.
template <class F>
std::string refusalOf(F write) {
    try {
        write();
    } catch (const FileError& e) {
        return e.reason();
    }
    return {};
}

fs::path secondName(const fs::path& taken) {
    return taken.parent_path() / (taken.stem().string() + " (2)" + taken.extension().string());
}

}  // namespace

TEST(DriveCalls, RenamesWithoutReplacingOnEveryDriveThatRenames) {
    for (const test::DriveKind& kind : test::kDriveKinds) {
        SCOPED_TRACE(kind.what);
        test::TempDir dir;
        const DriveCalls::ScopedRefusals refusals(kind.refusals);
        test::writeFile(dir / "a", "new");
        test::writeFile(dir / "taken", "the user's");

        EXPECT_FALSE(renameWithoutReplacing(dir / "a", dir / "b"));
        EXPECT_EQ(test::readFile(dir / "b"), "new");
        EXPECT_EQ(renameWithoutReplacing(dir / "b", dir / "taken"), std::errc::file_exists);
        EXPECT_EQ(test::readFile(dir / "taken"), "the user's");

        const FileDescriptor folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        EXPECT_FALSE(renameWithoutReplacing(folder.get(), "b", "c"));
        EXPECT_EQ(renameWithoutReplacing(folder.get(), "c", "taken"), std::errc::file_exists);
        // A source that has gone leaves nothing under the name it was to take.
        EXPECT_EQ(renameWithoutReplacing(dir / "gone", dir / "d"), std::errc::no_such_file_or_directory);
        EXPECT_EQ(entries(dir.path()), (Names{"c", "taken"}));
    }
}

TEST(DriveCalls, ACommitThatMustNotReplaceTakesTheNextFreeNameOnEveryDrive) {
    for (const test::DriveKind& kind : test::kDriveKinds) {
        SCOPED_TRACE(kind.what);
        test::TempDir dir;
        const DriveCalls::ScopedRefusals refusals(kind.refusals);
        test::writeFile(dir / "clip.mp4", "the user's");
        AtomicFileWriter writer(dir / "clip.mp4");
        writer.write("ours");
        writer.commitWithoutReplacing(&secondName);
        EXPECT_EQ(writer.target(), dir / "clip (2).mp4");
        EXPECT_EQ(test::readFile(dir / "clip (2).mp4"), "ours");
        EXPECT_EQ(test::readFile(dir / "clip.mp4"), "the user's");
        EXPECT_EQ(entries(dir.path()), (Names{"clip (2).mp4", "clip.mp4"}));
    }
}

// A drive without POSIX modes refuses the change of mode in one of three ways; the file lands without the mode.
// Any other failure of the change still fails the write and leaves nothing.
TEST(DriveCalls, AWriteLandsWhereTheDriveKeepsNoModes) {
    for (const int refusal : {ENOSYS, EPERM, ENOTSUP}) {
        SCOPED_TRACE(refusal);
        test::TempDir dir;
        const DriveCalls::ScopedRefusals refusals({.changeMode = refusal});
        AtomicFileWriter::writeFile(dir / "project.qvdorvik", "{}");
        EXPECT_EQ(test::readFile(dir / "project.qvdorvik"), "{}");
    }
    test::TempDir dir;
    const DriveCalls::ScopedRefusals refusals({.changeMode = EIO});
    EXPECT_THROW(AtomicFileWriter::writeFile(dir / "project.qvdorvik", "{}"), FileError);
    EXPECT_TRUE(entries(dir.path()).empty());
}

// Every stat made here is counted on the thread that makes it, those of an open file too: a window's thread, which
// must make none, is caught asking whichever way it asks.
TEST(DriveCalls, EveryStatIsCountedOnTheThreadThatMakesIt) {
    test::TempDir dir;
    const fs::path file = dir / "a";
    test::writeFile(file, "x");
    const FileDescriptor fd = FileDescriptor::openRegularForReading(file);
    struct stat facts {};
    const std::vector<std::pair<const char*, std::function<int()>>> stats{
        {"of a path", [&] { return DriveCalls::examine(file.c_str(), &facts); }},
        {"of an open file", [&] { return DriveCalls::examineOpen(fd.get(), &facts); }},
        {"of an open file, asked of the file system itself",
         [&] { return DriveCalls::examineOpenAfresh(fd.get(), &facts); }},
    };
    for (const auto& [what, ask] : stats) {
        SCOPED_TRACE(what);
        const DriveCalls::ThreadCount counting;
        EXPECT_EQ(ask(), 0);
        EXPECT_EQ(counting.calls(), 1);
    }
}

TEST(NameClaim, HoldsANameAndRemovesOnlyTheEmptyFileItMade) {
    test::TempDir dir;
    const auto path = [&](const char* name) { return (dir / name).string(); };
    {
        const NameClaim claim(AT_FDCWD, path("dropped"));
        EXPECT_FALSE(claim.error());
        EXPECT_TRUE(fs::exists(dir / "dropped"));
    }
    test::writeFile(dir / "taken", "the user's");
    EXPECT_EQ(NameClaim(AT_FDCWD, path("taken")).error(), std::errc::file_exists);
    // A link is never followed, not even to a name that is free.
    fs::create_symlink(dir / "nowhere", dir / "link");
    EXPECT_EQ(NameClaim(AT_FDCWD, path("link")).error(), std::errc::file_exists);
    {
        const NameClaim claim(AT_FDCWD, path("written"));
        test::writeFile(dir / "written", "written into since");
    }
    test::writeFile(dir / "source", "ours");
    {
        NameClaim claim(AT_FDCWD, path("swapped"));
        test::writeFile(dir / "other", "someone else's");
        fs::rename(dir / "other", dir / "swapped");
        EXPECT_EQ(claim.placeOver(AT_FDCWD, path("source").c_str()), std::errc::file_exists);
    }
    {
        NameClaim claim(AT_FDCWD, path("placed"));
        EXPECT_FALSE(claim.placeOver(AT_FDCWD, path("source").c_str()));
    }
    EXPECT_EQ(test::readFile(dir / "placed"), "ours");
    EXPECT_EQ(test::readFile(dir / "written"), "written into since");
    EXPECT_EQ(test::readFile(dir / "swapped"), "someone else's");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_EQ(entries(dir.path()), (Names{"link", "placed", "swapped", "taken", "written"}));
}

TEST(DriveNames, FindsTheFirstCharacterTheFatFamilyRefuses) {
    const struct {
        const char* name;
        const char* refused;
    } cases[] = {
        {"Take 1? \"quoted\" star*.mp4", "?"}, {"Beach Day_007_Wave.MP4", ""}, {"a\"b", "\""}, {"tab\there", "\t"},
        {"x|y<z", "|"},  {"naïve – été.mov", ""}, {"a:b", ":"}, {"back\\slash", "\\"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(drive_names::fatRefusedCharacter(c.name), c.refused) << c.name;
}

TEST(DriveNames, NamesTheFileSystemsOfTheFatFamily) {
    const struct {
        const char* type;
        const char* family;
    } cases[] = {
        {"vfat", "FAT"},          {"msdos", "FAT"}, {"fuse.fusefat", "FAT"}, {"exfat", "exFAT"}, {"fuse.exfat", "exFAT"},
        {"fuseblk.exfat", "exFAT"}, {"fuseblk", ""},  {"ext4", ""},            {"fuse.sshfs", ""},  {"tmpfs", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(drive_names::fatFamilyName(c.type), c.family) << c.type;
}

TEST(DriveNames, FindsTheDriveAFolderIsOn) {
    test::TempDir dir;
    const auto drive = drive_names::driveOf(dir.path());
    ASSERT_TRUE(drive.has_value());
    EXPECT_EQ(dir.path().native().rfind(drive->mountPoint.native(), 0), 0u) << drive->mountPoint;
    EXPECT_EQ(drive_names::driveOf("/proc/self")->fileSystem, "proc");
    EXPECT_FALSE(drive_names::driveOf(dir / "missing").has_value());
}

// The answers a FAT-family drive gives a name it cannot hold say nothing of the name; elsewhere a failure keeps
// its own words.
TEST(DriveNames, ExplainsARefusalOnlyWhereTheNameCanBeItsCause) {
    test::TempDir dir;
    const std::string mount = drive_names::driveOf(dir.path())->mountPoint.string();
    const auto reason = [&](const fs::path& folder, const char* name, std::errc failure) {
        return drive_names::refusalReason(folder, name, std::make_error_code(failure));
    };
    using E = std::errc;
    for (const E failure : {E::invalid_argument, E::operation_not_permitted, E::no_such_file_or_directory})
        EXPECT_EQ(reason(dir.path(), "Take 1? star*.mp4", failure),
                  "the drive at " + mount + " does not accept the character \u201C?\u201D in file names");
    EXPECT_EQ(reason(dir.path(), "tab\there", E::invalid_argument),
              "the drive at " + mount + " does not accept control characters in file names");
    EXPECT_EQ(reason(dir.path(), "Take 1.mp4", E::invalid_argument), "");
    EXPECT_EQ(reason(dir.path(), "Take 1?.mp4", E::permission_denied), "");
    EXPECT_EQ(reason(dir.path(), "Take 1?.mp4", E::file_exists), "");
    EXPECT_EQ(reason(dir.path(), "Take 1?.mp4", E::no_space_on_device), "");
    EXPECT_EQ(reason(dir / "missing", "Take 1?.mp4", E::no_such_file_or_directory), "");
}

namespace {

// What every drive of the FAT family must take: a project file (FAT keeps no modes), a file placed beside the
// user's own without replacing it, and a name it cannot hold refused before anything is written, in words that
// name the character and the drive.
void writesOn(const test::FuseDrive& drive, const std::string& driveWords) {
    AtomicFileWriter::writeFile(drive / "Shoot.qvdorvik", "{}");
    EXPECT_EQ(test::readFile(drive / "Shoot.qvdorvik"), "{}");

    test::writeFile(drive / "clip.mp4", "the user's");
    AtomicFileWriter writer(drive / "clip.mp4");
    writer.write("ours");
    writer.commitWithoutReplacing(&secondName);
    EXPECT_EQ(test::readFile(drive / "clip (2).mp4"), "ours");
    EXPECT_EQ(test::readFile(drive / "clip.mp4"), "the user's");
    EXPECT_EQ(renameWithoutReplacing(drive / "clip (2).mp4", drive / "clip.mp4"), std::errc::file_exists);

    const std::string refusal = driveWords + " does not accept the character \u201C?\u201D in file names";
    try {
        tryName(drive / "Take 1? star*.mp4");
        ADD_FAILURE() << "the name was taken";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), refusal);
    }
    try {
        AtomicFileWriter refused(drive / "Take 1? star*.mp4");
        ADD_FAILURE() << "the name was taken";
    } catch (const FileError& e) {
        EXPECT_EQ(e.what(), "Failed to write " + (drive / "Take 1? star*.mp4").string() + ": " + refusal);
    }
    tryName(drive / "Take 1.mp4");
    EXPECT_EQ(entries(drive.path()), (Names{"Shoot.qvdorvik", "clip (2).mp4", "clip.mp4"}));
}

}  // namespace

TEST(DrivesOnFuse, AnExFatDriveTakesEveryWriteAndRefusesNamesUpFront) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, test::FuseDrive::Format::exFAT);
    // exfat-fuse mounts as a plain FUSE block device: the table does not say which file system it holds.
    writesOn(*drive, "the drive at " + drive->path().string());
}

TEST(DrivesOnFuse, AFat32CardTakesEveryWriteAndRefusesNamesUpFront) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, test::FuseDrive::Format::fat32);
    writesOn(*drive, "the FAT drive at " + drive->path().string());
}

// A folder renamed and another made in its place while a file is written: the file lands in the folder it was
// begun in, and the new folder under the old name receives nothing.
TEST(OpenFolder, WhatIsWrittenThroughItStaysInItWhateverBecomesOfItsName) {
    test::TempDir dir;
    const OpenFolder folder = OpenFolder::makeFollowingLinks(dir / "out");
    AtomicFileWriter writer(folder, "A.mp4", ".tmp.test.A.mp4");
    writer.write("new");
    fs::rename(dir / "out", dir / "moved");
    fs::create_directory(dir / "out");
    writer.commitWithoutReplacing();

    EXPECT_EQ(test::readFile(dir / "moved" / "A.mp4"), "new");
    EXPECT_EQ(entries(dir / "out"), Names{});
    EXPECT_EQ(writer.target(), dir / "out" / "A.mp4") << "named by the path it was opened by";
    EXPECT_FALSE(folder.reachable()) << "its path names another folder now";
}

// A folder below is made and opened one name at a time and never through a link: a link planted there is refused,
// naming where it leads, and its target receives nothing.
TEST(OpenFolder, AFolderBelowIsNeverALink) {
    test::TempDir dir;
    fs::create_directory(dir / "theirs");
    const OpenFolder folder = OpenFolder::makeFollowingLinks(dir / "package");
    fs::create_directory_symlink(dir / "theirs", dir / "package" / "media");

    EXPECT_EQ(refusalOf([&] { folder.makeBelowNoLinks("media"); }), "it is a link to " + (dir / "theirs").string());
    EXPECT_EQ(entries(dir / "theirs"), Names{});
    const OpenFolder made = folder.makeBelowNoLinks("luts");
    EXPECT_EQ(made.path(), dir / "package" / "luts");
    EXPECT_TRUE(fs::is_directory(dir / "package" / "luts"));
    EXPECT_FALSE(refusalOf([&] { folder.makeBelowNoLinks("../escape"); }).empty());
    EXPECT_FALSE(fs::exists(dir / "escape"));
}

// Its copies share one descriptor, and so one read offset: every listing through it names everything in it.
TEST(OpenFolder, ListsEverythingEachTimeItIsListed) {
    test::TempDir dir;
    const OpenFolder folder = OpenFolder::makeFollowingLinks(dir / "out");
    test::writeFile(dir / "out" / "A.mp4", "a");
    test::writeFile(dir / "out" / ".tmp.B.mp4", "b");
    const std::vector<std::string> all{".tmp.B.mp4", "A.mp4"};
    const OpenFolder copy = folder;
    EXPECT_EQ(folder.names(), all);
    EXPECT_EQ(copy.names(), all);
    EXPECT_EQ(OpenFolder::names(folder.fd()), all);
}

// Once the folder has gone, a write into it fails saying so, and nothing is made again by its path.
TEST(OpenFolder, AWriteIntoAFolderThatHasGoneSaysSo) {
    test::TempDir dir;
    const OpenFolder folder = OpenFolder::makeFollowingLinks(dir / "out");
    fs::remove_all(dir / "out");

    const std::string gone = "the destination folder \u201C" + (dir / "out").string() + "\u201D is no longer reachable";
    EXPECT_FALSE(folder.reachable());
    EXPECT_EQ(folder.whyWriteFailed(-1, std::make_error_code(std::errc::no_such_file_or_directory)), gone);
    EXPECT_EQ(refusalOf([&] { AtomicFileWriter(folder, "A.mp4", ".tmp.test.A.mp4"); }), gone);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// Which failed writes the drive is why of: it is full, or the file reached the largest its file system holds.
TEST(DriveLimits, AFailedWriteSaysWhenTheDriveIsWhy) {
    constexpr std::uint64_t kGiB = std::uint64_t(1) << 30;
    const FileSizeLimit fat{kGiB, "FAT32"};
    struct Case {
        const char* what;
        std::errc code;
        std::uint64_t fileSize;
        std::optional<FileSizeLimit> limit;
        std::string reason;
    };
    const std::string reached =
        "it grew larger than the destination drive holds: its file system (FAT32) holds files of up to 1.07 GB";
    const Case cases[] = {
        {"no room left", std::errc::no_space_on_device, 10, std::nullopt, "the destination drive is full"},
        {"the file system's largest file", std::errc::file_too_large, 10, fat, reached},
        {"too large without a known limit", std::errc::file_too_large, 10, std::nullopt,
         "the file grew larger than the destination drive holds"},
        {"a drive that answers its limit otherwise", std::errc::operation_not_permitted, kGiB - (1 << 20), fat, reached},
        {"a failure the drive is not why of", std::errc::operation_not_permitted, 10, fat, ""},
        {"a failure that names another cause", std::errc::no_such_file_or_directory, kGiB - (1 << 20), fat, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const OpenFolder folder = OpenFolder::openFollowingLinks(dir.path());
        const FileDescriptor file(::open((dir / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_EQ(::ftruncate(file.get(), off_t(c.fileSize)), 0);  // sparse: no room taken
        EXPECT_EQ(drive_limits::driveReason(folder.fd(), file.get(), std::make_error_code(c.code), c.limit), c.reason);
    }
    EXPECT_EQ(drive_limits::tooLargeReason(5'200'000'000, {drive_limits::kFatLargestFile, "FAT32"}),
              "at 5.2 GB it is larger than the destination drive holds: its file system (FAT32) holds files of up to "
              "4.29 GB");
}

// A FAT card holds files below 4 GiB; an exFAT drive and the disks of Linux have no such limit.
TEST(DrivesOnFuse, AFatCardHoldsFilesBelowFourGiB) {
    DORVIK_FUSE_DRIVE_OR_SKIP(fat, test::FuseDrive::Format::fat32);
    DORVIK_FUSE_DRIVE_OR_SKIP(exfat, test::FuseDrive::Format::exFAT);
    test::TempDir disk;
    EXPECT_EQ(OpenFolder::openFollowingLinks(fat->path()).fileSizeLimit(),
              (FileSizeLimit{drive_limits::kFatLargestFile, "FAT32"}));
    fs::create_directory(*fat / "DCIM");
    EXPECT_EQ(OpenFolder::openFollowingLinks(*fat / "DCIM").makeBelowNoLinks("100").fileSizeLimit()->largest,
              drive_limits::kFatLargestFile);
    EXPECT_EQ(OpenFolder::openFollowingLinks(exfat->path()).fileSizeLimit(), std::nullopt);
    EXPECT_EQ(OpenFolder::openFollowingLinks(disk.path()).fileSizeLimit(), std::nullopt);
}
