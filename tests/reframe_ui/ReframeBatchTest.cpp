/*
 * Checks how a selection of clips and subclips becomes render jobs, and what the queue panel shows
 * of them. rb::jobs takes the project, the selected rows, the settings, the destinations already
 * queued and a test for files on disk, and gives each job a destination that none of the others
 * uses. The helpers build a small project in memory, and the disk test is a lambda, so no real
 * file is needed.
 */
#include "reframe_ui/ReframeBatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace dorvik;
namespace rb = dorvik::reframe_batch;
namespace fs = std::filesystem;
using Job = ReframeQueueService::Job;
using Item = ReframeSelectionItem;

namespace {

VideoItem clip(const std::string& id, bool audio, std::vector<Subclip> subs = {}) {
    VideoItem v;
    v.id = id;
    v.fileName = id + " Take.mov";
    v.sourcePath = "/footage/" + v.fileName;
    // The trailing space is deliberate input: the clip must still count as having audio. A clip
    // without a codec gets a job with includeAudio off.
    if (audio) v.audioCodec = "aac ";
    v.manualRotationDegrees = 90;
    v.subclips = std::move(subs);
    return v;
}

Subclip sub(const std::string& id, int64_t index, std::optional<std::string> label, double in = 1, double out = 2) {
    Subclip s;
    s.id = id;
    s.creationIndex = index;
    s.label = std::move(label);
    s.inSeconds = in;
    s.outSeconds = out;
    return s;
}

rb::Settings settings() {
    rb::Settings s;
    s.folder = "/out";
    s.crop = {0.3, 0, 0.3164, 1};
    // Only clip A has a trim of its own, so the other clips show what happens without one.
    s.clipTrims = {{"A", {3.0, 7.0}}};
    return s;
}

// Returns the first match, or null when there is none. Rows can share a display name, as the two
// Hook subclips do, so those are counted in a loop instead.
const Job* jobFor(const std::vector<Job>& jobs, const std::string& displayName) {
    for (const Job& j : jobs)
        if (j.displayName == displayName) return &j;
    return nullptr;
}

}  // namespace

TEST(ReframeBatch, OneJobPerRowWithItsOwnNameTrimAndAudio) {
    Project p;
    // a1 has no label and is named by its index, giving sub1. The label !!! leaves nothing usable
    // for a file name, hence the double underscore in a_take__reframe_9x16. a3 and a4 share a
    // label and would collide.
    p.videos = {clip("A", true, {sub("a1", 1, std::nullopt, 2, 5), sub("a2", 1, std::string("!!!")),
                                 sub("a3", 2, std::string("Hook")), sub("a4", 3, std::string("Hook"))}),
                clip("B", false)};
    const std::set<Item> selection = {{"A", std::nullopt}, {"A", "a1"}, {"A", "a2"}, {"A", "a3"}, {"A", "a4"},
                                      {"B", std::nullopt}, {"A", "gone"}, {"missing", std::nullopt}};
    const auto jobs = rb::jobs(p, selection, settings(), {fs::path("/out/b_take_reframe_9x16.mp4")},
                               [](const fs::path&) { return false; });
    // Eight rows are selected and one is dropped, which leaves seven.
    ASSERT_EQ(jobs.size(), 7u);  // the missing clip is skipped; the gone subclip is its whole clip

    struct Expect {
        std::string name;
        std::string file;  // a regex
        std::optional<double> in, out;
        bool audio;
    } expects[] = {
        {"A Take.mov \u2192 9:16", R"(/out/a_take_reframe_9x16(-[0-9a-f]{12}-[0-9a-f]{8})?\.mp4)", 3.0, 7.0, true},
        {"A Take.mov \u00b7 subclip 1 \u2192 9:16", R"(/out/a_take_sub1_reframe_9x16\.mp4)", 2.0, 5.0, true},
        {"A Take.mov \u00b7 !!! \u2192 9:16", R"(/out/a_take__reframe_9x16\.mp4)", 1.0, 2.0, true},
        // The other row of the same name carries the suffix; the one already queued is taken too.
        {"B Take.mov \u2192 9:16", R"(/out/b_take_reframe_9x16-[0-9a-f]{12}-[0-9a-f]{8}\.mp4)", std::nullopt,
         std::nullopt, false},
    };
    for (const Expect& e : expects) {
        const Job* job = jobFor(jobs, e.name);
        ASSERT_TRUE(job) << e.name;
        // The whole path must match, so an unexpected suffix fails the case. The first row allows
        // either form, because clip A and the gone subclip want the same file and only one of them
        // can have the plain name.
        EXPECT_THAT(job->input.destination.string(), testing::MatchesRegex(e.file));
        // A subclip brings its own range, 2 to 5 for a1, and not the 3 to 7 set for its clip.
        EXPECT_EQ(job->input.trimInSeconds, e.in) << e.name;
        EXPECT_EQ(job->input.trimOutSeconds, e.out) << e.name;
        EXPECT_EQ(job->input.includeAudio, e.audio) << e.name;
        EXPECT_EQ(job->input.crop, settings().crop);
        EXPECT_FALSE(job->input.endCrop);
        EXPECT_EQ(job->input.manualRotationDegrees, 90);
        EXPECT_EQ(job->input.outputWidth, 1080);
        EXPECT_EQ(job->input.outputHeight, 1920);
        EXPECT_EQ(job->status, Job::Status::pending);
    }
    std::set<fs::path> files;
    int hooks = 0, suffixed = 0;
    for (const Job& j : jobs) {
        files.insert(j.input.destination);
        if (j.displayName.find("Hook") != std::string::npos) {
            ++hooks;
            if (j.input.destination.string().find("a_take_hook_reframe_9x16-") != std::string::npos) ++suffixed;
        }
    }
    EXPECT_EQ(files.size(), jobs.size());  // no two rows write one file
    EXPECT_EQ(hooks, 2);
    // One Hook row keeps the plain name and the other gets the suffix; which one is left open
    // here.
    EXPECT_EQ(suffixed, 1);
}

// With both pan ends set, the start replaces the settings' crop and the end becomes endCrop. The
// lambda reports the plain name as present on disk, which forces another destination just as a
// queued one does.
TEST(ReframeBatch, APanAndAFileOnDiskAndAnotherShownClip) {
    Project p;
    p.videos = {clip("A", true), clip("C", true)};
    rb::Settings s = settings();
    s.panStart = NormalizedRect{0, 0, 0.3, 1};
    s.panEnd = NormalizedRect{0.7, 0, 0.3, 1};
    s.clipTrims = {{"C", {3.0, 7.0}}};
    s.aspect = ReframeAspectPreset::square1x1;
    const auto jobs = rb::jobs(p, {{"A", std::nullopt}}, s, {},
                               [](const fs::path& f) { return f == "/out/a_take_reframe_1x1.mp4"; });
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].input.crop, *s.panStart);
    EXPECT_EQ(jobs[0].input.endCrop, s.panEnd);
    EXPECT_FALSE(jobs[0].input.trimInSeconds);  // another clip's trim: none of its own
    EXPECT_NE(jobs[0].input.destination, fs::path("/out/a_take_reframe_1x1.mp4"));
    EXPECT_EQ(jobs[0].input.outputWidth, 1080);
    EXPECT_EQ(jobs[0].input.outputHeight, 1080);
    EXPECT_EQ(jobs[0].displayName, "A Take.mov \u2192 1:1");
}

TEST(ReframeBatch, QueuePanelShowsTheLastFive) {
    // Seven jobs with ids 0 to 6 leave 2 to 6 in the panel, oldest first. Job 0 falls outside it,
    // which shows that the clear button looks at the full queue and not at the listed part.
    std::vector<Job> queued(7);
    for (std::size_t i = 0; i < queued.size(); ++i) queued[i].id = std::to_string(i);
    EXPECT_FALSE(rb::showsClearCompleted(queued));
    queued[0].status = Job::Status::failed;  // not listed, still clearable
    EXPECT_TRUE(rb::showsClearCompleted(queued));
    const auto shown = rb::panelJobs(queued);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.front()->id, "2");
    EXPECT_EQ(shown.back()->id, "6");
    EXPECT_EQ(rb::panelJobs({}).size(), 0u);
    // The share is rounded, not cut: 45.6 becomes 46.
    EXPECT_EQ(rb::percentText(0.456), "46%");
    EXPECT_EQ(rb::percentText(1), "100%");
}
