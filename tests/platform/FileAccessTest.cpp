/*
 * Exercises reading files whole under a byte limit and replacing files through a temporary one,
 * mostly on real files in a temporary folder. A writer fills its temporary file next to the
 * target, and a commit moves it into place; a writer destroyed without a commit removes it and
 * leaves the target as it was. Several tests therefore end by counting the folder's entries, which
 * would reveal a leftover. File identities link both sides: what a read reports can be compared
 * with what a commit produced.
 */
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileAttributeType.h"
#include "platform/base/TemporaryName.h"
#include "platform/base/Text.h"
#include "support/Fixtures.h"
#include "support/LongNames.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace dorvik;
namespace fs = std::filesystem;

namespace {

// Turns the exception of a refused read into a value to compare. If the read succeeds, the
// returned writeFailed is a kind that none of the callers expects, so their own comparison fails
// as well. Exceptions other than FileError pass through to the test.
FileError::Kind readFailure(const fs::path& path, std::uint64_t limit) {
    try {
        CappedFileReader::read(path, limit);
    } catch (const FileError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no failure reading " << path;
    return FileError::Kind::writeFailed;
}

// Counts direct children only, hidden names included, so leftover dot files show up while the
// contents of subfolders do not.
std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

// The limit is inclusive: 1000 bytes pass under 1000 and fail under 999. A limit of 0 is a real
// limit and not "unlimited", so it admits the empty file and refuses the other.
TEST(CappedFileReader, ExactLimitPassesAndOneMoreByteIsRefused) {
    test::TempDir dir;
    test::writeFile(dir / "a", std::string(1000, 'x'));
    EXPECT_EQ(CappedFileReader::read(dir / "a", 1000).size(), 1000u);
    EXPECT_EQ(readFailure(dir / "a", 999), FileError::Kind::tooLarge);
    test::writeFile(dir / "empty", "");
    EXPECT_EQ(CappedFileReader::read(dir / "empty", 0), "");
    EXPECT_EQ(readFailure(dir / "a", 0), FileError::Kind::tooLarge);
}

// The type has to be checked before any blocking open or read, and the size cannot stand in for
// it: a device such as /dev/zero reports no size that would exceed the limit.
TEST(CappedFileReader, RefusesWhatIsNotARegularFileWithoutReadingIt) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(readFailure(dir / "fifo", 100), FileError::Kind::notRegularFile);  // would block forever if opened
    EXPECT_EQ(readFailure("/dev/zero", 100), FileError::Kind::notRegularFile);  // would never end
    EXPECT_EQ(readFailure(dir.path(), 100), FileError::Kind::notRegularFile);
}

TEST(CappedFileReader, MissingFileIsAReadFailureThatSaysNotFound) {
    test::TempDir dir;
    try {
        CappedFileReader::read(dir / "nope.json", 10);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::readFailed);
        EXPECT_TRUE(e.isNotFound());
        // The whole text is compared, with the path unquoted and followed by the system's wording
        // for ENOENT.
        EXPECT_EQ(std::string(e.what()), "Failed to read " + (dir / "nope.json").string() + ": No such file or directory");
    }
}

TEST(CappedFileReader, FollowsSymbolicLinksToRegularFiles) {
    test::TempDir dir;
    test::writeFile(dir / "real", "abc");
    fs::create_symlink(dir / "real", dir / "link");
    EXPECT_EQ(CappedFileReader::read(dir / "link", 3), "abc");
}

TEST(FileIdentity, WhatWasReadAndWhatWasWrittenAreKnownUntilTheFileChanges) {
    test::TempDir dir;
    const fs::path target = dir / "project.json";
    AtomicFileWriter writer(target);
    writer.write("first");
    // There is no identity to report before the commit, when the target does not exist yet.
    EXPECT_FALSE(writer.committedIdentity());
    writer.commit();
    const auto written = writer.committedIdentity();
    ASSERT_TRUE(written);
    EXPECT_EQ(FileIdentity::ofPath(target), written);
    EXPECT_EQ(written->size, 5u);

    std::optional<FileIdentity> read;
    // The third argument is an output: the read stores there the identity of the file it took the
    // content from.
    EXPECT_EQ(CappedFileReader::read(target, 100, read), "first");
    EXPECT_EQ(read, written);

    AtomicFileWriter::writeFile(target, "other");  // same size, new inode
    // Both contents are 5 bytes long, so a comparison by size alone would miss this replacement.
    EXPECT_NE(FileIdentity::ofPath(target), written);
    const auto replaced = FileIdentity::ofPath(target);
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second sets the
    // modification time to 12345 seconds after the epoch. Size and inode stay equal, so the
    // identity has to include the time.
    timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};  // written in place: only the time moves
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
    EXPECT_NE(FileIdentity::ofPath(target), replaced);
    // A missing file gives an empty result, not an exception.
    EXPECT_FALSE(FileIdentity::ofPath(dir / "missing"));
}

TEST(AtomicFileWriter, CreatesAndReplacesKeepingTheTargetsMode) {
    test::TempDir dir;
    const fs::path target = dir / "project.json";
    AtomicFileWriter::writeFile(target, "first");
    EXPECT_EQ(test::readFile(target), "first");
    // Mode 0640 is set by hand between the two writes, so the second one has to carry it over from
    // the old file to its replacement.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    AtomicFileWriter::writeFile(target, "second, longer");
    EXPECT_EQ(test::readFile(target), "second, longer");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(entriesIn(dir.path()), 1u);  // no temporary file left behind
}

// A file is copied in the kernel; a pipe cannot be, and is read through a buffer instead.
TEST(AtomicFileWriter, AppendsFromAFileOrAPipeInChunksUpToTheEnd) {
    test::TempDir dir;
    std::string content(300'000, '\0');
    // The i / 251 term keeps the bytes from simply repeating every 256 positions, so a chunk that
    // is lost, doubled or misplaced changes the content.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / 251);
    test::writeFile(dir / "source", content);
    // Collects the size of each chunk; a return of 0 means the end of the source and ends the
    // loop.
    const auto appendAll = [](AtomicFileWriter& writer, int source) {
        std::vector<std::size_t> chunks;
        while (const std::size_t n = writer.appendFrom(source, 128 * 1024)) chunks.push_back(n);
        return chunks;
    };
    {
        const int source = ::open((dir / "source").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(source, 0);
        AtomicFileWriter writer(dir / "fromFile");
        writer.write("head:");
        // 300,000 bytes in chunks of 131,072 make two full ones and a rest of 300,000 - 262,144 =
        // 37,856. The text written before them must stay in front.
        EXPECT_EQ(appendAll(writer, source), (std::vector<std::size_t>{131'072, 131'072, 37'856}));
        writer.commit();
        ::close(source);
    }
    EXPECT_EQ(test::readFile(dir / "fromFile"), "head:" + content);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The pipe needs its own feeding thread, because it holds less than the whole content by
    // default on Linux and a write to a full pipe blocks until someone reads. Closing the write
    // end is what lets the reader see the end.
    std::thread feeder([&] {
        for (std::size_t at = 0; at < content.size(); at += 10'000)
            (void)!::write(pipeEnds[1], content.data() + at, std::min<std::size_t>(10'000, content.size() - at));
        ::close(pipeEnds[1]);
    });
    {
        AtomicFileWriter writer(dir / "fromPipe");
        // The feeder writes 10,000 bytes at a time, yet the chunks are as large as those from the
        // file: appendFrom has to go on reading until a chunk is full or the source ends.
        EXPECT_EQ(appendAll(writer, pipeEnds[0]), (std::vector<std::size_t>{131'072, 131'072, 37'856}));
        writer.commit();
    }
    feeder.join();
    ::close(pipeEnds[0]);
    EXPECT_EQ(test::readFile(dir / "fromPipe"), content);
    // The source and the two results.
    EXPECT_EQ(entriesIn(dir.path()), 3u);
}

TEST(AtomicFileWriter, FailedRenameLeavesTheOldContentAndNoTemporaryFile) {
    test::TempDir dir;
    const fs::path target = dir / "taken";
    // A directory at the target makes the replacement fail, since a rename cannot put a regular
    // file over a directory.
    fs::create_directory(target);
    test::writeFile(target / "inside", "old");
    try {
        AtomicFileWriter::writeFile(target, "new");
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(e.kind(), FileError::Kind::writeFailed);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the system's reason open.
        EXPECT_EQ(std::string(e.what()).rfind("Failed to write " + target.string() + ": ", 0), 0u) << e.what();
    }
    EXPECT_EQ(test::readFile(target / "inside"), "old");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, MissingFolderFailsAndAbandonedWriteRemovesItsTemporaryFile) {
    test::TempDir dir;
    EXPECT_THROW(AtomicFileWriter::writeFile(dir / "no" / "such" / "file", "x"), FileError);
    test::writeFile(dir / "keep", "old");
    {
        AtomicFileWriter writer(dir / "keep");
        writer.write("half of the new");
        EXPECT_TRUE(fs::exists(writer.temporaryPath()));
        // Sharing the target's folder keeps both names on one file system, which an atomic rename
        // requires.
        EXPECT_EQ(writer.temporaryPath().parent_path(), dir.path());
        // Hidden, and naming its process and machine, so that a later run can tell a killed writer's file from a
        // live one.
        const std::string name = writer.temporaryPath().filename().string();
        EXPECT_TRUE(name.starts_with(".keep.tmp-" + std::to_string(::getpid()) + "-")) << name;
        EXPECT_EQ(temporary_name::writerOf(name), temporary_name::thisWriter()) << name;
    }
    EXPECT_EQ(test::readFile(dir / "keep"), "old");
    // Only "keep" remains, so the failed write above did not create the folder "no" either.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFileWriter, VeryLongTargetNamesStillGetATemporaryFile) {
    test::TempDir dir;
    // With the leading dot and ".tmp-", 250 characters already make 256, one more than the 255
    // bytes Linux file systems commonly allow, so the name has to be shortened.
    const fs::path target = dir / std::string(250, 'n');
    AtomicFileWriter::writeFile(target, "ok");
    EXPECT_EQ(test::readFile(target), "ok");
}

// A long name is cut between two characters, so that the temporary name stays valid UTF-8, which the FAT family
// under FUSE requires of a name, and still tells its writer.
TEST(TemporaryName, ALongTargetNameIsCutBetweenTwoCharacters) {
    // These are only strings and no file is created, so the last may be longer than a file name
    // can be. The "a" in the second shifts the characters behind it by one byte, which moves the
    // places where a cut is allowed.
    const std::vector<std::string> targets{
        test::repeated(test::kCjkCharacter, 82) + ".qvdorvik",
        "a" + test::repeated(test::kFourByteCharacter, 61) + "b.qvdorvik",
        std::string(300, 'n'),
    };
    for (const std::string& target : targets) {
        const std::string name = temporary_name::forReplacing(target);
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_TRUE(text::isValidUtf8(name)) << name;
        // At least 167 bytes of the target must survive the cut. The comparison is by bytes, so it
        // may itself end inside a character.
        EXPECT_TRUE(name.starts_with("." + target.substr(0, 167))) << name;
        EXPECT_EQ(temporary_name::writerOf(name), temporary_name::thisWriter()) << name;
    }
}

TEST(AtomicFileWriter, CommitWithoutReplacingKeepsAnExistingTarget) {
    test::TempDir dir;
    {
        AtomicFileWriter writer(dir / "new");
        writer.write("created");
        writer.commitWithoutReplacing();
    }
    EXPECT_EQ(test::readFile(dir / "new"), "created");
    try {
        AtomicFileWriter writer(dir / "new");
        writer.write("replacement");
        writer.commitWithoutReplacing();
        FAIL();
    } catch (const FileError& e) {
        // The refusal is recognised by its error code, which lets a caller tell a taken name from
        // other write failures.
        EXPECT_EQ(e.code(), std::errc::file_exists);
    }
    EXPECT_EQ(test::readFile(dir / "new"), "created");
    // The refused writer was destroyed while the exception unwound, and its temporary file went
    // with it.
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

// A temporary name chosen by the caller: the file another writer fills through that path is what the commit
// puts in place, and a name that is taken is refused without touching what holds it.
TEST(AtomicFileWriter, NamedTemporaryFileIsFilledThroughItsPathAndNeverTakesATakenName) {
    test::TempDir dir;
    {
        AtomicFileWriter writer(dir / "out.mp4", ".tmp.out.mp4");
        EXPECT_EQ(writer.temporaryPath(), dir / ".tmp.out.mp4");
        // Nothing goes through writer.write here; the commit has to take whatever the path holds
        // by then.
        test::writeFile(writer.temporaryPath(), "filled elsewhere");
        writer.commit();
    }
    EXPECT_EQ(test::readFile(dir / "out.mp4"), "filled elsewhere");
    test::writeFile(dir / ".tmp.busy", "someone else's");
    // The constructor itself throws, so no writer exists whose cleanup could remove the other
    // file.
    EXPECT_THROW(AtomicFileWriter(dir / "other", ".tmp.busy"), FileError);
    EXPECT_EQ(test::readFile(dir / ".tmp.busy"), "someone else's");
    { AtomicFileWriter abandoned(dir / "other", ".tmp.other"); }
    // Just out.mp4 and .tmp.busy: the abandoned writer removed its own file and created no target.
    EXPECT_EQ(entriesIn(dir.path()), 2u);
}

TEST(FileTypeAtPath, ReportsTheItemItselfAndNothingForMissingItems) {
    test::TempDir dir;
    const fs::path file = dir / "a.txt";
    test::writeFile(file, "x");
    fs::create_symlink(file, dir / "link");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(fileTypeAtPath(file), FileAttributeType::regular);
    EXPECT_EQ(fileTypeAtPath(dir / "link"), FileAttributeType::symbolicLink);
    EXPECT_EQ(fileTypeAtPath(dir / "folder"), FileAttributeType::directory);
    EXPECT_EQ(fileTypeAtPath(dir / "missing"), std::nullopt);
    // The link's target does not exist, so following the link would report nothing.
    fs::create_symlink(dir / "missing", dir / "dangling");
    EXPECT_EQ(fileTypeAtPath(dir / "dangling"), FileAttributeType::symbolicLink);
}
