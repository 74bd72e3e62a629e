// Two stores, each with its own file service, on one project file in a temporary folder: what two running
// instances of the application, another program or a hand edit do to each other's work.
#include "StoreFakes.h"
#include "TestProjects.h"
#include "support/Await.h"
#include "support/DriveKinds.h"
#include "support/FuseDrive.h"
#include "support/TempFiles.h"

#include "model/ProjectFile.h"
#include "model/ProjectLockFile.h"
#include "platform/base/DriveCalls.h"
#include "platform/base/FileIdentity.h"
#include "store/BackupService.h"
#include "store/ClipEdits.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectLock.h"
#include "store/SubclipEdits.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QSignalSpy>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dorvik {
namespace {

using namespace test;
namespace ce = clip_edits;
namespace se = subclip_edits;

// One running instance: a store with the real file service; it saves when told (save, close).
struct Instance : StoreRig {
    ProjectStore real;
    // `keptAside`: the data folder that takes the copies the project's folder refuses.
    explicit Instance(const fs::path& file, const fs::path& keptAside = {}) : real(realServices(keptAside)) {
        test::await(real.open(file));
    }
    ProjectStoreServices realServices(const fs::path& keptAside) {
        ProjectStoreServices s = services();
        s.io = std::make_shared<ProjectFileIO>(keptAside);
        s.backups = std::make_shared<BackupService>();
        s.placeRefusesWrites = {};
        return s;
    }
    const Project& project() const { return *real.project(); }
    std::string error() const { return real.lastError() ? real.lastError()->what() : ""; }
};

// Adds a clip as a footage import's commit does.
const ProjectEdit<> importClip{true, false, [](Project& p, ProjectEdit<>::Date) { p.videos.push_back(makeClip("new")); }};

std::vector<fs::path> conflictCopies(const fs::path& folder) {
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(" (conflict ") != std::string::npos) copies.push_back(entry.path());
    std::sort(copies.begin(), copies.end());
    return copies;
}

int64_t ratingOf(const Project& p, const std::string& clipId) { return p.videos.find(clipId)->rating; }

// The refusal names the file, says what happened, where the unsaved edits went and how to go on; the file on
// disk is `onDisk` still and the one copy beside it holds the refused instance's project.
void keptAside(const Instance& refused, const fs::path& file, const std::string& onDisk) {
    const std::vector<fs::path> copies = conflictCopies(file.parent_path());
    ASSERT_EQ(copies.size(), 1u) << refused.error();
    EXPECT_EQ(refused.error(), "Save failed: Save aborted: " + file.string() +
                                   " was changed elsewhere since it was opened or last saved here (by another "
                                   "running copy of Quivane Dorvik, another program or a hand edit), so it was "
                                   "not overwritten. Your unsaved edits were written to " + copies[0].string() +
                                   ". To go on, close the project and open it again to continue from the file "
                                   "on disk; take across from that copy what you still need.");
    EXPECT_EQ(readFile(file), onDisk);
    EXPECT_TRUE(refused.real.isDirty());
    Project kept = ProjectFile::load(copies[0]);
    kept.filePath = refused.project().filePath;
    EXPECT_EQ(encodeProjectJson(kept), encodeProjectJson(refused.project()));
}

// `b` saves, then `a`, still holding the state both opened, saves another edit and is refused. The bytes `b` saved.
std::string saveFromAnOlderState(Instance& a, Instance& b, const fs::path& file) {
    b.real.apply(ce::setRating("c1", 5));
    test::await(b.real.save());
    EXPECT_EQ(b.error(), "");
    const std::string saved = readFile(file);
    a.real.apply(ce::setRating("c2", 4));
    test::await(a.real.save());
    return saved;
}

struct Conflict : ::testing::Test {
    TempDir dir;
    fs::path file = dir.path() / "Shoot.qvdorvik";
    void SetUp() override {
        VideoItem c1 = makeClip("c1");
        c1.subclips = {makeSubclip("c1", "s1", 1), makeSubclip("c1", "s2", 2)};
        ProjectFile::save(makeProject({c1, makeClip("c2")}), file, false);
    }

    void expectKeptAside(const Instance& refused, const std::string& onDisk) { keptAside(refused, file, onDisk); }
};

TEST_F(Conflict, AnInstanceHoldingAnOlderStateNeverPutsBackWhatAnotherSaved) {
    Instance a(file), b(file);
    const std::string saved = saveFromAnOlderState(a, b, file);
    expectKeptAside(a, saved);
    EXPECT_EQ(ratingOf(ProjectFile::load(file), "c1"), 5);
}

TEST_F(Conflict, ADeletionNeverDropsAClipAnotherInstanceImported) {
    Instance a(file), b(file);
    a.real.apply(importClip);
    test::await(a.real.save());
    const std::string imported = readFile(file);

    b.real.apply(se::deleteSubclip("c1", "s1"));
    test::await(b.real.save());
    expectKeptAside(b, imported);
    EXPECT_EQ(ProjectFile::load(file).videos.size(), 3u);
}

TEST_F(Conflict, AChangeByAnotherProgramIsNeverOverwritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool stampAhead = false;  // opened while its modification time's tick still runs
    };
    const auto renamedNote = [](const fs::path& f) {
        std::string text = readFile(f);
        const auto at = text.find("Project P1");
        text.replace(at, 10, "Project Q1");
        return text;
    };
    const Case cases[] = {
        {"replaced by a program's own save", [&](const fs::path& f) { writeFile(f, renamedNote(f)); }},
        {"written in place",
         [&](const fs::path& f) {
             const std::string text = renamedNote(f);
             std::ofstream(f, std::ios::in | std::ios::out | std::ios::binary).write(text.data(), text.size());
         }},
        // Same size, same inode, same modification time: only the bytes tell.
        {"written in place within the same timestamp",
         [&](const fs::path& f) {
             struct stat before {};
             ASSERT_EQ(::stat(f.c_str(), &before), 0);
             const std::string text = renamedNote(f);
             std::ofstream(f, std::ios::in | std::ios::out | std::ios::binary).write(text.data(), text.size());
             const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& copy : conflictCopies(dir.path())) fs::remove(copy);
        SetUp();
        if (c.stampAhead) {
            const timespec ahead{std::time(nullptr) + 60, 500};
            const timespec times[2] = {{0, UTIME_OMIT}, ahead};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        Instance a(file);
        c.change(file);
        const std::string edited = readFile(file);
        a.real.apply(ce::setRating("c2", 3));
        test::await(a.real.save());
        expectKeptAside(a, edited);
    }
}

TEST_F(Conflict, AfterARefusalLaterSavesKeepTheSameCopyUntilTheProjectIsOpenedAgain) {
    Instance a(file), b(file);
    a.real.apply(importClip);
    test::await(a.real.save());
    const std::string imported = readFile(file);

    b.real.apply(ce::setRating("c2", 2));
    test::await(b.real.save());
    b.real.apply(se::deleteSubclip("c1", "s1"));
    test::await(b.real.save());
    expectKeptAside(b, imported);

    // A copy changed since it was written is kept too: the next save makes another.
    const fs::path first = conflictCopies(dir.path()).at(0);
    writeFile(first, readFile(first) + " ");
    const std::string handled = readFile(first);
    b.real.apply(ce::setRating("c2", 1));
    test::await(b.real.save());
    ASSERT_EQ(conflictCopies(dir.path()).size(), 2u);
    EXPECT_EQ(readFile(first), handled);

    // Closing loses nothing and keeps the message, which no longer asks to close; opening again continues from the
    // file on disk.
    std::string message = b.error();
    const std::string closeAndOpen = "close the project and open it again";
    ASSERT_NE(message.find(closeAndOpen), std::string::npos);
    message.replace(message.find(closeAndOpen), closeAndOpen.size(), "open the project again");
    test::await(b.real.close());
    EXPECT_FALSE(b.real.project());
    EXPECT_EQ(b.error(), message);
    EXPECT_EQ(readFile(file), imported);
    test::await(b.real.open(file));
    EXPECT_EQ(b.project().videos.size(), 3u);
    b.real.apply(se::deleteSubclip("c1", "s1"));
    test::await(b.real.save());
    EXPECT_EQ(b.error(), "");
    EXPECT_EQ(ProjectFile::load(file).videos.size(), 3u);
    EXPECT_EQ(conflictCopies(dir.path()).size(), 2u);
}

TEST_F(Conflict, TheInstancesOwnSavesAndAnIdenticalRewriteAreNoConflict) {
    Instance a(file);
    for (int rating = 1; rating <= 5; ++rating) {
        a.real.apply(ce::setRating("c1", rating));
        test::await(a.real.save());
    }
    // Rewritten with the very same bytes (another instance saving what it loaded), and touched.
    writeFile(file, readFile(file));
    const timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    a.real.apply(se::deleteSubclip("c1", "s1"));
    a.real.apply(ce::setRating("c2", 2));
    test::await(a.real.close());
    EXPECT_EQ(a.error(), "");
    EXPECT_FALSE(a.real.project());
    const Project saved = ProjectFile::load(file);
    EXPECT_EQ(ratingOf(saved, "c1"), 5);
    EXPECT_EQ(ratingOf(saved, "c2"), 2);
    EXPECT_TRUE(conflictCopies(dir.path()).empty());
}

// Two instances saving at the same moment, each an edit of its own, `rounds` times: one lands, the other finds the file
// changed and keeps its edits in a conflict copy. Never both, so that no edit is lost.
void twoSavesAtOnce(const fs::path& file, int rounds) {
    const auto noteOn = [](const std::string& clipId, const std::string& text) {
        return ProjectEdit<>{true, false, [=](Project& p, ProjectEdit<>::Date) {
                                 p.videos.edit(p.videos.indexOf(clipId).value(), [&](VideoItem& c) { c.notes = text; });
                             }};
    };
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (const auto& copy : conflictCopies(file.parent_path())) fs::remove(copy);
        Instance a(file), b(file);
        const std::string mine = "a" + std::to_string(round), theirs = "b" + std::to_string(round);
        a.real.apply(noteOn("c1", mine));
        b.real.apply(noteOn("c2", theirs));
        QCoro::Task<> first = a.real.save();
        QCoro::Task<> second = b.real.save();
        test::await(std::move(first));
        test::await(std::move(second));
        ASSERT_NE(a.error().empty(), b.error().empty()) << a.error() << "\n" << b.error();
        const Instance& landed = a.error().empty() ? a : b;
        const Instance& refused = a.error().empty() ? b : a;
        EXPECT_EQ(encodeProjectJson(ProjectFile::load(file)),
                  encodeProjectJson([&] {
                      Project p = landed.project();
                      p.filePath = file.string();
                      return p;
                  }()));
        keptAside(refused, file, readFile(file));
    }
}

TEST_F(Conflict, OfTwoSavesAtTheSameMomentExactlyOneLandsAndTheOtherKeepsItsCopy) { twoSavesAtOnce(file, 50); }

// Where the file system refuses advisory locks (NFS without its lock service), the saves take their turns by the turn
// file, and still exactly one lands.
TEST_F(Conflict, WithoutLocksOfTwoSavesAtTheSameMomentExactlyOneLands) {
    const DriveCalls::ScopedRefusals refused({.lock = ENOLCK});
    twoSavesAtOnce(file, 100);
    EXPECT_FALSE(fs::exists(ProjectLockFile::turnOf(file)));
}

// How one instance reaches the project's folder: by which path, whether its drive refuses locks, and whether it
// answers stats of that path from what it first saw, as a second mount with an attribute cache does.
struct Mount {
    fs::path file;
    DriveCalls::Refusals refusals = {};
    bool staleAnswers = false;
};

// Two instances saving at the same moment, each an edit of its own, `rounds` times, each through its own mount: they
// take one turn, so one lands and the other's edit goes to its copy; one copy a round, and no edit lost.
void twoMountsSaveAtOnce(const std::array<Mount, 2>& mounts, int rounds) {
    struct Writer {
        DiskGuardMemo memo;
        Project project;
        std::string note;
        std::optional<ProjectSaveError> refused;
    };
    const fs::path folder = mounts[0].file.parent_path();
    const auto noteOf = [](const Project& p, const std::string& clipId) { return p.videos.find(clipId)->notes; };
    const std::array<std::string, 2> clips{"c1", "c2"};
    // Notes of one run never repeat those of another on the same project.
    static int runs = 0;
    const int run = ++runs;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        for (const auto& copy : conflictCopies(folder)) fs::remove(copy);
        std::array<Writer, 2> writers;
        std::promise<void> go;
        const std::shared_future<void> started = go.get_future().share();
        std::vector<std::thread> saves;
        std::atomic<int> loaded{0};
        for (std::size_t i = 0; i < writers.size(); ++i)
            saves.emplace_back([&, i] {
                const Mount& mount = mounts[i];
                const DriveCalls::ScopedRefusals refusals(mount.refusals, DriveCalls::Reach::thisThread);
                std::optional<DriveCalls::ScopedStaleAnswers> stale;
                if (mount.staleAnswers) stale.emplace();
                Writer& w = writers[i];
                w.project = ProjectFile::load(mount.file, w.memo);
                // What the mount tells of the file from now on: as it was loaded.
                FileIdentity::ofPath(mount.file);
                w.note = "run " + std::to_string(run) + ", round " + std::to_string(round) + " by " + std::to_string(i);
                w.project.videos.edit(w.project.videos.indexOf(clips[i]).value(),
                                      [&](VideoItem& c) { c.notes = w.note; });
                ++loaded;
                started.wait();
                try {
                    ProjectFile::saveUnlessChangedElsewhere(w.project, mount.file, false, w.memo);
                } catch (const ProjectSaveError& e) {
                    w.refused = e;
                }
            });
        while (loaded < 2) std::this_thread::yield();
        go.set_value();
        for (std::thread& save : saves) save.join();
        ASSERT_NE(bool(writers[0].refused), bool(writers[1].refused));
        const std::size_t landed = writers[0].refused ? 1 : 0, refused = 1 - landed;
        EXPECT_EQ(writers[refused].refused->kind(), ProjectSaveError::Kind::changedElsewhere);
        const Project onDisk = ProjectFile::load(mounts[0].file);
        EXPECT_EQ(noteOf(onDisk, clips[landed]), writers[landed].note);
        EXPECT_NE(noteOf(onDisk, clips[refused]), writers[refused].note);
        const std::vector<fs::path> copies = conflictCopies(folder);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(noteOf(ProjectFile::load(copies[0]), clips[refused]), writers[refused].note);
    }
    EXPECT_FALSE(fs::exists(ProjectLockFile::turnOf(mounts[0].file)));
    EXPECT_FALSE(fs::exists(ProjectLockFile::of(mounts[0].file)));
}

// Two instances that reach one share two ways, one where locks work and one where they are refused (an NFS mount
// without its lock service beside one with it), save at the same moment, each an edit of its own: they still take
// one turn, so one lands and the other's edit goes to its copy.
TEST_F(Conflict, OfTwoSavesAtOnceWhereOnlyOneMountTakesLocksExactlyOneLands) {
    twoMountsSaveAtOnce({Mount{file}, Mount{file, {.lock = ENOLCK}}}, 100);
}

// One folder reached through a second mount that answers the stats of a path, and of a file open there, from what it
// cached (a FUSE view, a share's client): the instance saving through it still finds the other's save, also where that
// mount refuses locks, so no edit is lost.
TEST_F(Conflict, ASecondMountThatCachesWhatItSawStillFindsTheOtherSave) {
    twoMountsSaveAtOnce({Mount{file}, Mount{file, {}, true}}, 100);
    twoMountsSaveAtOnce({Mount{file}, Mount{file, {.lock = ENOLCK}, true}}, 100);
}

// The same through a real second mount of the folder: bindfs with its default options, which keeps the attributes it
// was told for a second.
TEST_F(Conflict, TwoInstancesOnAFolderAndOnItsFuseViewLoseNoEdit) {
    DORVIK_FUSE_VIEW_OR_SKIP(view, dir.path());
    twoMountsSaveAtOnce({Mount{file}, Mount{view->path() / file.filename()}}, 100);
    twoMountsSaveAtOnce({Mount{file}, Mount{view->path() / file.filename(), {.lock = ENOLCK}}}, 50);
}

// In a child process, as another account (nobody): `play`'s answer, or kNoOtherAccount when the child cannot become it.
constexpr int kNoOtherAccount = 77;
int asAnotherAccount(const std::function<int()>& play) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(kNoOtherAccount);
        ::_exit(play());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Two accounts on one project in a folder both may write. The lock file the first made with its own permissions (an
// earlier version, the usual umask) does not keep the second from its turn: it takes the turn file. Lock and turn
// files made now take the project file's permissions, so whoever may write the project may lock them.
TEST(ConflictOtherAccount, AnotherAccountTakesItsTurnAndTheTurnsFilesTakeTheProjectsPermissions) {
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path file = dir / "Shoot.qvdorvik";
    ProjectFile::save(makeProject({makeClip("c1")}), file, false);
    fs::permissions(file, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    writeFile(ProjectLockFile::of(file), "");
    fs::permissions(ProjectLockFile::of(file), fs::perms(0644));

    const int taken = asAnotherAccount([&] {
        if (::access(ProjectLockFile::of(file).c_str(), W_OK) == 0) return 3;  // the account may write it after all
        try {
            const ProjectLockFile turn = ProjectLockFile::take(file);
            return fs::exists(ProjectLockFile::turnOf(file)) ? 0 : 2;
        } catch (const std::exception&) {
            return 1;
        }
    });
    if (taken == kNoOtherAccount) GTEST_SKIP() << "no other account can be played here";
    EXPECT_EQ(taken, 0) << "1: no turn taken; 2: a turn without the turn file";
    EXPECT_FALSE(fs::exists(ProjectLockFile::turnOf(file)));

    fs::remove(ProjectLockFile::of(file));
    ProjectLockHolder first = project_lock::thisProcess();
    first.token = "the first account's instance";
    ASSERT_TRUE(project_lock::join(file, first, false).recorded);
    EXPECT_EQ(fs::status(ProjectLockFile::of(file)).permissions(), fs::status(file).permissions());
    {
        const ProjectLockFile turn = ProjectLockFile::take(file);
        EXPECT_EQ(fs::status(ProjectLockFile::turnOf(file)).permissions(), fs::status(file).permissions());
    }
    EXPECT_EQ(asAnotherAccount([&] {
                  ProjectLockHolder second = project_lock::thisProcess();
                  second.token = "the second account's instance";
                  return project_lock::join(file, second, true).recorded ? 0 : 1;
              }),
              0);
    ASSERT_TRUE(project_lock::parseAll(readFile(ProjectLockFile::of(file))));
    EXPECT_EQ(project_lock::parseAll(readFile(ProjectLockFile::of(file)))->size(), 2u);
}

// Spins the event loop until `done`, for at most `limit`; whether it came.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A turn another machine's instance holds (it stopped during a save there, or saves a large project): the save, the
// close and the open that wait for it say whom they wait for while they wait, and nothing once it is over.
TEST_F(Conflict, AWaitForAnotherMachinesTurnSaysWhomItWaitsFor) {
    const fs::path turn = ProjectLockFile::turnOf(file);
    const std::string theirs =
        "pid=12\nmachine=another machine's id\nboot=b\nstarted=1\nhost=edit-bay-3\nuser=ana\ntoken=T\n";
    const QString waiting = QStringLiteral(
        "Waiting for Quivane Dorvik on “edit-bay-3” (user “ana”) to finish with “Shoot.qvdorvik”. If it stopped while "
        "it held the project, the project is free again within 2 minutes.");
    Instance a(file);
    const auto heldWhile = [&](const std::function<QCoro::Task<>()>& start) {
        writeFile(turn, theirs);
        QCoro::Task<> step = start();
        EXPECT_TRUE(spinUntil([&] { return a.real.turnWait().has_value(); }));
        EXPECT_EQ(a.real.turnWait().value_or(QString()), waiting);
        fs::remove(turn);
        test::await(std::move(step));
        EXPECT_TRUE(spinUntil([&] { return !a.real.turnWait(); }));
    };
    a.real.apply(ce::setRating("c1", 3));
    heldWhile([&] { return a.real.save(); });
    EXPECT_EQ(a.error(), "");
    EXPECT_EQ(ratingOf(ProjectFile::load(file), "c1"), 3);
    heldWhile([&] { return a.real.close(); });
    EXPECT_FALSE(a.real.project());
    EXPECT_FALSE(fs::exists(ProjectLockFile::of(file)));
    heldWhile([&] { return a.real.open(file); });
    EXPECT_TRUE(a.real.project());
    EXPECT_TRUE(fs::exists(ProjectLockFile::of(file)));
}

// Where no turn at all can be had (neither the lock file nor the turn file can be made), a save of an open project
// does not land unguarded: its edit goes to a named copy, and the report says why.
TEST_F(Conflict, WithoutATurnTheEditGoesToACopyAndTheReportSaysWhy) {
    fs::create_directory(ProjectLockFile::of(file));
    fs::create_directory(ProjectLockFile::turnOf(file));
    Instance a(file);
    const std::string before = readFile(file);
    a.real.apply(ce::setRating("c2", 4));
    test::await(a.real.save());
    const std::vector<fs::path> copies = conflictCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u) << a.error();
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(ratingOf(ProjectFile::load(copies[0]), "c2"), 4);
    EXPECT_NE(a.error().find("could not take its turn beside other writers of the project (" +
                             ProjectLockFile::turnOf(file).string() + ": "),
              std::string::npos)
        << a.error();
    EXPECT_NE(a.error().find("Your unsaved edits were written to " + copies[0].string()), std::string::npos);
}

// Every later save after a conflict refreshes the same copy and says so in the status line only; Close then goes
// in one go.
TEST_F(Conflict, AConflictIsReportedOnceAndClosingGoesInOneGo) {
    Instance a(file), b(file);
    b.real.apply(ce::setRating("c1", 5));
    test::await(b.real.save());
    const std::string saved = readFile(file);

    QSignalSpy reports(&a.real, &ProjectStore::lastErrorChanged);
    for (int rating = 1; rating <= 3; ++rating) {
        a.real.apply(ce::setRating("c2", rating));
        test::await(a.real.save());
    }
    EXPECT_EQ(reports.count(), 1);
    expectKeptAside(a, saved);
    const fs::path copy = conflictCopies(dir.path()).at(0);
    EXPECT_EQ(a.real.editsKeptIn(), copy);
    EXPECT_EQ(a.real.statusMessage(),
              QStringLiteral("Edits saved to the copy “%1”.").arg(QString::fromStdString(copy.filename().string())));

    a.real.setLastError(std::nullopt);  // the alert dismissed
    a.real.apply(ce::setRating("c2", 4));
    test::await(a.real.close());
    EXPECT_FALSE(a.real.project());
    EXPECT_FALSE(a.real.lastError());
    EXPECT_EQ(reports.count(), 3) << "dismissed, then cleared by the close; never a second report";
    EXPECT_EQ(ratingOf(ProjectFile::load(copy), "c2"), 4);
    EXPECT_EQ(readFile(file), saved);
}

// A project file that can no longer be written, in a folder that takes no copy either (here: gone, as an unplugged
// drive is): the edits go to the data folder, the message says where, and Close goes in one go.
TEST_F(Conflict, EditsTheProjectsFolderCannotTakeGoToTheDataFolderAndClosingGoesInOneGo) {
    TempDir data;
    const fs::path folder = dir / "card";
    const fs::path onCard = folder / "Trip.qvdorvik";
    fs::create_directories(folder);
    ProjectFile::save(makeProject({makeClip("c1"), makeClip("c2")}), onCard, false);
    Instance a(onCard, data / "Conflict Copies");
    a.real.apply(ce::setRating("c2", 4));
    fs::rename(folder, dir / "card-unplugged");
    test::await(a.real.save());

    const std::vector<fs::path> copies = conflictCopies(data / "Conflict Copies");
    ASSERT_EQ(copies.size(), 1u);
    const std::string unreachable = "the project's drive is not reachable (its folder \u201C" + folder.string() +
                                    "\u201D is no longer the one the project was opened from)";
    EXPECT_EQ(a.error(), "Save failed: Failed to write " + onCard.string() + ": " + unreachable +
                             ". Your unsaved edits were written to " + copies[0].string() +
                             ", in Quivane Dorvik's data folder, as the project's folder did not take it (it is not "
                             "reachable); the project file keeps what it held at its last save, and the next save "
                             "tries it again.");
    EXPECT_EQ(ratingOf(ProjectFile::load(copies[0]), "c2"), 4);
    test::await(a.real.close());
    EXPECT_FALSE(a.real.project());
    // With nothing open, no save tries the file again.
    EXPECT_EQ(a.error(), "Save failed: Failed to write " + onCard.string() + ": " + unreachable +
                             ". Your unsaved edits were written to " + copies[0].string() +
                             ", in Quivane Dorvik's data folder, as the project's folder did not take it (it is not "
                             "reachable); the project file keeps what it held at its last save.")
        << "the report naming the copy stays shown";
}

// The project's drive unmounted lazily (its mount point left as an empty folder of the disk below, what is open there
// still reaching the drive), or its folder replaced by another of the same name: a save or a backup writes nothing at
// that path, not even the turn's file, and the edits go to the data folder. With the folder back where it was, the
// next save lands in it.
TEST_F(Conflict, AProjectWhoseFolderIsGoneWritesNothingAtItsPathAndKeepsItsEdits) {
    TempDir data;
    const fs::path real = dir / "drive";
    fs::create_directories(real);
    ProjectFile::save(makeProject({makeClip("c1"), makeClip("c2")}), real / "Trip.qvdorvik", false);
    const std::string saved = readFile(real / "Trip.qvdorvik");
    const auto nothingAt = [](const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        EXPECT_TRUE(names.empty()) << names.front();
    };
    // `at`: the folder the path names now; `held`: the project file in the folder that was opened.
    const auto refused = [&](Instance& a, const fs::path& at, const fs::path& held) {
        a.real.apply(ce::setRating("c2", 4));
        test::await(a.real.save());
        EXPECT_NE(a.error().find("the project's drive is not reachable"), std::string::npos) << a.error();
        EXPECT_TRUE(a.real.isDirty());
        const std::vector<fs::path> copies = conflictCopies(data / "Copies");
        ASSERT_FALSE(copies.empty());
        EXPECT_EQ(ratingOf(ProjectFile::load(copies.back()), "c2"), 4);
        EXPECT_TRUE(test::await(a.real.backupNow()));
        nothingAt(at);
        EXPECT_EQ(readFile(held), saved) << "nor through the folder still open";
    };
    {
        SCOPED_TRACE("replaced by a folder of the same name, then put back");
        const fs::path file = real / "Trip.qvdorvik";
        Instance a(file, data / "Copies");
        fs::rename(real, dir / "aside");
        fs::create_directories(real);
        refused(a, real, dir / "aside" / "Trip.qvdorvik");
        fs::remove(real);
        fs::rename(dir / "aside", real);
        test::await(a.real.save());
        EXPECT_EQ(a.error(), "");
        EXPECT_EQ(ratingOf(ProjectFile::load(file), "c2"), 4);
        test::await(a.real.close());
        ProjectFile::save(makeProject({makeClip("c1"), makeClip("c2")}), file, true);
    }
    const std::string before = readFile(real / "Trip.qvdorvik");
    DORVIK_FUSE_VIEW_OR_SKIP(view, real);
    SCOPED_TRACE("its drive unmounted lazily");
    Instance a(*view / "Trip.qvdorvik", data / "Copies");
    a.real.apply(ce::setRating("c1", 2));
    test::await(a.real.save());
    ASSERT_EQ(a.error(), "") << "saved through the drive while it is there";
    ASSERT_TRUE(view->unmountLazily());
    const std::string landed = readFile(real / "Trip.qvdorvik");
    EXPECT_NE(landed, before);
    a.real.apply(ce::setRating("c2", 4));
    test::await(a.real.save());
    EXPECT_NE(a.error().find("the project's drive is not reachable"), std::string::npos) << a.error();
    EXPECT_TRUE(test::await(a.real.backupNow()));
    nothingAt(view->path());
    EXPECT_EQ(readFile(real / "Trip.qvdorvik"), landed);
}

// A conflict reported and still shown when the project is closed: the report no longer asks to close it.
TEST_F(Conflict, AConflictShownAtCloseAsksOnlyToOpenTheProjectAgain) {
    Instance a(file), b(file);
    b.real.apply(ce::setRating("c1", 5));
    test::await(b.real.save());
    a.real.apply(ce::setRating("c2", 1));
    test::await(a.real.close());
    EXPECT_FALSE(a.real.project());
    const std::vector<fs::path> copies = conflictCopies(dir.path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(a.error(), "Save failed: Save aborted: " + file.string() +
                             " was changed elsewhere since it was opened or last saved here (by another running copy "
                             "of Quivane Dorvik, another program or a hand edit), so it was not overwritten. Your "
                             "unsaved edits were written to " + copies[0].string() +
                             ". To go on, open the project again to continue from the file on disk; take across from "
                             "that copy what you still need.");
}

// Opened through a link, the project lives at the file the link names: saves, the lock and the cache go there, and
// the link stays a link.
TEST_F(Conflict, AProjectOpenedThroughALinkSavesTheFileItNamesAndTheLinkStays) {
    const fs::path real = fs::canonical(file);
    const fs::path link = dir / "Link.qvdorvik";
    fs::create_symlink("Shoot.qvdorvik", link);
    Instance a(link);
    EXPECT_EQ(a.real.filePath(), real);
    EXPECT_EQ(a.project().filePath, real.string());
    a.real.apply(ce::setRating("c2", 4));
    test::await(a.real.save());
    EXPECT_EQ(a.error(), "");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ratingOf(ProjectFile::load(real), "c2"), 4);
    EXPECT_FALSE(fs::exists(project_lock::lockFile(link)));
    ProjectLockHolder other = project_lock::thisProcess();
    other.token = "another instance";
    EXPECT_TRUE(project_lock::join(real, other, false).others.heldElsewhere());
}

// The conflict copy goes beside the project on any drive that can rename at all: the copy lands under its own
// name and the file another instance saved stays as it was.
void keepsTheEditsAsideIn(const fs::path& folder) {
    const fs::path file = folder / "Shoot.qvdorvik";
    ProjectFile::save(makeProject({makeClip("c1"), makeClip("c2")}), file, false);
    Instance a(file), b(file);
    const std::string saved = saveFromAnOlderState(a, b, file);
    keptAside(a, file, saved);
}

TEST(ConflictCopy, LandsBesideTheProjectOnEveryDrive) {
    for (const DriveKind& kind : kDriveKinds) {
        SCOPED_TRACE(kind.what);
        const DriveCalls::ScopedRefusals refusals(kind.refusals);
        TempDir dir;
        keepsTheEditsAsideIn(dir.path());
    }
}

TEST(DrivesOnFuse, AConflictCopyLandsBesideAProjectOnAnExFatDrive) {
    DORVIK_FUSE_DRIVE_OR_SKIP(drive, FuseDrive::Format::exFAT);
    keepsTheEditsAsideIn(drive->path());
}

}  // namespace
}  // namespace dorvik
