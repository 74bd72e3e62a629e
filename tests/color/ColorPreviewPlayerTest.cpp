#include "color/ui/ColorPreviewPlayer.h"

#include "color/ColorRig.h"
#include "platform/media/MediaPlayer.h"
#include "review/PlayerEngine.h"
#include "support/Await.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <coroutine>
#include <functional>
#include <map>

namespace dorvik {
namespace {

using color_test::clip;
using color_test::grade;

// Holds the bakes until the test lets them finish, one at a time or all.
struct Gate {
    std::vector<std::coroutine_handle<>> waiting;
    auto wait() {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const { return false; }
            void await_suspend(std::coroutine_handle<> h) { gate.waiting.push_back(h); }
            void await_resume() const {}
        };
        return Awaiter{*this};
    }
    void releaseOne() {
        ASSERT_FALSE(waiting.empty());
        auto h = waiting.front();
        waiting.erase(waiting.begin());
        h.resume();
    }
};

// A grade filter that says which exposure it was baked for, and whether as the quick draft.
struct Baked {
    double exposure;
    bool draft;
    void operator()(VideoFrame&) const {}
};

struct PreviewRig {
    PreviewRig() {
        ColorPreviewPlayer::Builders b;
        b.shape = [this](std::filesystem::path path, std::optional<int> rotation)
            -> QCoro::Task<std::optional<VideoComposition>> {
            ++shapes;
            VideoComposition c;
            c.renderWidth = rotation ? 90 : 160;
            c.renderHeight = 90;
            (void)path;
            co_return c;
        };
        b.grade = [this](ColorAdjustment g, bool draft, StopFlagPtr stop) -> QCoro::Task<FrameFilter> {
            baked.push_back(g.exposure);
            drafts.push_back(draft);
            stops.push_back(stop);
            co_await gate.wait();
            co_return FrameFilter(Baked{g.exposure, draft});
        };
        preview = std::make_unique<ColorPreviewPlayer>(engine, std::move(b), true);
    }
    void install(const std::string& name) {
        test::await(engine.load("/nowhere/" + name + ".mov"));
        ASSERT_TRUE(engine.player().currentItem());
    }
    std::optional<double> shownExposure() const {
        const auto item = engine.player().currentItem();
        if (!item || !item->videoComposition()) return std::nullopt;
        const Baked* b = item->videoComposition()->picture.grade.target<Baked>();
        return b ? std::optional(b->exposure) : std::nullopt;
    }
    bool shownIsDraft() const {
        const auto item = engine.player().currentItem();
        const Baked* b = item && item->videoComposition() ? item->videoComposition()->picture.grade.target<Baked>()
                                                          : nullptr;
        return b && b->draft;
    }
    // Lets the refine timer (set to no delay) fire.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    static MediaPlayer::Options silent() {
        MediaPlayer::Options o;
        o.audioOutput = false;
        return o;
    }

    PlayerEngine engine{silent()};
    Gate gate;
    int shapes = 0;
    std::vector<double> baked;
    std::vector<bool> drafts;
    std::vector<StopFlagPtr> stops;  // by bake
    std::unique_ptr<ColorPreviewPlayer> preview;
};

TEST(ColorPreviewPlayer, TheShapeIsPreparedOnceAndAtMostOneBakeRunsWithTheNewestWaiting) {
    PreviewRig r;
    r.install("A");
    const VideoItem a = clip("A");
    r.preview->rebuild(a, grade(0.1));
    r.preview->rebuild(a, grade(0.2));  // waits
    r.preview->rebuild(a, grade(0.3));  // replaces the one waiting
    EXPECT_EQ(r.baked, std::vector<double>{0.1});
    r.gate.releaseOne();
    EXPECT_EQ(r.shownExposure(), 0.1) << "a finished bake shows while the newest is baked";
    EXPECT_EQ(r.baked, (std::vector<double>{0.1, 0.3}));
    r.gate.releaseOne();
    EXPECT_EQ(r.shownExposure(), 0.3);
    EXPECT_EQ(r.shapes, 1) << "prepared once for the clip";
    EXPECT_EQ(r.engine.player().currentItem()->videoComposition()->renderWidth, 160);

    // A draft that changes nothing drops the composition at once; the bake still running then shows nothing.
    r.preview->rebuild(a, grade(0.5));
    r.preview->rebuild(a, grade(0, false));
    EXPECT_FALSE(r.engine.player().currentItem()->videoComposition());
    r.gate.releaseOne();
    EXPECT_FALSE(r.engine.player().currentItem()->videoComposition());

    // The preview switch off with a manual rotation: the turned shape without a grade.
    VideoItem turned = clip("A");
    turned.manualRotationDegrees = 0;
    r.preview->setPreviewEnabled(false);
    r.preview->rebuild(turned, grade(0.5));
    ASSERT_TRUE(r.engine.player().currentItem()->videoComposition());
    EXPECT_EQ(r.engine.player().currentItem()->videoComposition()->renderWidth, 90);
    EXPECT_FALSE(r.shownExposure());
    EXPECT_EQ(r.shapes, 2);
}

TEST(ColorPreviewPlayer, ALateBakeNeverGradesAnotherItemOrTheWorkspaceThatFollows) {
    {
        // Another clip replaced the item while the bake ran.
        PreviewRig r;
        r.install("A");
        r.preview->rebuild(clip("A"), grade(0.7));
        r.install("B");
        r.gate.releaseOne();
        EXPECT_FALSE(r.engine.player().currentItem()->videoComposition());
        EXPECT_EQ(r.preview->compositionsApplied(), 0);
    }
    {
        // The colour workspace was left; the same item now plays in another workspace.
        PreviewRig r;
        r.install("A");
        r.preview->rebuild(clip("A"), grade(0.7));
        r.preview->endSession();
        r.gate.releaseOne();
        EXPECT_FALSE(r.engine.player().currentItem()->videoComposition());
    }
    {
        // The screen itself went.
        PreviewRig r;
        r.install("A");
        r.preview->rebuild(clip("A"), grade(0.7));
        r.preview.reset();
        r.gate.releaseOne();
        EXPECT_FALSE(r.engine.player().currentItem()->videoComposition());
    }
}

TEST(ColorPreviewPlayer, EachStepShowsAQuickDraftThatTheFullGradeReplacesOnceTheDraftRests) {
    PreviewRig r;
    r.install("A");
    r.preview->setRefineDelay(std::chrono::milliseconds(0));
    const VideoItem a = clip("A");
    // A drag: every step is baked as a draft, and none is refined while the next one waits.
    r.preview->rebuild(a, grade(0.1));
    r.preview->rebuild(a, grade(0.2));
    r.gate.releaseOne();
    r.settle();
    r.gate.releaseOne();
    EXPECT_EQ(r.shownExposure(), 0.2);
    EXPECT_TRUE(r.shownIsDraft());
    EXPECT_EQ(r.drafts, (std::vector<bool>{true, true}));
    EXPECT_TRUE(r.preview->isBuilding()) << "the full grade is still to come";

    // The drag stopped: the full grade of the last step replaces its draft, and nothing more is baked.
    r.settle();
    ASSERT_EQ(r.baked.size(), 3u);
    EXPECT_EQ(r.baked.back(), 0.2);
    EXPECT_FALSE(r.drafts.back());
    r.gate.releaseOne();
    EXPECT_EQ(r.shownExposure(), 0.2);
    EXPECT_FALSE(r.shownIsDraft());
    r.settle();
    EXPECT_EQ(r.baked.size(), 3u);
    EXPECT_FALSE(r.preview->isBuilding());

    // A step while the full grade bakes: that grade is not put over the newer step, which is refined in turn.
    r.preview->rebuild(a, grade(0.3));
    r.gate.releaseOne();
    r.settle();
    r.preview->rebuild(a, grade(0.4));
    r.gate.releaseOne();  // the full grade of 0.3
    EXPECT_EQ(r.shownExposure(), 0.3);
    EXPECT_TRUE(r.shownIsDraft());
    r.gate.releaseOne();
    EXPECT_EQ(r.shownExposure(), 0.4);
    EXPECT_TRUE(r.shownIsDraft());
    r.settle();
    r.gate.releaseOne();
    EXPECT_EQ(r.shownExposure(), 0.4);
    EXPECT_FALSE(r.shownIsDraft());
    EXPECT_EQ(r.drafts, (std::vector<bool>{true, true, false, true, false, true, false}));

    // Leaving the workspace with a draft on the item bakes no full grade for it.
    r.preview->rebuild(a, grade(0.5));
    r.gate.releaseOne();
    r.preview->endSession();
    r.settle();
    EXPECT_EQ(r.baked.size(), 8u);
    EXPECT_FALSE(r.preview->isBuilding());
}

// A full grade being baked is stopped as soon as it cannot be shown, so that the next draft does not wait for
// it; a draft bake is never stopped, because during a drag it is what shows the slider moving.
TEST(ColorPreviewPlayer, AFullBakeMadeUselessIsStoppedAndADraftBakeIsNot) {
    struct Case {
        const char* what;
        std::function<void(PreviewRig&)> supersede;
    };
    const Case cases[] = {
        {"a newer step", [](PreviewRig& r) { r.preview->rebuild(clip("A"), grade(0.2)); }},
        {"a step that makes the draft neutral", [](PreviewRig& r) { r.preview->rebuild(clip("A"), grade(0, false)); }},
        {"another clip loaded", [](PreviewRig& r) { r.preview->loadIfNeeded(clip("B"), grade(0.2)); }},
        {"the workspace left", [](PreviewRig& r) { r.preview->endSession(); }},
    };
    for (const Case& c : cases) {
        PreviewRig r;
        r.install("A");
        r.preview->setRefineDelay(std::chrono::milliseconds(0));
        r.preview->rebuild(clip("A"), grade(0.1));
        r.gate.releaseOne();
        r.settle();
        ASSERT_EQ(r.drafts, (std::vector<bool>{true, false})) << c.what << ": the full grade bakes";
        EXPECT_FALSE(r.stops[0]->stopRequested()) << c.what;
        EXPECT_FALSE(r.stops[1]->stopRequested()) << c.what;
        c.supersede(r);
        EXPECT_TRUE(r.stops[1]->stopRequested()) << c.what;
        // The stopped bake's picture (here it finishes anyway) is not put on the item.
        const int applied = r.preview->compositionsApplied();
        r.gate.releaseOne();
        EXPECT_EQ(r.preview->compositionsApplied(), applied) << c.what;
        while (!r.gate.waiting.empty()) r.gate.releaseOne();
    }
    {
        // A step during a draft bake waits for it and leaves it running.
        PreviewRig r;
        r.install("A");
        r.preview->rebuild(clip("A"), grade(0.1));
        r.preview->rebuild(clip("A"), grade(0.2));
        EXPECT_FALSE(r.stops[0]->stopRequested());
        r.gate.releaseOne();
        EXPECT_EQ(r.shownExposure(), 0.1);
        r.gate.releaseOne();
        EXPECT_EQ(r.shownExposure(), 0.2);
    }
}

TEST(ColorPreviewPlayer, NothingIsBuiltBeforeAClipIsInThePlayer) {
    PreviewRig r;
    r.preview->rebuild(clip("A"), grade(0.7));
    EXPECT_EQ(r.preview->buildsStarted(), 0);
    EXPECT_TRUE(r.baked.empty());
}

}  // namespace
}  // namespace dorvik
