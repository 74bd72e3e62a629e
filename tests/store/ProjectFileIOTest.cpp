#include "store/ProjectFileIO.h"

#include "support/Samples.h"
#include "support/Fixtures.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <vector>

using namespace dorvik;

namespace {

// True when the task fails with an E. The failure is caught inside a coroutine: waitFor itself would never
// return from a task that throws.
template <class E, class T>
bool failsWith(QCoro::Task<T> task) {
    auto outcome = [](QCoro::Task<T> t) -> QCoro::Task<int> {
        try {
            co_await std::move(t);
        } catch (const E&) {
            co_return 1;
        } catch (...) {
            co_return 2;
        }
        co_return 0;
    };
    return QCoro::waitFor(outcome(std::move(task))) == 1;
}

}  // namespace

TEST(ProjectFileIO, RunsTheFileOperationsAndPassesTheirErrorsBack) {
    test::TempDir dir;
    ProjectFileIO io;
    const auto file = dir / "p.qvdorvik";
    QCoro::waitFor(io.save(test::smallProject(2, 1), file, false));
    const Project loaded = QCoro::waitFor(io.load(file));
    EXPECT_EQ(loaded.videos.size(), 2u);
    EXPECT_EQ(loaded.filePath, file.string());

    EXPECT_TRUE(failsWith<ProjectFileIO::SaveError>(io.checkDiskGuard(test::smallProject(1), file)));
    EXPECT_TRUE(failsWith<ProjectFileIO::SaveError>(io.save(test::smallProject(1), file, false)));
    EXPECT_TRUE(failsWith<ProjectFileIO::LoadError>(io.load(dir / "missing.qvdorvik")));
    EXPECT_TRUE(failsWith<ProjectFileIO::ImportError>(io.importLegacyProject(dir / "gone.quivane", dir / "n.qvdorvik")));
    QCoro::waitFor(io.save(test::smallProject(1), file, true));
    EXPECT_EQ(QCoro::waitFor(io.load(file)).videos.size(), 1u);
}

TEST(ProjectFileIO, QueuedSavesRunOneAfterAnotherInOrder) {
    test::TempDir dir;
    ProjectFileIO io;
    const auto file = dir / "p.qvdorvik";
    // Issued together, each save's guard sees the save before it complete; out of order, a smaller one would trip.
    std::vector<QCoro::Task<>> saves;
    for (std::size_t clips = 1; clips <= 8; ++clips) saves.push_back(io.save(test::smallProject(clips), file, false));
    for (auto& save : saves) EXPECT_FALSE(failsWith<ProjectFileIO::SaveError>(std::move(save)));
    EXPECT_EQ(QCoro::waitFor(io.load(file)).videos.size(), 8u);
}
