// The transcription job road's own cost, per job: approval, backup, the hops to the pool and back, the
// statuses, the sidecar written twice, the edit that records it and the speaker assignment, with engines
// and an extraction that return at once (a 10-minute clip's worth of transcript: 150 cues, 1,500 words,
// 40 speaker turns). Set beside the real audio extraction of a 10-minute clip of 48 kHz stereo AAC, timed here as
// bench_audio_extraction times it; target: the median job under 5 % of its time.
// Usage: bench_transcription_jobs [jobs, default 200].
#include "BenchTiming.h"
#include "InterviewAudio.h"
#include "model/Project.h"
#include "platform/base/CancelToken.h"
#include "platform/media/AudioExtractionService.h"
#include "speech/TranscriptionService.h"
#include "store/ProjectStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace dorvik;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The using-declarations put setFilePath and setProject in this class's public section, so main
// can install a project built in memory directly.
class BenchStore : public ProjectStore {
public:
    using ProjectStore::ProjectStore;
    using ProjectStore::setFilePath;
    using ProjectStore::setProject;
};

// Names a backup path without writing anything there, and the coroutine has no co_await, so a
// job's time holds the backup step but no disk copy.
class Backups : public ProjectStoreServices::Backups {
public:
    QCoro::Task<fs::path> writeBackup(Project project) override { co_return fs::path(project.filePath + ".bak"); }
};

// Approvals live in a plain vector: a repeated root is appended again, and roots() ignores its
// argument and returns a copy of the whole list.
class Roots : public ProjectStoreServices::MediaRoots {
public:
    std::vector<std::string> approved;
    void approveRoot(const fs::path& root, const std::string&) override { approved.push_back(root.string()); }
    std::vector<std::string> roots(std::string_view) const override { return approved; }
};

class Engine : public TranscriptEngine {
public:
    QCoro::Task<Transcript> transcribe(fs::path, TranscriptionModelTier, std::string videoId,
                                       std::shared_ptr<const CancelToken>, Progress progress) override {
        Transcript t;
        t.videoId = videoId;
        t.engine = "bench";
        t.createdAt = std::chrono::system_clock::now();
        // Cues start every 4 s and last 3.5 s, so the last one (c = 149) runs from 596 to 599.5 s,
        // just inside ten minutes.
        for (int c = 0; c < 150; ++c) {
            TranscriptCue cue{"cue-" + std::to_string(c), "ten words of speech in one cue of this clip here", c * 4.0,
                              c * 4.0 + 3.5, {}, std::nullopt};
            // Words start 0.35 s apart and last 0.3 s: the tenth ends 3.45 s into the cue, before
            // the cue's own end at 3.5 s.
            for (int w = 0; w < 10; ++w) cue.wordTimings.push_back({"word", c * 4.0 + w * 0.35, c * 4.0 + w * 0.35 + 0.3, {}});
            t.cues.push_back(std::move(cue));
        }
        progress(1.0);
        co_return t;
    }
};

class Diarizer : public DiarizationEngine {
public:
    std::vector<DiarizationSegment> diarize(const fs::path&, const CancelToken&, const Progress& progress) override {
        std::vector<DiarizationSegment> turns;
        // Turns rotate through three speakers, and the last ends at 599.5 s, as the last cue does.
        // The 15 s turns don't line up with the 4 s cues: cue 3 (12 to 15.5 s) overlaps both turn
        // 0 and turn 1.
        for (int i = 0; i < 40; ++i) turns.push_back({"speaker_" + std::to_string(i % 3), i * 15.0, i * 15.0 + 14.5});
        progress(1.0);
        return turns;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int jobs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    // Declared before the store and the service, so the directory is removed only after both are
    // destroyed.
    QTemporaryDir dir;
    const fs::path root = fs::path(dir.path().toStdString());
    fs::create_directories(root / "footage");

    auto roots = std::make_shared<Roots>();
    // The directory must exist by now: weakly_canonical resolves symbolic links only in the part
    // of a path that exists.
    roots->approved.push_back(fs::weakly_canonical(root / "footage").string());
    ProjectStoreServices services;
    services.backups = std::make_shared<Backups>();
    services.approvedMediaRoots = roots;
    BenchStore store(services);
    Project p;
    p.id = "BENCH";
    p.name = "Bench";
    p.filePath = (root / "Bench.qvdorvik").string();
    p.schemaVersion = Project::kCurrentSchemaVersion;
    std::vector<VideoItem> clips;
    // Only the paths are made up; no clip file is created, and the extraction stub below never
    // opens one.
    for (int i = 0; i < jobs; ++i) {
        VideoItem v;
        v.id = "clip-" + std::to_string(i);
        v.fileName = v.id + ".mov";
        v.sourcePath = (root / "footage" / v.fileName).string();
        v.parentFolder = (root / "footage").string();
        clips.push_back(std::move(v));
    }
    p.videos = ClipList(std::move(clips));
    store.setProject(p);
    store.setFilePath(fs::path(p.filePath));

    const fs::path audio = root / "audio.wav";
    TranscriptionService::Services s;
    s.engine = std::make_shared<Engine>();
    s.diarization = std::make_shared<Diarizer>();
    s.extraction.extractAudio = [audio](const fs::path&, const std::string&, const CancelToken&) { return audio; };
    s.extraction.removeTemporaryAudio = [](const std::string&) {};
    TranscriptionService service(std::move(s));

    bench::Targets targets;
    std::vector<double> times;
    for (int i = 0; i < jobs; ++i) {
        const std::string id = "clip-" + std::to_string(i);
        const auto start = Clock::now();
        // The lookup can be dereferenced because the ids repeat those given to the clips above.
        // Pumping events until the job is gone keeps jobs strictly one after another, so each time
        // covers a single job.
        service.enqueue(*store.project()->videos.find(id), TranscriptionModelTier::fast, store, true);
        while (service.hasJob(id)) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        // A job that failed also leaves the loop above, so the phase decides. Stopping here keeps
        // a failed job's time out of the median.
        if (service.status(id)->phase != TranscriptionJobStatus::Phase::done) {
            targets.fail("job " + id + " did not finish: " + service.status(id)->error.value_or(""));
            return targets.status();
        }
    }
    // Both the median and the p90 index rely on this order; with 200 jobs they read entries 100
    // and 180.
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];

    // The extraction the road is set beside, on this machine at this load.
    const fs::path interview = root / "interview.m4a";
    // The process id keeps this name distinct from that of another run going on at the same time.
    const std::string extractionJob = "bench-jobs-" + std::to_string(::getpid());
    // Stays 0 if writing or extracting the interview throws, which skips the ratio below and its
    // division.
    double extraction = 0;
    try {
        bench::writeInterviewAudio(interview, 10);
        extraction = bench::best(3, [&] {
            CancelToken token;
            audio_extraction::extractAudio(interview, extractionJob, token);
        });
    } catch (const std::exception& e) {
        targets.fail(e.what());
    }
    // Outside the try block, so it also runs after a failed extraction, and under the same job
    // name.
    audio_extraction::removeTemporaryAudio(extractionJob);
    std::printf("transcription job road, instant engines and extraction: median %.2f ms, p90 %.2f ms per job (%d jobs)\n",
                median * 1e3, times[times.size() * 9 / 10] * 1e3, jobs);
    if (extraction > 0) {
        std::printf("audio extraction of a 10-minute stereo AAC clip: %.1f ms; load average %s\n", extraction * 1e3,
                    bench::loadAverage().c_str());
        // Both times are in seconds, so 0.004 against 0.2 gives 2 %.
        targets.below("median job / audio extraction", 100 * median / extraction, 5, " %");
    }
    return targets.status();
}
