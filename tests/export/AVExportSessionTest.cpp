#include "export/AVExportSession.h"

#include "platform/base/TaskCancelled.h"
#include "platform/media/MediaAsset.h"
#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using AVExportSession::SessionError;

namespace {

struct Outcome {
    std::optional<SessionError> error;
    bool cancelled = false;
    std::vector<double> progress;
    bool allOnMainThread = true;
};

Outcome run(AVExportSession::Request request, StopFlagPtr stop = {}, bool stopAtFirstReport = false) {
    Outcome outcome;
    test::await([&]() -> QCoro::Task<> {
        auto progress = [&](double p) {
            outcome.progress.push_back(p);
            outcome.allOnMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
            if (stopAtFirstReport && stop) stop->requestStop();
        };
        try {
            co_await AVExportSession::exportMedia(request, progress, stop);
        } catch (const SessionError& e) {
            outcome.error = e;
        } catch (const TaskCancelled&) {
            outcome.cancelled = true;
        }
    }());
    return outcome;
}

std::vector<std::string> leftovers(const fs::path& folder) { return namesStartingWith(folder, ".tmp."); }

ColorAdjustment warmGrade() {
    ColorAdjustment grade;
    grade.enabled = true;
    grade.temperature = 0.3;
    return grade;
}

}  // namespace

TEST(AVExportSessionTest, ExportsIntoNewFoldersReplacingTheDestination) {
    TempDir dir;
    const auto clip = makeClip(dir);
    const auto destination = dir / "a" / "b" / "c" / "out.mp4";
    writeFile(destination, "old");
    const auto outcome = run({clip, destination, ExportPreset::passthrough, std::pair(0.5, 1.5), {}, {}});
    ASSERT_FALSE(outcome.error) << outcome.error->what();
    EXPECT_NEAR(MediaAsset::open(destination).duration().seconds(), 1.0, 0.04);
    ASSERT_GE(outcome.progress.size(), 2u);
    EXPECT_EQ(outcome.progress.back(), 1.0);
    EXPECT_TRUE(outcome.allOnMainThread);
    EXPECT_TRUE(leftovers(destination.parent_path()).empty());
}

TEST(AVExportSessionTest, InvalidRangesAndUnopenableSources) {
    TempDir dir;
    const auto clip = makeClip(dir);
    struct Case {
        double in, out;
        std::string text;
    };
    for (const Case& c : {Case{2, 2, "Time range invalid: in=2.0, out=2.0"},
                          Case{3, 1.5, "Time range invalid: in=3.0, out=1.5"},
                          Case{NAN, 1, "Time range invalid: in=nan, out=1.0"}}) {
        const auto folder = dir / "ranges";
        const auto outcome = run({clip, folder / "x.mp4", ExportPreset::highestQuality, std::pair(c.in, c.out), {}, {}});
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), SessionError::Kind::timeRangeInvalid);
        EXPECT_EQ(std::string(outcome.error->what()), c.text);
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
    }
    const auto outcome = run({makeTextMov(dir), dir / "y.mp4", ExportPreset::highestQuality, {}, {}, {}});
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(std::string(outcome.error->what()), "The export session could not be created for notes.mov");
}

TEST(AVExportSessionTest, FailureAndCancellationKeepTheOldFile) {
    TempDir dir;
    const auto clip = makeClip(dir);
    const auto destination = dir / "out.mp4";
    writeFile(destination, "old");

    const auto failed = run({clip, destination, ExportPreset::passthrough, std::pair(10.0, 12.0), {}, {}});
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->kind(), SessionError::Kind::exportFailed);
    EXPECT_TRUE(std::string(failed.error->what()).starts_with("Export failed: ")) << failed.error->what();

    const auto cancelled =
        run({clip, destination, ExportPreset::highestQuality, {}, {}, {}}, StopFlag::make(), true);
    EXPECT_FALSE(cancelled.error);
    EXPECT_TRUE(cancelled.cancelled);

    EXPECT_EQ(readFile(destination), "old");
    EXPECT_TRUE(leftovers(dir.path()).empty());
}

TEST(AVExportSessionTest, GradeIsAskedForOnlyWhenItCanApply) {
    TempDir dir;
    const auto clip = makeClip(dir, "clip.mp4", 0.5);
    int asked = 0, filtered = 0;
    const AVExportSession::GradeFilterMaker maker = [&](const ColorAdjustment&) -> FrameFilter {
        ++asked;
        return [&](VideoFrame&) { ++filtered; };
    };
    ColorAdjustment disabled = warmGrade();
    disabled.enabled = false;
    struct Case {
        ExportPreset preset;
        std::optional<ColorAdjustment> grade;
        int asks;
    };
    for (const Case& c : {Case{ExportPreset::passthrough, warmGrade(), 0},
                          Case{ExportPreset::highestQuality, disabled, 0},
                          Case{ExportPreset::highestQuality, std::nullopt, 0},
                          Case{ExportPreset::hd1920x1080, warmGrade(), 1}}) {
        asked = filtered = 0;
        const auto outcome = run({clip, dir / "g.mp4", c.preset, {}, c.grade, maker});
        ASSERT_FALSE(outcome.error) << outcome.error->what();
        EXPECT_EQ(asked, c.asks) << exportPresetName(c.preset);
        EXPECT_EQ(filtered > 0, c.asks > 0) << exportPresetName(c.preset);
    }
    // A grade the colour service cannot build exports ungraded.
    const auto outcome = run({clip, dir / "h.mp4", ExportPreset::highestQuality, {}, warmGrade(),
                              [](const ColorAdjustment&) { return FrameFilter{}; }});
    EXPECT_FALSE(outcome.error);
}

TEST(AVExportSessionTest, ConcurrentExportsIntoOneFolder) {
    TempDir dir;
    const auto clip = makeClip(dir);
    std::optional<SessionError> first, second;
    test::await([&]() -> QCoro::Task<> {
        auto a = AVExportSession::exportMedia({clip, dir / "out" / "a.mp4", ExportPreset::passthrough, {}, {}, {}}, {});
        auto b = AVExportSession::exportMedia({clip, dir / "out" / "b.mp4", ExportPreset::passthrough, {}, {}, {}}, {});
        co_await a;
        co_await b;
    }());
    EXPECT_TRUE(fs::exists(dir / "out" / "a.mp4"));
    EXPECT_TRUE(fs::exists(dir / "out" / "b.mp4"));
    EXPECT_TRUE(leftovers(dir / "out").empty());
    const auto name = AVExportSession::temporaryName();
    EXPECT_TRUE(name.starts_with(".tmp." + std::to_string(::getpid()) + "."));
    EXPECT_EQ(name.size(), (".tmp." + std::to_string(::getpid()) + ".").size() + 36 + 4);
}
