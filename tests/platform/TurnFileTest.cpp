// Taking turns where the file system refuses advisory locks (NFS without its lock service, some FUSE and SMB mounts):
// a turn file created exclusively, taken over when its holder left it behind; and the lock file's in-place writes on
// a drive that refuses to change a file's size.
#include "platform/base/DriveCalls.h"
#include "platform/base/LockFile.h"
#include "platform/base/RunningProcess.h"
#include "platform/base/TurnFile.h"
#include "support/HiddenProcesses.h"
#include "support/TempFiles.h"
#include "support/TurnRecords.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace dorvik;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using test::endedProcessHere;
using test::turnRecord;

RunningProcess ofAnotherMachine() {
    RunningProcess there = RunningProcess::self();
    there.machine = "another machine's id";
    return there;
}

void setModified(const fs::path& file, std::time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

template <class F>
std::chrono::milliseconds timed(F take) {
    const auto start = std::chrono::steady_clock::now();
    take();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace

// Many takers at once, each reading, waiting and writing back a count: with one holder at a time none is lost.
TEST(TurnFile, OneHolderAtATime) {
    test::TempDir dir;
    const fs::path turn = dir / ".Trip.qvdorvik.turn";
    int count = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> takers;
    for (int t = 0; t < 4; ++t)
        takers.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                const TurnFile held = TurnFile::take(turn);
                if (inside.fetch_add(1) != 0) overlapped = true;
                const int seen = count;
                std::this_thread::sleep_for(100us);
                count = seen + 1;
                inside.fetch_sub(1);
            }
        });
    for (std::thread& taker : takers) taker.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(count, 100);
    EXPECT_FALSE(fs::exists(turn)) << "the last holder removed it";
}

// A turn left behind: by a process of this machine that has ended (or an earlier boot of it), taken over at once; by
// another machine, or without a readable record, once it has stood unchanged longer than a holder keeps one. The
// file's time is the file server's: a waiter whose clock runs minutes ahead of it, which finds the file minutes old,
// still waits.
TEST(TurnFile, ATurnLeftBehindIsTakenOver) {
    RunningProcess earlierBoot = RunningProcess::self();
    earlierBoot.boot = "an earlier boot";
    struct Case {
        const char* what;
        std::string record;
        bool old;
        bool atOnce;
    };
    const std::vector<Case> cases{
        {"an ended process of this machine", turnRecord(endedProcessHere()), false, true},
        {"an earlier boot of this machine", turnRecord(earlierBoot), false, true},
        {"another machine, just now", turnRecord(ofAnotherMachine()), false, false},
        {"a record cut short", "pid=12", false, false},
        {"another machine, by a waiter's clock running minutes ahead", turnRecord(ofAnotherMachine()), true, false},
    };
    const TurnFile::Limits limits{.outlived = 300ms};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path turn = dir / ".Trip.qvdorvik.turn";
        test::writeFile(turn, c.record);
        if (c.old) setModified(turn, std::time(nullptr) - 4 * 60);
        const std::chrono::milliseconds waited = timed([&] {
            const TurnFile taken = TurnFile::take(turn, limits);
            EXPECT_NE(test::readFile(turn), c.record);
        });
        if (c.atOnce)
            EXPECT_LT(waited, 300ms);
        else
            EXPECT_GE(waited, 300ms);
        EXPECT_FALSE(fs::exists(turn));
        EXPECT_FALSE(fs::exists(turn.string() + ".break"));
    }
}

// A wait that lasts is told once, with whom it is for, and its end once; a short one is never told. A holder of another
// machine names its host and account, and that its end cannot be seen from here.
TEST(TurnFile, AWaitThatLastsIsToldWithItsHolder) {
    struct Case {
        const char* what;
        std::string record;
        std::optional<TurnWait> told;
    };
    std::string named = turnRecord(ofAnotherMachine());
    named.insert(named.find("token="), "host=edit-bay-3\nuser=ana\n");
    const std::vector<Case> cases{
        {"another machine's holder", named, TurnWait{"edit-bay-3", "ana", true, 400ms}},
        {"an earlier version's record, without host", turnRecord(ofAnotherMachine()), TurnWait{"", "", true, 400ms}},
        {"a record cut short", "pid=12", TurnWait{"", "", true, 400ms}},
        {"an ended holder of this machine, taken over at once", turnRecord(endedProcessHere()), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path turn = dir / ".Trip.qvdorvik.turn";
        test::writeFile(turn, c.record);
        std::vector<std::optional<TurnWait>> told;
        TurnFile::Limits limits{.outlived = 400ms};
        limits.noticeAfter = 100ms;
        limits.onWait = [&](const std::optional<TurnWait>& wait) { told.push_back(wait); };
        {
            const TurnFile taken = TurnFile::take(turn, limits);
            // Its own record names it so for whoever waits for it.
            const std::string mine = test::readFile(turn);
            EXPECT_NE(
                mine.find("\nhost=" + RunningProcess::hostName() + "\nuser=" + RunningProcess::userName() + "\ntoken="),
                std::string::npos)
                << mine;
        }
        if (c.told)
            EXPECT_EQ(told, (std::vector<std::optional<TurnWait>>{c.told, std::nullopt}));
        else
            EXPECT_TRUE(told.empty());
    }
}

// A live holder of this machine is waited for however long it holds the turn, as a lock is.
TEST(TurnFile, ALiveHolderOfThisMachineIsWaitedFor) {
    test::TempDir dir;
    const fs::path turn = dir / ".Trip.qvdorvik.turn";
    std::atomic<bool> released{false};
    std::optional<TurnFile> held(TurnFile::take(turn));
    std::thread holder([&] {
        std::this_thread::sleep_for(400ms);
        released = true;
        held.reset();
    });
    {
        const TurnFile next = TurnFile::take(turn, TurnFile::Limits{.outlived = 50ms});
        EXPECT_TRUE(released);
    }
    holder.join();
}

// Ending a turn that another waiter took over (its holder outlived the limit) leaves the new holder's file.
TEST(TurnFile, EndingLeavesAnotherHoldersFile) {
    test::TempDir dir;
    const fs::path turn = dir / ".Trip.qvdorvik.turn";
    std::optional<TurnFile> first(TurnFile::take(turn));
    fs::remove(turn);
    test::writeFile(turn, turnRecord(ofAnotherMachine()));
    first.reset();
    EXPECT_EQ(test::readFile(turn), turnRecord(ofAnotherMachine()));
}

// A live holder of this machine whose process another user cannot see (/proc mounted with hidepid) may still run: it
// is not taken for ended, and its turn is taken over only once it has stood longer than a holder keeps one.
TEST(TurnFile, AHolderHiddenFromAnotherUserIsNotTakenForEnded) {
    test::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path turn = dir / ".Trip.qvdorvik.turn";
    const TurnFile held = TurnFile::take(turn);
    const RunningProcess holder = RunningProcess::self();
    const pid_t child = ::fork();
    if (child == 0) {
        if (!test::becomeUserFromWhomProcHidesOthers() || RunningProcess::startOf(holder.pid))
            ::_exit(test::kCannotHideProcesses);
        if (holder.endedHere()) ::_exit(1);
        const std::chrono::milliseconds waited = timed([&] { const TurnFile taken = TurnFile::take(turn, {300ms}); });
        ::_exit(waited >= 300ms ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == test::kCannotHideProcesses)
        GTEST_SKIP() << "no /proc that hides another user's processes can be mounted here";
    EXPECT_NE(WEXITSTATUS(status), 1) << "a hidden live holder was taken for ended";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "its turn was taken over at once";
}

// A turn that another account left behind in a folder where only a file's owner may remove it (the sticky bit of a
// shared folder): it cannot be taken over, and taking the turn fails rather than waits for ever.
TEST(TurnFile, ALeftTurnThisAccountMayNotRemoveFails) {
    test::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
    const fs::path turn = dir / ".Trip.qvdorvik.turn";
    test::writeFile(turn, turnRecord(endedProcessHere()));
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(30);  // a taker that never gives up ends here
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(test::kCannotHideProcesses);
        try {
            const TurnFile taken = TurnFile::take(turn);
        } catch (const FileError&) {
            ::_exit(0);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the taker never gave up";
    if (WEXITSTATUS(status) == test::kCannotHideProcesses) GTEST_SKIP() << "no other account can be played here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a turn it could not remove was taken";
    EXPECT_TRUE(fs::exists(turn));
    EXPECT_FALSE(fs::exists(turn.string() + ".break"));
}

TEST(TurnFile, AFolderThatRefusesTheFileFails) {
    test::TempDir dir;
    EXPECT_THROW(TurnFile::take(dir / "no such folder" / ".Trip.qvdorvik.turn"), FileError);
    fs::create_directory(dir / ".Trip.qvdorvik.turn");
    EXPECT_THROW(TurnFile::take(dir / ".Trip.qvdorvik.turn"), FileError);
}

// FAT32 under its FUSE driver refuses every change of a file's size, even to the size it has: a write that grows the
// file or keeps its size needs none, and a shorter one leaves newlines after the content.
TEST(LockFile, WritesInPlaceWhereTheDriveRefusesToChangeTheSize) {
    const DriveCalls::ScopedRefusals refused({.truncate = EPERM});
    test::TempDir dir;
    LockFile lock = LockFile::exclusive(dir / ".Trip.qvdorvik.lock", 0);
    lock.write("two records\n");
    lock.write("two records\n");
    EXPECT_EQ(lock.read(100), "two records\n");
    lock.write("one\n");
    EXPECT_EQ(lock.read(100), "one\n" + std::string(8, '\n'));
    lock.write({});
    EXPECT_EQ(lock.read(100), std::string(12, '\n'));
    const DriveCalls::ScopedRefusals failing({.truncate = EIO});
    EXPECT_THROW(lock.write("x"), FileError);
}
