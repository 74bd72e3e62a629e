#include "EndedProcess.h"
#include "StoreFakes.h"
#include "TestProjects.h"
#include "support/Await.h"
#include "support/FuseDrive.h"
#include "support/HiddenProcesses.h"
#include "support/TempFiles.h"

#include "model/ProjectFile.h"
#include "model/ProjectLockFile.h"
#include "platform/base/DriveCalls.h"
#include "platform/base/FileError.h"
#include "platform/base/LockFile.h"
#include "platform/base/RunningProcess.h"
#include "store/ProjectLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <future>
#include <optional>
#include <thread>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace dorvik {
namespace {

using namespace test;

// This machine's running process `pid` as its lock would name it.
ProjectLockHolder runningProcess(std::int64_t pid) {
    ProjectLockHolder h = project_lock::thisProcess();
    h.pid = pid;
    h.startTicks = RunningProcess::startOf(pid).value();
    h.host = "studio-2";
    h.user = "ana";
    return h;
}

void writeLock(const fs::path& project, const std::string& text) { writeFile(project_lock::lockFile(project), text); }

// The records of the project's lock, without the tokens that tell one store from another, the times of joining and the
// places.
std::optional<std::vector<ProjectLockHolder>> recordsOn(const fs::path& project) {
    std::error_code ec;
    if (!fs::exists(project_lock::lockFile(project), ec)) return std::nullopt;
    auto records = project_lock::parseAll(readFile(project_lock::lockFile(project)));
    if (records)
        for (ProjectLockHolder& h : *records) {
            h.token.clear();
            h.opened.reset();
            h.place.reset();
        }
    return records;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<ProjectLockHolder> lockOn(const fs::path& project) {
    const auto records = recordsOn(project);
    if (!records || records->size() != 1) return std::nullopt;
    return records->front();
}

// This process as one of its stores records itself.
ProjectLockHolder store(const std::string& token) {
    ProjectLockHolder h = project_lock::thisProcess();
    h.token = token;
    return h;
}

// A store whose fake file system holds a project in a real folder, where its lock lies; it counts the questions.
struct LockRig : StoreRig {
    TempDir dir;
    fs::path file = dir / "Trip.qvdorvik";
    int asked = 0;
    bool answer = false;
    std::optional<ProjectLockInspection> seen;

    LockRig() {
        io->files[file] = makeProject(2);
        project_lock::setOpenQuestion([this](const fs::path&, const ProjectLockInspection& found) {
            ++asked;
            seen = found;
            return answer;
        });
    }
    ~LockRig() { project_lock::setOpenQuestion({}); }
};

TEST(ProjectLock, TheOpenProjectHoldsItsLockUntilClosedOrReplaced) {
    LockRig r;
    EXPECT_EQ(project_lock::lockFile(r.file), r.dir / ".Trip.qvdorvik.lock");
    await(r.store.open(r.file));
    EXPECT_EQ(lockOn(r.file), project_lock::thisProcess());
    // Opening it again in the same instance asks nothing.
    await(r.store.open(r.file));
    EXPECT_EQ(r.asked, 0);
    EXPECT_EQ(project_lock::inspect(r.file).state, ProjectLockState::ours);

    const fs::path other = r.dir / "Other.qvdorvik";
    r.io->files[other] = makeProject(1, "P2");
    await(r.store.open(other));
    EXPECT_FALSE(lockOn(r.file));
    EXPECT_TRUE(lockOn(other));
    await(r.store.close());
    EXPECT_FALSE(lockOn(other));

    const fs::path created = r.dir / "New.qvdorvik";
    EXPECT_TRUE(await(r.store.createProject(makeProject(0, "P3"), created)));
    EXPECT_EQ(lockOn(created), project_lock::thisProcess());
}

TEST(ProjectLock, AnotherInstancesLockIsNeverReleasedByThisOne) {
    TempDir dir;
    const fs::path file = dir / "Trip.qvdorvik";
    const std::string theirs = project_lock::format(runningProcess(::getppid()));
    writeLock(file, theirs);
    project_lock::leave(file, store("mine"));
    EXPECT_EQ(readFile(project_lock::lockFile(file)), theirs);
}

TEST(ProjectLock, ALockNobodyCanStillHoldIsTakenOverWithoutAQuestion) {
    ProjectLockHolder ended = runningProcess(::getpid());
    ended.pid = endedProcess();
    ProjectLockHolder reused = runningProcess(::getppid());  // the id now belongs to a process started later
    reused.startTicks += 1;
    ProjectLockHolder earlierBoot = runningProcess(::getppid());
    earlierBoot.boot = "an earlier boot";
    const std::string whole = project_lock::format(runningProcess(::getppid()));
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ended process", project_lock::format(ended)},
        {"reused process id", project_lock::format(reused)},
        {"earlier boot", project_lock::format(earlierBoot)},
        {"garbage", "\x01\x02 not a lock"},
        {"cut short", whole.substr(0, whole.find("\nboot="))},
        {"too large for a lock", whole + "note=" + std::string(70000, 'x') + "\n"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        LockRig r;
        writeLock(r.file, text);
        EXPECT_FALSE(project_lock::inspect(r.file).heldElsewhere());
        await(r.store.open(r.file));
        EXPECT_EQ(r.asked, 0);
        ASSERT_TRUE(r.store.project());
        EXPECT_EQ(lockOn(r.file), project_lock::thisProcess());
    }
}

// A /proc that hides the processes of other users (hidepid) tells no start for another user's live instance: it may
// still run, and is asked about.
TEST(ProjectLock, AnotherUsersInstanceThatProcHidesIsStillAskedAbout) {
    const ProjectLockHolder elsewhere = runningProcess(::getppid());
    const pid_t child = ::fork();
    if (child == 0) {
        if (!becomeUserFromWhomProcHidesOthers() || RunningProcess::startOf(elsewhere.pid))
            ::_exit(kCannotHideProcesses);
        ::_exit(project_lock::judge(elsewhere) == ProjectLockState::otherProcess ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kCannotHideProcesses)
        GTEST_SKIP() << "no /proc that hides another user's processes can be mounted here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a live instance hidden by /proc was taken for ended";
}

TEST(ProjectLock, ALiveInstancesProjectOpensOnlyWhenTheUserChooses) {
    ProjectLockHolder elsewhere = runningProcess(::getppid());
    elsewhere.machine = "another machine's id";
    const std::vector<std::pair<ProjectLockHolder, ProjectLockState>> holders{
        {runningProcess(::getppid()), ProjectLockState::otherProcess},
        {elsewhere, ProjectLockState::otherMachine},
    };
    for (const auto& [holder, state] : holders) {
        SCOPED_TRACE(static_cast<int>(state));
        LockRig r;
        const std::string theirs = project_lock::format(holder);
        writeLock(r.file, theirs);

        r.answer = false;
        await(r.store.open(r.file));
        EXPECT_EQ(r.asked, 1);
        ASSERT_TRUE(r.seen);
        EXPECT_EQ(r.seen->state, state);
        EXPECT_EQ(r.seen->holder, holder);
        EXPECT_EQ(r.store.project(), nullptr);
        EXPECT_FALSE(r.store.lastError());
        EXPECT_EQ(readFile(project_lock::lockFile(r.file)), theirs);

        r.answer = true;
        await(r.store.open(r.file));
        EXPECT_EQ(r.asked, 2);
        ASSERT_TRUE(r.store.project());
        EXPECT_EQ(r.store.filePath(), r.file);
        // Both are recorded: the other instance keeps the project locked after this one closes it. Another machine's
        // record is marked answered by this machine's user, this machine's running instance is asked about again.
        ProjectLockHolder kept = holder;
        if (state == ProjectLockState::otherMachine)
            kept.answeredBy = {{project_lock::thisProcess().machine, project_lock::thisProcess().user}};
        EXPECT_EQ(recordsOn(r.file), (std::vector<ProjectLockHolder>{kept, project_lock::thisProcess()}));
        await(r.store.close());
        EXPECT_EQ(readFile(project_lock::lockFile(r.file)), project_lock::format(kept));
    }
}

// A record of another machine, as its instance wrote it.
ProjectLockHolder otherMachines(const std::string& machine, const std::string& host) {
    ProjectLockHolder there = runningProcess(::getppid());
    there.machine = machine;
    there.host = host;
    there.token = "token of " + host;
    there.opened = static_cast<std::int64_t>(::time(nullptr));
    return there;
}

// A record left by an instance of another machine (it crashed there, or its drive was pulled): Open Anyway is asked
// once for this machine's user; every other instance of that user here opens without a question.
TEST(ProjectLock, ARecordOfAnotherMachineIsAskedAboutOnceByEachUser) {
    LockRig r;
    const ProjectLockHolder there = otherMachines("another machine's id", "edit-bay-3");
    writeLock(r.file, project_lock::format(there));

    r.answer = true;
    await(r.store.open(r.file));
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(r.asked, 1);
    await(r.store.close());

    // Later opens, by another instance and by this one: no question.
    r.answer = false;
    StoreRig another;
    another.io->files[r.file] = makeProject(2);
    await(another.store.open(r.file));
    ASSERT_TRUE(another.store.project());
    EXPECT_EQ(project_lock::inspect(r.file).state, ProjectLockState::answered);
    await(another.store.close());
    await(r.store.open(r.file));
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(r.asked, 1) << "answered already";
    await(r.store.close());
    ASSERT_TRUE(recordsOn(r.file));
    EXPECT_EQ(recordsOn(r.file)->size(), 1u) << "the other machine's record stays until that machine leaves";

    // The answer was this machine's user's: another user here, the same user on a third machine and anyone on the
    // record's own machine are asked.
    ProjectLockHolder otherUser = store("other user");
    otherUser.user = "bo";
    ProjectLockHolder thirdMachine = store("third machine");
    thirdMachine.machine = "a third machine's id";
    ProjectLockHolder itsOwnMachine = store("its own machine");
    itsOwnMachine.machine = there.machine;
    for (const ProjectLockHolder& me : {otherUser, thirdMachine, itsOwnMachine}) {
        SCOPED_TRACE(me.token);
        const project_lock::JoinResult joined = project_lock::join(r.file, me, false);
        EXPECT_FALSE(joined.recorded);
        EXPECT_EQ(joined.others.state, ProjectLockState::otherMachine);
        EXPECT_EQ(joined.others.holder->token, there.token);
    }
}

// The question names every record held elsewhere, and the answer holds for each of them: records of two other machines
// are both named, and neither is asked about at the next open. An answer of an older version, which names nobody, is
// asked about again.
TEST(ProjectLock, AnAnswerHoldsForEveryRecordTheQuestionNamed) {
    LockRig r;
    const ProjectLockHolder first = otherMachines("another machine's id", "edit-bay-3");
    const ProjectLockHolder second = otherMachines("yet another machine's id", "edit-bay-4");
    writeLock(r.file, project_lock::format(std::vector<ProjectLockHolder>{first, second}));
    r.answer = true;
    await(r.store.open(r.file));
    ASSERT_TRUE(r.store.project());
    ASSERT_TRUE(r.seen);
    EXPECT_EQ(project_lock::namedBy(*r.seen),
              (std::vector<ProjectLockRecord>{{first, ProjectLockState::otherMachine},
                                              {second, ProjectLockState::otherMachine}}));
    await(r.store.close());

    r.answer = false;
    await(r.store.open(r.file));
    EXPECT_EQ(r.asked, 1);
    ASSERT_TRUE(r.store.project());
    await(r.store.close());

    std::string older = project_lock::format(first);
    older.insert(older.find("opened="), "answered=1\n");
    writeLock(r.file, older);
    ASSERT_EQ(project_lock::parse(older)->token, first.token);
    await(r.store.open(r.file));
    EXPECT_EQ(r.asked, 2);
    EXPECT_FALSE(r.store.project());
}

// More records held elsewhere than a question names: the rest are asked about in turn, and opening anyway after the
// last question answers them all.
TEST(ProjectLock, ALockOfManyInstancesIsAskedAboutInTurns) {
    LockRig r;
    std::vector<ProjectLockHolder> others;
    for (int i = 0; i < 10; ++i)
        others.push_back(otherMachines("machine " + std::to_string(i), "bay-" + std::to_string(i)));
    writeLock(r.file, project_lock::format(others));
    std::vector<std::size_t> named;
    project_lock::setOpenQuestion([&](const fs::path&, const ProjectLockInspection& found) {
        named.push_back(project_lock::namedBy(found).size());
        return true;
    });
    await(r.store.open(r.file));
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(named, (std::vector<std::size_t>{8, 2}));
    await(r.store.close());
    EXPECT_FALSE(project_lock::inspect(r.file).heldElsewhere()) << "every record answered";
}

// A project closed while another instance holds its turn (a save on a drive without locks) and opened again before
// the close could leave the lock: the lock records the store that has it open again, whichever of the two waits ends
// first. The open comes at another moment of the close's wait each round.
TEST(ProjectLock, AProjectOpenedAgainWhileItsCloseWaitsForTheTurnKeepsItsRecord) {
    LockRig r;
    const DriveCalls::ScopedRefusals noLocks({.lock = ENOLCK}, DriveCalls::Reach::everyThread);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        await(r.store.open(r.file));
        std::optional<ProjectLockFile> saving = ProjectLockFile::take(r.file);
        QCoro::Task<> closing = r.store.close();
        while (r.store.project()) QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(round));
        QCoro::Task<> opening = r.store.open(r.file);
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        saving.reset();
        await(std::move(closing));
        await(std::move(opening));
        ASSERT_TRUE(r.store.project());
        EXPECT_EQ(lockOn(r.file), project_lock::thisProcess());
    }
}

// An answer covers the instances the question was asked about: one that recorded itself while the question was shown
// (another machine's, or another instance of this machine) is asked about in turn, and a No to it opens nothing.
TEST(ProjectLock, AnAnswerDoesNotCoverAnInstanceThatAppearedAfterTheQuestion) {
    const ProjectLockHolder first = otherMachines("another machine's id", "edit-bay-3");
    ProjectLockHolder here = runningProcess(::getppid());
    here.token = "an instance of this machine";
    const std::vector<std::pair<ProjectLockHolder, ProjectLockState>> newcomers{
        {otherMachines("yet another machine's id", "edit-bay-4"), ProjectLockState::otherMachine},
        {here, ProjectLockState::otherProcess},
    };
    for (const auto& [newcomer, state] : newcomers) {
        for (const bool secondAnswer : {true, false}) {
            SCOPED_TRACE(newcomer.token + (secondAnswer ? ", opened" : ", not opened"));
            LockRig r;
            writeLock(r.file, project_lock::format(first));
            std::vector<ProjectLockInspection> questions;
            project_lock::setOpenQuestion([&](const fs::path&, const ProjectLockInspection& found) {
                questions.push_back(found);
                if (questions.size() == 1) writeLock(r.file, project_lock::format(std::vector{first, newcomer}));
                return questions.size() == 1 || secondAnswer;
            });
            await(r.store.open(r.file));
            ASSERT_EQ(questions.size(), 2u);
            EXPECT_EQ(questions[0].holder->token, first.token);
            EXPECT_EQ(questions[1].state, state);
            EXPECT_EQ(questions[1].holder->token, newcomer.token);
            ASSERT_EQ(project_lock::namedBy(questions[1]).size(), 1u) << "only the newcomer is asked about";
            EXPECT_EQ(bool(r.store.project()), secondAnswer);
            const auto records = project_lock::parseAll(readFile(project_lock::lockFile(r.file)));
            ASSERT_TRUE(records);
            EXPECT_EQ(records->size(), secondAnswer ? 3u : 2u);
            if (!secondAnswer) continue;
            // The first answer is recorded with the second: neither is asked about again.
            await(r.store.close());
            questions.clear();
            project_lock::setOpenQuestion([&](const fs::path&, const ProjectLockInspection& found) {
                questions.push_back(found);
                return true;
            });
            await(r.store.open(r.file));
            EXPECT_EQ(questions.size(), state == ProjectLockState::otherProcess ? 1u : 0u)
                << "this machine's running instance is judged afresh, another machine's answered record is not";
            for (const ProjectLockInspection& asked : questions) EXPECT_EQ(asked.holder->token, newcomer.token);
        }
    }
}

// A drive that loses part of a write (FAT32 under its FUSE driver garbles a write that grows a file, or loses one
// followed by a shortening) leaves stray bytes beside a record: the record still names its live instance, which is
// asked about; what names nobody is dropped when the file is written anew.
TEST(ProjectLock, ALockWithStrayBytesBesideARecordStillNamesItsInstance) {
    const ProjectLockHolder live = runningProcess(::getppid());
    const std::string whole = project_lock::format(live);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"stray bytes after it", whole + std::string("\0\0\x01 stray", 9)},
        {"stray bytes where a line should be", whole.substr(0, whole.find("host=")) + "\x7f\x7f\n" +
                                                   whole.substr(whole.find("host="))},
        {"a record cut short after it", whole + "\n" + whole.substr(whole.find('\n') + 1, 20)},
        // A shorter list written over a longer one whose shortening was lost: its tail goes on from inside a line.
        {"the tail of a longer list after it", whole + whole.substr(whole.find("started=") + 3)},
        {"a key it gave already after it", whole + "pid=1\n"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        LockRig r;
        writeLock(r.file, text);
        EXPECT_EQ(project_lock::inspect(r.file).state, ProjectLockState::otherProcess);
        r.answer = false;
        await(r.store.open(r.file));
        EXPECT_EQ(r.asked, 1);
        EXPECT_FALSE(r.store.project());
        r.answer = true;
        await(r.store.open(r.file));
        ASSERT_TRUE(r.store.project());
        const auto records = recordsOn(r.file);
        ASSERT_TRUE(records);
        ASSERT_EQ(records->size(), 2u);
        EXPECT_EQ(records->front().pid, live.pid);
        EXPECT_EQ(records->front().startTicks, live.startTicks);
        EXPECT_EQ(records->back(), project_lock::thisProcess());
    }
}

// Where the file system takes no locks, an instance is still recorded, in the turn file's turn: a second instance is
// asked, and no open, save or close leaves a lock or turn file behind.
TEST(ProjectLock, WithoutLocksAnInstanceIsStillRecordedAndAsked) {
    const DriveCalls::ScopedRefusals refused({.lock = ENOLCK});
    LockRig first;
    ASSERT_THROW(LockFile::exclusive(project_lock::lockFile(first.file), 0), FileError);
    EXPECT_FALSE(fs::exists(project_lock::lockFile(first.file))) << "the file made for the lock is gone again";

    await(first.store.open(first.file));
    ASSERT_TRUE(first.store.project());
    EXPECT_EQ(first.asked, 0);
    EXPECT_EQ(lockOn(first.file), project_lock::thisProcess());
    EXPECT_TRUE(project_lock::parse(readFile(project_lock::lockFile(first.file)))->opened)
        << "the turn file's time tells the joining";

    StoreRig second;
    second.io->files[first.file] = makeProject(2);
    await(second.store.open(first.file));
    EXPECT_EQ(first.asked, 1);
    EXPECT_FALSE(second.store.project());

    // A save of the project file takes its turn without a lock and leaves the records as they are.
    ProjectFile::save(makeProject(2), first.file, true);
    EXPECT_EQ(lockOn(first.file), project_lock::thisProcess());
    await(first.store.close());
    EXPECT_FALSE(fs::exists(project_lock::lockFile(first.file)));
    ProjectFile::save(makeProject(2), first.file, true);
    EXPECT_EQ(namesIn(first.dir.path()), std::vector<std::string>{"Trip.qvdorvik"}) << "no lock or turn file left";
}

// FAT32 under its FUSE driver refuses to change a file's size, even to the size it has: the record is written all
// the same (never in place), the next instance is asked, and the last to leave removes the file.
TEST(ProjectLock, ARecordIsWrittenWhereTheDriveRefusesToChangeAFilesSize) {
    const DriveCalls::ScopedRefusals refused({.truncate = EPERM});
    LockRig first;
    first.answer = true;
    await(first.store.open(first.file));
    ASSERT_TRUE(first.store.project());
    EXPECT_EQ(lockOn(first.file), project_lock::thisProcess());
    EXPECT_FALSE(first.store.statusMessage());

    StoreRig second;
    second.io->files[first.file] = makeProject(2);
    await(second.store.open(first.file));
    EXPECT_EQ(first.asked, 1);
    ASSERT_TRUE(second.store.project());
    await(first.store.close());
    // The shorter list is a new file in the old one's place: nothing of the longer one stays.
    EXPECT_EQ(readFile(project_lock::lockFile(first.file)).find("\n\n\n"), std::string::npos);
    EXPECT_EQ(recordsOn(first.file).value_or(std::vector<ProjectLockHolder>{}).size(), 1u);
    EXPECT_EQ(project_lock::inspect(first.file).state, ProjectLockState::ours);
    await(second.store.close());
    EXPECT_FALSE(fs::exists(project_lock::lockFile(first.file)));
}

TEST(DrivesOnFuse, ASecondInstanceIsAskedAboutAProjectOnAFat32Card) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::fat32);
    LockRig first;
    const fs::path file = *drive / "Trip.qvdorvik";
    first.io->files[file] = makeProject(2);
    await(first.store.open(file));
    ASSERT_TRUE(first.store.project());
    EXPECT_EQ(lockOn(file), project_lock::thisProcess());
    StoreRig second;
    second.io->files[file] = makeProject(2);
    await(second.store.open(file));
    EXPECT_EQ(first.asked, 1);
    EXPECT_FALSE(second.store.project());
    await(first.store.close());
    EXPECT_FALSE(fs::exists(project_lock::lockFile(file)));
}

// The FUSE FAT32 driver loses a write followed by a shortening and garbles one that grows a file just read: the list
// stays readable as instances come and go, and after a second instance closes a third is still asked.
TEST(DrivesOnFuse, AfterASecondInstanceClosesAThirdIsStillAskedOnAFat32Card) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::fat32);
    LockRig first;
    first.answer = true;
    const fs::path file = *drive / "Trip.qvdorvik";
    first.io->files[file] = makeProject(2);
    await(first.store.open(file));
    StoreRig second, third;
    second.io->files[file] = makeProject(2);
    third.io->files[file] = makeProject(2);
    await(second.store.open(file));
    ASSERT_TRUE(second.store.project());
    await(second.store.close());
    EXPECT_EQ(lockOn(file), project_lock::thisProcess());
    first.answer = false;
    await(third.store.open(file));
    EXPECT_EQ(first.asked, 2);
    EXPECT_FALSE(third.store.project());
    await(first.store.close());
    EXPECT_FALSE(fs::exists(project_lock::lockFile(file)));
}

// Where no record can be written at all, the user is told that another instance will not be warned.
TEST(ProjectLock, AProjectOpenedWithoutARecordSaysSo) {
    LockRig r;
    fs::create_directory(project_lock::lockFile(r.file));  // something that is no lock file takes its name
    await(r.store.open(r.file));
    ASSERT_TRUE(r.store.project());
    ASSERT_TRUE(r.store.statusMessage());
    EXPECT_EQ(*r.store.statusMessage(), QStringLiteral("\u201CTrip.qvdorvik\u201D could not be marked as open here, so "
                                                       "another instance of Quivane Dorvik that opens it will not be "
                                                       "warned."));
}

// A project folder copied while the project is open (cp -a) carries the original's record. While the original's
// instance runs the copy is asked about, as a second mount of the same folder must be, which it cannot be told from;
// once that instance has ended the copied record is dropped without a question.
TEST(ProjectLock, ACopiedRecordIsAskedAboutOnlyWhileItsInstanceRuns) {
    TempDir dir;
    const fs::path original = dir / "Shoot" / "Trip.qvdorvik";
    const fs::path copied = dir / "Shoot copy" / "Trip.qvdorvik";
    fs::create_directories(original.parent_path());
    ProjectLockHolder other = runningProcess(::getppid());
    other.token = "the original's instance";
    ASSERT_TRUE(project_lock::join(original, other, false).recorded);
    fs::copy(original.parent_path(), copied.parent_path(), fs::copy_options::recursive);
    ASSERT_EQ(readFile(project_lock::lockFile(copied)), readFile(project_lock::lockFile(original)));

    EXPECT_EQ(project_lock::inspect(copied).state, ProjectLockState::otherProcess);
    const project_lock::JoinResult atCopy = project_lock::join(copied, store("mine"), false);
    EXPECT_FALSE(atCopy.recorded);
    EXPECT_EQ(atCopy.others.state, ProjectLockState::otherProcess);
    EXPECT_TRUE(project_lock::join(copied, store("mine"), true, {other}).recorded);
    EXPECT_EQ(recordsOn(copied)->size(), 2u) << "the copied record stays while its instance runs";

    ProjectLockHolder ended = other;
    ended.pid = endedProcess();
    writeLock(copied, project_lock::format(ended));
    EXPECT_TRUE(project_lock::join(copied, store("mine"), false).recorded);
    EXPECT_EQ(lockOn(copied), project_lock::thisProcess()) << "the ended instance's record is dropped";

    // Moved, the folder is the same: the record still claims it.
    const fs::path moved = dir / "Shoot moved" / "Trip.qvdorvik";
    fs::rename(original.parent_path(), moved.parent_path());
    EXPECT_EQ(project_lock::inspect(moved).state, ProjectLockState::otherProcess);
}

// A window that opens its project again through a second mount of the folder keeps its record: the opening that ends
// is the one through the first path, and closing the second removes it.
TEST(ProjectLock, ReopenedThroughASecondMountTheWindowKeepsItsRecord) {
    LockRig r;
    writeFile(r.file, "{}");
    DORVIK_FUSE_VIEW_OR_SKIP(view, r.dir.path());
    const fs::path throughView = view->path() / r.file.filename();
    r.io->files[throughView] = makeProject(2);
    await(r.store.open(r.file));
    await(r.store.open(throughView));
    ASSERT_TRUE(r.store.project());
    EXPECT_EQ(lockOn(r.file), project_lock::thisProcess());
    EXPECT_EQ(project_lock::join(r.file, store("another"), false).others.state, ProjectLockState::otherProcess);
    await(r.store.close());
    EXPECT_FALSE(fs::exists(project_lock::lockFile(r.file)));
    EXPECT_EQ(r.asked, 0);
}

// One folder reached through its own path and through a second mount of it (a FUSE view), which shows it under another
// device number: an instance opening through either is asked about the other, and whichever closes first leaves the
// other's record, so that a third is still asked.
TEST(ProjectLock, AnInstanceThroughASecondMountIsAskedAboutTheFirstAndItsRecordStays) {
    TempDir dir;
    const fs::path file = dir / "Trip.qvdorvik";
    writeFile(file, "{}");
    DORVIK_FUSE_VIEW_OR_SKIP(view, dir.path());
    const fs::path throughView = view->path() / file.filename();
    ASSERT_NE(ProjectLockFile::placeOf(file), ProjectLockFile::placeOf(throughView));
    for (const bool firstLeavesFirst : {true, false}) {
        SCOPED_TRACE(firstLeavesFirst ? "the first leaves first" : "the second leaves first");
        const ProjectLockHolder first = store("first"), second = store("second");
        ASSERT_TRUE(project_lock::join(file, first, false).recorded);
        const project_lock::JoinResult atView = project_lock::join(throughView, second, false);
        EXPECT_FALSE(atView.recorded);
        EXPECT_EQ(atView.others.state, ProjectLockState::otherProcess);
        EXPECT_EQ(recordsOn(file)->size(), 1u) << "the first's record stays";
        ASSERT_TRUE(project_lock::join(throughView, second, true, {first}).recorded);
        EXPECT_EQ(recordsOn(file)->size(), 2u);

        project_lock::leave(firstLeavesFirst ? file : throughView, firstLeavesFirst ? first : second);
        ASSERT_TRUE(recordsOn(file)) << "the lock stays while the other has the project open";
        EXPECT_EQ(recordsOn(file)->size(), 1u);
        EXPECT_EQ(project_lock::join(file, store("third"), false).others.state, ProjectLockState::otherProcess);
        EXPECT_EQ(project_lock::join(throughView, store("third"), false).others.state, ProjectLockState::otherProcess);
        project_lock::leave(firstLeavesFirst ? throughView : file, firstLeavesFirst ? second : first);
        EXPECT_FALSE(fs::exists(project_lock::lockFile(file)));
    }
}

TEST(ProjectLock, AProjectWhoseLockCannotBeWrittenStillOpens) {
    StoreRig r;
    r.io->files["/no such folder/P.qvdorvik"] = makeProject(1);
    await(r.store.open("/no such folder/P.qvdorvik"));
    EXPECT_TRUE(r.store.project());
}

// Two instances opening the project at the same moment: exactly one finds it free and records itself, the other
// finds the first and would ask. Each round ends with both closing, which removes the lock.
TEST(ProjectLock, OfTwoOpensAtTheSameMomentExactlyOneGoesWithoutAQuestion) {
    TempDir dir;
    const fs::path file = dir / "Trip.qvdorvik";
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const ProjectLockHolder a = store("a" + std::to_string(round)), b = store("b" + std::to_string(round));
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        auto opening = [&](const ProjectLockHolder& me) {
            return std::async(std::launch::async, [&, me] {
                started.wait();
                return project_lock::join(file, me, false);
            });
        };
        auto first = opening(a), second = opening(b);
        go.set_value();
        const project_lock::JoinResult ra = first.get(), rb = second.get();
        EXPECT_NE(ra.recorded, rb.recorded);
        EXPECT_NE(ra.others.heldElsewhere(), rb.others.heldElsewhere());
        EXPECT_EQ(ra.recorded, !ra.others.heldElsewhere());
        ASSERT_EQ(recordsOn(file).value_or(std::vector<ProjectLockHolder>{}).size(), 1u);
        project_lock::leave(file, a);
        project_lock::leave(file, b);
        EXPECT_FALSE(fs::exists(project_lock::lockFile(file)));
    }
}

// After "Open Anyway" the project is open twice: whichever closes first leaves the lock to the other, and a third
// instance is asked; the last one to close removes it.
TEST(ProjectLock, TheLockStaysWhileAnyInstanceHasTheProjectOpen) {
    LockRig first;
    first.answer = true;
    StoreRig second;  // another instance, with its own services
    second.io->files[first.file] = makeProject(2);
    await(first.store.open(first.file));
    await(second.store.open(first.file));
    EXPECT_EQ(first.asked, 1);
    ASSERT_TRUE(second.store.project());

    await(first.store.close());
    ASSERT_TRUE(recordsOn(first.file));
    EXPECT_EQ(recordsOn(first.file)->size(), 1u);
    const project_lock::JoinResult third = project_lock::join(first.file, store("third"), false);
    EXPECT_FALSE(third.recorded);
    EXPECT_EQ(third.others.state, ProjectLockState::otherProcess);

    await(second.store.close());
    EXPECT_FALSE(fs::exists(project_lock::lockFile(first.file)));
}

}  // namespace
}  // namespace dorvik
