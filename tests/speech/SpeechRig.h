/*
 * Lets a test drive transcription jobs from start to end and look at what they left behind. The
 * constructor seeds and opens the project, hands the fakes to the service and starts recording
 * status changes. A test first sets holds, reports or failures on the fakes, then calls enqueue,
 * then waits with waitFor or waitEnded, which keep the event loop turning. The extraction
 * functions point back into the rig, so it must outlive the jobs that use them.
 */
#pragma once
// A transcription service over an open project of the fake store, with fake engines and extraction; the
// project, its footage folder (approved) and the temporary audio folder live in one temporary folder.
#include "speech/SpeechFakes.h"
#include "speech/TranscriptionService.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"

#include "support/Await.h"
#include "support/MediaFixtures.h"
#include "support/TempFiles.h"

#include <QTest>

#include <memory>

namespace dorvik::test {

struct SpeechRig : StoreRig {
    using Phase = TranscriptionJobStatus::Phase;

    TempDir dir;
    fs::path projectFile = dir / "P1.qvdorvik";
    fs::path footage = dir / "footage";
    fs::path temporary = dir / "tmp";
    FakeExtraction extraction{temporary};
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<FakeDiarizer> diarizer = std::make_shared<FakeDiarizer>();
    std::shared_ptr<JobSlots> transcriptionSlots = std::make_shared<JobSlots>(1);
    std::shared_ptr<JobSlots> diarizationSlots = std::make_shared<JobSlots>(1);
    // Declared after the fakes and slots, so it is destroyed before them.
    std::unique_ptr<TranscriptionService> service;
    // Each clip's statuses as they changed, one entry per change.
    std::map<std::string, std::vector<TranscriptionJobStatus>> history;

    explicit SpeechRig(bool withDiarizer = true) {
        fs::create_directories(footage);
        fs::create_directories(temporary);
        Project p = makeProject({clipAt("A"), clipAt("B"), clipAt("C")});
        p.filePath = projectFile.string();
        // The fake store's file must be in place before open() asks for it.
        io->files[projectFile] = p;
        test::await(store.open(projectFile));
        // The approval is given for the resolved folder path and tied to this project's file.
        roots->approveRoot(fs::weakly_canonical(footage), projectFile.string());
        TranscriptionService::Services s;
        s.engine = engine;
        if (withDiarizer) s.diarization = diarizer;
        s.extraction = extraction.functions();
        s.transcriptionSlots = transcriptionSlots;
        s.diarizationSlots = diarizationSlots;
        service = std::make_unique<TranscriptionService>(std::move(s));
        QObject::connect(service.get(), &TranscriptionService::activeJobsChanged, [this] {
            for (const auto& [id, status] : service->activeJobs()) {
                // The signal does not say which job changed, so each active job is compared with
                // its last recorded status and added only if it differs. A job that has already
                // left activeJobs adds nothing.
                auto& seen = history[id];
                if (seen.empty() || !(seen.back() == status)) seen.push_back(status);
            }
        });
    }

    VideoItem clipAt(const std::string& id) {
        VideoItem c = makeClip(id);
        c.sourcePath = (footage / (id + ".mov")).string();
        c.parentFolder = footage.string();
        return c;
    }
    // Needs an open project and one of the ids A, B or C: the result of find is dereferenced
    // unchecked.
    const VideoItem& clip(const std::string& id) { return *store.project()->videos.find(id); }
    void enqueue(const std::string& id, bool labelSpeakers = true) {
        service->enqueue(clip(id), TranscriptionModelTier::balanced, store, labelSpeakers);
    }
    TranscriptionJobStatus status(const std::string& id) { return service->status(id).value(); }
    // False means 20 seconds passed. A clip that was never enqueued counts as ended at once.
    bool waitEnded(const std::string& id) {
        return QTest::qWaitFor([&] { return !service->hasJob(id); }, 20000);
    }
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 20000); }
    std::vector<Phase> phases(const std::string& id) {
        std::vector<Phase> out;
        // Neighbouring entries of one phase collapse, so several progress updates within a phase
        // count once, while a phase that comes back later is listed again.
        for (const auto& s : history[id])
            if (out.empty() || out.back() != s.phase) out.push_back(s.phase);
        return out;
    }
    fs::path sidecar(const std::string& id) const { return dir / ".qvdorvik-cache" / "transcripts" / (id + ".json"); }
    std::vector<std::string> temporaryFiles() const { return namesStartingWith(temporary, "dorvik-transcribe-"); }
};

}  // namespace dorvik::test
