/*
 * Drives the reframe queue with a fake renderer, so that order, cancelling and bookkeeping can be
 * checked without encoding video. Everything runs on one thread: append starts the first job
 * before it returns, and later steps happen only while a test pumps the Qt event loop. A test
 * binds a store, appends jobs, releases or cancels them by destination, waits until the queue is
 * idle, and then reads job statuses, the project's derivatives and the recent folders. The last
 * test checks the parameters recorded with a derivative on their own.
 */
#include "reframe/ReframeQueueService.h"

#include "model/Project.h"
#include "platform/Settings.h"
#include "reframe/ReframeDerivative.h"
#include "reframe/ReframePreferences.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"
#include "support/TempFiles.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <map>

using namespace dorvik;
using namespace dorvik::test;
namespace fs = std::filesystem;
using Job = ReframeQueueService::Job;
using Status = Job::Status;

namespace {

// Renders nothing: each render waits until the test lets its destination through, or its token is hard.
struct FakeRenders {
    std::set<fs::path> released;
    std::vector<fs::path> started;
    int concurrent = 0, mostConcurrent = 0;

    // The returned callable keeps a pointer to this object, so the object must outlive any queue
    // that holds the callable.
    ReframeQueueService::Renderer renderer() {
        return [this](ReframeExportService::Input input, std::shared_ptr<CancelToken> token,
                      std::function<void(double)> progress) -> QCoro::Task<fs::path> {
            started.push_back(input.destination);
            // Counts the render in before taking the maximum, so the peak includes this one; a
            // peak of 1 proves that no two renders overlapped.
            mostConcurrent = std::max(mostConcurrent, ++concurrent);
            progress(0.5);
            // The release is looked up before the first sleep, so a destination released in
            // advance finishes without waiting. Otherwise the coroutine sleeps in short steps,
            // which lets the event loop run the test's other work.
            while (!released.contains(input.destination) && token->stage() != CancelStage::hard)
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            // Counted out before the throw below, so a cancelled render does not stay in the
            // count.
            --concurrent;
            // A hard token wins even if the destination was released too, and because this comes
            // before the write, a cancelled render leaves no file.
            if (token->stage() == CancelStage::hard) throw ReframeExportService::ServiceError::cancelled();
            writeFile(input.destination, "video");
            co_return input.destination;
        };
    }
};

// A queue wired to a real settings file, a store with an open project and the fake renderer. The
// order of members matters: the queue takes the renderer and the preferences, so both are declared
// before it and destroyed after it.
struct QueueRig {
    TempDir dir;
    StoreRig rig;
    Settings settings{QString::fromStdString((dir / "prefs.ini").string())};
    ReframePreferences prefs{settings, dir.path()};
    FakeRenders renders;
    ReframeQueueService queue{renders.renderer(), prefs};
    std::vector<bool> runningChanges;

    QueueRig() {
        QObject::connect(&queue, &ReframeQueueService::isRunningChanged, [this](bool r) { runningChanges.push_back(r); });
        fs::create_directories(dir / "footage");
        fs::create_directories(dir / "out");
        Project p = makeProject(1);
        p.filePath = (dir / "P1.qvdorvik").string();
        rig.store.setProject(p);
        rig.store.setFilePath(fs::path(p.filePath));
        // Approves only the footage folder, and for this project's file path; a source anywhere
        // else is refused.
        rig.roots->approveRoot(dir / "footage", p.filePath);
    }

    // Passing false for approved puts the source in a folder outside the approved root, which
    // makes the queue refuse the job. The source file itself is not created, as the fake renderer
    // does not open it.
    Job job(const std::string& id, bool approved = true) {
        Job j;
        j.id = id;
        j.sourceVideoId = "clip-" + id;
        j.displayName = id + ".mov → 9:16";
        j.aspectPreset = ReframeAspectPreset::vertical9x16;
        j.input.source = (approved ? dir / "footage" : dir / "elsewhere") / (id + ".mov");
        j.input.destination = dir / "out" / (id + ".mp4");
        j.input.outputWidth = 1080;
        j.input.outputHeight = 1920;
        j.input.crop = {0.25, 0, 0.5, 1};
        return j;
    }
    // Must build the same path as the destination in job(), since the renderer matches on the
    // whole path.
    void release(const std::string& id) { renders.released.insert(dir / "out" / (id + ".mp4")); }

    // The id must be in the queue, because the search result is dereferenced directly.
    const Job& at(const std::string& id) const {
        return *std::find_if(queue.jobs().begin(), queue.jobs().end(), [&](const Job& j) { return j.id == id; });
    }
    std::vector<Status> statuses() const {
        std::vector<Status> out;
        for (const Job& j : queue.jobs()) out.push_back(j.status);
        return out;
    }
    // Lets the event loop run until `done` holds.
    template <class F>
    void until(F done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Returns only when the queue stops, so every job still to be rendered must have been released
    // or cancelled first; otherwise this loops forever.
    void untilIdle() {
        until([&] { return !queue.isRunning(); });
    }
    // Needs an open project in the store.
    const std::vector<Derivative>& derivatives() const { return rig.store.project()->derivatives; }
};

}  // namespace

TEST(ReframeQueue, WithoutAStoreEveryJobFailsInOrder) {
    TempDir dir;
    Settings settings{QString::fromStdString((dir / "prefs.ini").string())};
    ReframePreferences prefs{settings, dir.path()};
    FakeRenders renders;
    ReframeQueueService queue{renders.renderer(), prefs};
    std::vector<std::string> failedOrder;
    bool everRunning = false;
    QObject::connect(&queue, &ReframeQueueService::isRunningChanged, [&](bool r) { everRunning |= r; });
    // The list is rebuilt from the queue at each signal, so after the last signal it holds all
    // failed ids in queue order.
    QObject::connect(&queue, &ReframeQueueService::jobsChanged, [&] {
        failedOrder.clear();
        for (const Job& j : queue.jobs())
            if (j.status == Status::failed) failedOrder.push_back(j.id);
    });
    std::vector<Job> jobs(3);
    for (int i = 0; i < 3; ++i) jobs[i].id = "J" + std::to_string(i);
    queue.append(jobs);
    // No event loop has run by now: without a store the jobs fail inside append itself.
    EXPECT_EQ(failedOrder, (std::vector<std::string>{"J0", "J1", "J2"}));
    for (const Job& j : queue.jobs()) EXPECT_EQ(j.errorMessage, "No project store bound to the queue.");
    // The flag is only ever switched on, so even a brief running state would show up here.
    EXPECT_FALSE(everRunning);
    EXPECT_TRUE(renders.started.empty());
}

TEST(ReframeQueue, RunsOneJobAtATimeAndRecordsEachFile) {
    QueueRig q;
    q.queue.bindStore(&q.rig.store);
    q.queue.append({q.job("A"), q.job("B", false), q.job("C")});
    EXPECT_TRUE(q.queue.isRunning());
    // A is running as soon as append returns. B is still pending although its source is not
    // approved, so the approval is checked when a job's turn comes, not when it is queued.
    EXPECT_EQ(q.statuses(), (std::vector{Status::running, Status::pending, Status::pending}));
    // C is released before A on purpose: the order of work must come from the queue, not from
    // which render could finish first.
    q.release("C");
    q.release("A");
    q.untilIdle();
    EXPECT_EQ(q.renders.mostConcurrent, 1);
    // The refusal of B does not stop the queue; C still runs.
    EXPECT_EQ(q.statuses(), (std::vector{Status::done, Status::failed, Status::done}));
    EXPECT_EQ(q.at("B").errorMessage,
              "Refused B.mov → 9:16: this source hasn't been authorized in this project. "
              "Import it (or the folder it's in) via File > Import, then try again.");
    // The fake reports only 0.5, so the 1.0 is set by the queue when the job is done.
    EXPECT_EQ(q.at("A").progress, 1.0);
    EXPECT_EQ(q.at("A").resolvedOutputFile, q.dir / "out" / "A.mp4");
    // Only the two finished files are recorded; the refused job adds no derivative.
    ASSERT_EQ(q.derivatives().size(), 2u);
    const Derivative& d = q.derivatives().front();
    EXPECT_EQ(d.sourceVideoId, "clip-A");
    EXPECT_EQ(d.kind, DerivativeKind::reframe);
    EXPECT_EQ(d.outputPath, (q.dir / "out" / "A.mp4").string());
    EXPECT_EQ(d.parameters.size(), 9u);
    EXPECT_TRUE(q.rig.store.isDirty());
    EXPECT_TRUE(q.rig.store.canUndo());
    // A and C were written to the same folder, which appears once.
    EXPECT_EQ(q.prefs.recentDestinations(), (std::vector<fs::path>{q.dir / "out"}));
    // One start and one stop for the whole batch: the queue does not report itself idle between
    // jobs or at the failure.
    EXPECT_EQ(q.runningChanges, (std::vector{true, false}));
}

TEST(ReframeQueue, OneCancelStopsARunningRender) {
    QueueRig q;
    q.queue.bindStore(&q.rig.store);
    q.queue.append({q.job("A"), q.job("B")});
    q.queue.cancel("A");
    // The first cancel already puts the token at the hard stage, the one stage at which the fake
    // gives up waiting.
    EXPECT_EQ(q.queue.currentCancelToken()->stage(), CancelStage::hard);
    // The status changes only after the render has woken and thrown, so the event loop has to run
    // first.
    q.until([&] { return q.at("A").status == Status::cancelled; });
    // Cancelling is not a failure, so no error text is left on the job.
    EXPECT_FALSE(q.at("A").errorMessage);
    EXPECT_FALSE(fs::exists(q.dir / "out" / "A.mp4"));

    // The queue goes on with the next job, which finishes and is recorded.
    q.release("B");
    q.untilIdle();
    EXPECT_EQ(q.at("B").status, Status::done);
    EXPECT_EQ(q.derivatives().size(), 1u);

    // Unknown ids and finished jobs are left alone.
    const auto before = q.queue.jobs();
    // The snapshot above is a copy, so comparing it afterwards shows that none of these three
    // calls changed a job.
    q.queue.cancel("nobody");
    q.queue.cancel("A");
    q.queue.cancel("B");
    EXPECT_EQ(q.queue.jobs(), before);
}

TEST(ReframeQueue, CancelAllStopsTheRunningJobAndThePending) {
    QueueRig q;
    q.queue.bindStore(&q.rig.store);
    q.queue.append({q.job("A"), q.job("B"), q.job("C")});
    q.queue.cancelAll();
    // Pending jobs are cancelled on the spot, but the running one keeps its status until its
    // render has unwound, and so the queue still counts as running.
    EXPECT_EQ(q.statuses(), (std::vector{Status::running, Status::cancelled, Status::cancelled}));
    EXPECT_TRUE(q.queue.isRunning());
    q.untilIdle();
    EXPECT_EQ(q.statuses(), (std::vector{Status::cancelled, Status::cancelled, Status::cancelled}));
    // B and C never reached the renderer.
    EXPECT_EQ(q.renders.started.size(), 1u);
}

TEST(ReframeQueue, ClearCompletedKeepsTheActiveJobsInOrder) {
    QueueRig q;
    q.queue.bindStore(&q.rig.store);
    // Released before it is queued, so A can finish without a wait.
    q.release("A");
    q.queue.append({q.job("A")});
    q.untilIdle();
    q.queue.append({q.job("B", false)});
    q.untilIdle();
    q.queue.append({q.job("C"), q.job("D"), q.job("E")});
    q.queue.cancel("E");
    // Each of the five statuses is present once, so the clearing below is tested against all of
    // them.
    EXPECT_EQ(q.statuses(),
              (std::vector{Status::done, Status::failed, Status::running, Status::pending, Status::cancelled}));
    q.queue.clearCompleted();
    EXPECT_EQ(q.statuses(), (std::vector{Status::running, Status::pending}));
    EXPECT_EQ(q.queue.jobs().front().id, "C");
    // C and D were never released, so without this the wait for an idle queue would not end.
    q.queue.cancelAll();
    q.untilIdle();
}

TEST(ReframeQueue, AClosedProjectGetsNoDerivative) {
    QueueRig q;
    q.queue.bindStore(&q.rig.store);
    q.queue.append({q.job("A")});
    // Closes the project while A is still rendering. The render is not cancelled: the file is
    // finished and its folder remembered, but there is no project left to record it in.
    q.rig.store.setProject(std::nullopt);
    q.release("A");
    q.untilIdle();
    EXPECT_EQ(q.at("A").status, Status::done);
    EXPECT_FALSE(q.rig.store.project());
    EXPECT_EQ(q.prefs.recentDestinations(), (std::vector<fs::path>{q.dir / "out"}));
}

TEST(ReframeQueue, ReservedNamesAreTakenUntilTheirJobIsQueued) {
    QueueRig q;
    const fs::path name = q.dir / "out" / "X.mp4";
    q.queue.reserve(name);
    EXPECT_TRUE(q.queue.takenDestinations().contains(name));
    // This job's destination is the reserved path, which is how the queue matches the reservation
    // to the job.
    Job x = q.job("X");
    q.queue.append({x});  // no store: it fails at once, and its name is free again
    EXPECT_FALSE(q.queue.takenDestinations().contains(name));

    // A running and a pending job hold their names until they finish.
    q.queue.bindStore(&q.rig.store);
    q.queue.append({q.job("A"), q.job("B")});
    // Taken names cover the pending job as well as the running one, so a new export cannot pick a
    // name that is about to be written.
    EXPECT_EQ(q.queue.takenDestinations(), (std::set<fs::path>{q.dir / "out" / "A.mp4", q.dir / "out" / "B.mp4"}));
    q.release("A");
    q.release("B");
    q.untilIdle();
    EXPECT_TRUE(q.queue.takenDestinations().empty());
}

TEST(ReframeDerivative, ParametersHoldNineKeysWithNullsForWhatDoesNotApply) {
    ReframeExportService::Input input;
    input.outputWidth = 1080;
    input.outputHeight = 1350;
    input.crop = {0.25, 0, 0.5, 1};
    input.includeAudio = false;
    input.trimInSeconds = 1.5;  // no out point: "trim" is null
    input.colorAdjustment = ColorAdjustment{};  // present but neutral
    JSONObject p = reframe_derivative::parameters(ReframeAspectPreset::portrait4x5, input);
    // The nine keys are present whether or not they apply; what does not apply is null instead of
    // missing.
    ASSERT_EQ(p.size(), 9u);
    EXPECT_EQ(p["aspectPreset"], JSONValue("portrait4x5"));
    EXPECT_EQ(p["outputWidth"], JSONValue(1080));
    EXPECT_EQ(p["outputHeight"], JSONValue(1350));
    EXPECT_EQ(p["crop"], JSONValue(JSONObject{{"x", 0.25}, {"y", 0.0}, {"width", 0.5}, {"height", 1.0}}));
    EXPECT_EQ(p["audioIncluded"], JSONValue(false));
    for (const char* key : {"endCrop", "trim", "manualRotationDegrees", "colorAdjustment"})
        EXPECT_TRUE(p[key].isNull()) << key;

    input.endCrop = NormalizedRect{0, 0, 1, 1};
    input.trimOutSeconds = 3.0;
    input.manualRotationDegrees = -90;
    ColorAdjustment shadowsOnly;
    shadowsOnly.enabled = true;
    shadowsOnly.shadows = 0.2;
    input.colorAdjustment = shadowsOnly;
    // The aspect is passed separately and is not derived from the size: it is crop16x9 here while
    // the input still says 1080 by 1350.
    p = reframe_derivative::parameters(ReframeAspectPreset::crop16x9, input);
    ASSERT_EQ(p.size(), 9u);
    // With both points set the trim becomes an object; with the in point alone it was null above.
    EXPECT_EQ(p["trim"], JSONValue(JSONObject{{"in", 1.5}, {"out", 3.0}}));
    EXPECT_EQ(p["manualRotationDegrees"], JSONValue(-90));
    EXPECT_EQ(p["endCrop"], JSONValue(JSONObject{{"x", 0.0}, {"y", 0.0}, {"width", 1.0}, {"height", 1.0}}));
    // A reference into p, valid only as long as p is not reassigned.
    const JSONObject& grade = *p["colorAdjustment"].ifObject();
    EXPECT_EQ(grade.size(), 9u);
    // Shadows is the only grading value changed here, and it is enough to have the adjustment
    // written, yet it is not among the nine keys; the five grading values that are written all
    // read 0.
    EXPECT_FALSE(grade.contains("shadows"));
    EXPECT_EQ(grade.at("enabled"), JSONValue(true));
    EXPECT_EQ(grade.at("inputTransform"), JSONValue("none"));
    EXPECT_TRUE(grade.at("lutId").isNull());
    EXPECT_EQ(grade.at("lutIntensity"), JSONValue(1.0));
    for (const char* key : {"exposure", "contrast", "saturation", "temperature", "tint"})
        EXPECT_EQ(grade.at(key), JSONValue(0.0)) << key;
}
