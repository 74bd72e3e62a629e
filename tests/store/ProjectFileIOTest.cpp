/*
 * Runs project saves, loads and imports on real files in a temporary folder through the
 * asynchronous interface. One test checks that results and typed errors come back through the
 * awaited task, the other that saves issued together complete in the order of issue.
 */
#include "store/ProjectFileIO.h"

#include "support/Await.h"
#include "support/Samples.h"
#include "support/Fixtures.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

#include <vector>

using namespace dorvik;

namespace {

// True when the task fails with an E.
template <class E, class T>
bool failsWith(QCoro::Task<T> task) {
    // Success and an error of another type both give false, so an expectation of true also pins
    // down the type of the error.
    try {
        test::await(std::move(task));
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

}  // namespace

TEST(ProjectFileIO, RunsTheFileOperationsAndPassesTheirErrorsBack) {
    test::TempDir dir;
    ProjectFileIO io;
    const auto file = dir / "p.qvdorvik";
    test::await(io.save(test::smallProject(2, 1), file, false));
    const Project loaded = test::await(io.load(file));
    EXPECT_EQ(loaded.videos.size(), 2u);
    EXPECT_EQ(loaded.filePath, file.string());

    // The file holds 2 clips by now, so replacing it with a project of 1 trips the guard, whether
    // asked directly or by the save. Passing true further down lets that same save through.
    EXPECT_TRUE(failsWith<ProjectFileIO::SaveError>(io.checkDiskGuard(test::smallProject(1), file)));
    EXPECT_TRUE(failsWith<ProjectFileIO::SaveError>(io.save(test::smallProject(1), file, false)));
    EXPECT_TRUE(failsWith<ProjectFileIO::LoadError>(io.load(dir / "missing.qvdorvik")));
    EXPECT_TRUE(failsWith<ProjectFileIO::ImportError>(io.importLegacyProject(dir / "gone.quivane", dir / "n.qvdorvik")));
    test::await(io.save(test::smallProject(1), file, true));
    EXPECT_EQ(test::await(io.load(file)).videos.size(), 1u);
}

TEST(ProjectFileIO, QueuedSavesRunOneAfterAnotherInOrder) {
    test::TempDir dir;
    ProjectFileIO io;
    const auto file = dir / "p.qvdorvik";
    // Issued together, each save's guard sees the save before it complete; out of order, a smaller one would trip.
    std::vector<QCoro::Task<>> saves;
    // All eight tasks exist before the first is awaited. Were the save of 5 clips to land before
    // that of 3, the latter would shrink the file and be refused.
    for (std::size_t clips = 1; clips <= 8; ++clips) saves.push_back(io.save(test::smallProject(clips), file, false));
    for (auto& save : saves) EXPECT_FALSE(failsWith<ProjectFileIO::SaveError>(std::move(save)));
    EXPECT_EQ(test::await(io.load(file)).videos.size(), 8u);
}
