// The names of a project's lock, turn and break files: the classic ones that earlier versions use wherever they fit in
// a file name, and shortened ones that fit where they do not. How a wait for the project's turn is told.
#include "model/ProjectLockFile.h"
#include "platform/base/DriveCalls.h"
#include "platform/base/RunningProcess.h"
#include "platform/base/Text.h"
#include "platform/base/TurnFile.h"
#include "support/LongNames.h"
#include "support/TempFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace dorvik;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The lock, turn and break file names of the project file `name`.
std::vector<std::string> namesOf(const std::string& name) {
    const fs::path file = fs::path("/projects") / name;
    const fs::path turn = ProjectLockFile::turnOf(file);
    return {ProjectLockFile::of(file).filename().string(), turn.filename().string(),
            TurnFile::breakOf(turn).filename().string()};
}

}  // namespace

TEST(ProjectLockFile, NamesKeepTheirClassicFormWhereverItFitsAndFitWhereItDoesNot) {
    struct Case {
        const char* what;
        std::string name;
        // Whether the lock, turn and break names keep their classic forms.
        std::vector<bool> kept;
    };
    const std::string extension = ".qvdorvik";
    const std::vector<Case> cases{
        {"a short name", "Trip" + extension, {true, true, true}},
        {"243 bytes: a break name of exactly 255", std::string(234, 'a') + extension, {true, true, true}},
        {"244 bytes: a break name of 256", std::string(235, 'a') + extension, {true, true, false}},
        {"246 bytes of CJK", test::repeated(test::kCjkCharacter, 79) + extension, {true, true, false}},
        {"249 bytes: lock and turn names of exactly 255", std::string(240, 'a') + extension, {true, true, false}},
        {"250 bytes: lock and turn names of 256", std::string(241, 'a') + extension, {false, false, false}},
        {"255 bytes of CJK", test::repeated(test::kCjkCharacter, 82) + extension, {false, false, false}},
        {"255 letters", std::string(246, 'a') + extension, {false, false, false}},
        {"255 bytes of four-byte characters",
         "a" + test::repeated(test::kFourByteCharacter, 61) + "b" + extension,
         {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LE(c.name.size(), 255u);
        const std::vector<std::string> names = namesOf(c.name);
        const std::vector<std::string> classic{"." + c.name + ".lock", "." + c.name + ".turn", names[1] + ".break"};
        const std::vector<std::string> suffixes{".lock", ".turn", ".break"};
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i] == classic[i], c.kept[i]) << names[i];
            EXPECT_LE(names[i].size(), 255u) << names[i];
            EXPECT_TRUE(text::isValidUtf8(names[i])) << names[i];
            EXPECT_TRUE(names[i].starts_with(classic[i].substr(0, 200))) << names[i];
            EXPECT_TRUE(names[i].ends_with(suffixes[i])) << names[i];
        }
        EXPECT_EQ(ProjectLockFile::of(fs::path("/projects") / c.name).parent_path(), "/projects");
    }
}

// Two long names that share their start never share a lock: each shortened name tells its whole name.
TEST(ProjectLockFile, LongNamesThatStartAlikeGetNamesOfTheirOwn) {
    const std::string extension = ".qvdorvik";
    const std::vector<std::pair<std::string, std::string>> pairs{
        {std::string(246, 'a') + extension, std::string(240, 'a') + std::string(6, 'b') + extension},
        {test::repeated(test::kCjkCharacter, 82) + extension,
         test::repeated(test::kCjkCharacter, 80) + test::repeated("文", 2) + extension},
    };
    for (const auto& [one, other] : pairs) {
        ASSERT_EQ(one.size(), 255u);
        ASSERT_EQ(one.substr(0, 240), other.substr(0, 240));
        const std::vector<std::string> ones = namesOf(one);
        const std::vector<std::string> others = namesOf(other);
        for (std::size_t i = 0; i < ones.size(); ++i) {
            EXPECT_NE(ones[i], others[i]) << ones[i];
            EXPECT_LE(std::max(ones[i].size(), others[i].size()), 255u) << ones[i];
        }
    }
}

// A wait for the project's turn is told once it lasts, with whom it waits for, and its end, whichever way the holder
// took the turn: the lock file's bytes and the turn file (where the drive takes locks), or the turn file alone.
TEST(ProjectLockFile, AWaitForTheTurnIsToldWhicheverWayItsHolderTookIt) {
    for (const bool locks : {true, false}) {
        SCOPED_TRACE(locks ? "the holder locked the lock file's bytes" : "the drive refuses locks");
        test::TempDir dir;
        const fs::path file = dir / "Trip.qvdorvik";
        std::optional<DriveCalls::ScopedRefusals> noLocks;
        if (!locks) noLocks.emplace(DriveCalls::Refusals{.lock = ENOLCK}, DriveCalls::Reach::everyThread);
        std::optional<ProjectLockFile> held(ProjectLockFile::take(file));
        std::mutex mutex;
        std::vector<std::optional<TurnWait>> told;
        TurnFile::Limits limits;
        limits.noticeAfter = 50ms;
        limits.onWait = [&](const std::optional<TurnWait>& wait) {
            const std::lock_guard guard(mutex);
            told.push_back(wait);
        };
        std::thread waiter([&] { const ProjectLockFile taken = ProjectLockFile::take(file, limits); });
        const auto toldYet = [&] {
            const std::lock_guard guard(mutex);
            return !told.empty();
        };
        for (int i = 0; i < 1000 && !toldYet(); ++i) std::this_thread::sleep_for(10ms);
        held.reset();
        waiter.join();
        const TurnWait holder{RunningProcess::hostName(), RunningProcess::userName(), false, limits.outlived};
        EXPECT_EQ(told, (std::vector<std::optional<TurnWait>>{holder, std::nullopt}));
    }
}
