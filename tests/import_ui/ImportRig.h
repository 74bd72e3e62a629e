#pragma once
// A real ImportViewModel over an open project of the fake store, with a scan that finds what the test
// says and a transcription queue that records each request; and copies of one generated clip to import.
#include "import_ui/ImportViewModel.h"
#include "import/TranscriptionQueue.h"
#include "store/StoreFakes.h"
#include "store/TestProjects.h"

#include "support/Await.h"
#include "support/MediaFixtures.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <mutex>

namespace dorvik::test {

// Records each request with what the project file held at that moment.
class FakeQueue : public TranscriptionQueue {
public:
    struct Request {
        std::string clipId;
        TranscriptionModelTier tier;
        bool labelSpeakers;
        int savesBefore;
    };
    std::vector<Request> requests;
    std::function<int()> saves;
    void enqueue(const VideoItem& clip, TranscriptionModelTier tier, ProjectStore&, bool labelSpeakers) override {
        requests.push_back({clip.id, tier, labelSpeakers, saves()});
    }
};

struct ImportRig : StoreRig {
    TempDir footage;
    TempDir projects;
    fs::path projectFile = projects / "P1.qvdorvik";
    fs::path media = projects / "media";
    std::shared_ptr<FakeQueue> queue = std::make_shared<FakeQueue>();
    std::mutex scanMutex;
    std::vector<ScannedVideo> found;  // what the next scan finds (the scan runs off the GUI thread)
    std::shared_ptr<ImportViewModel> vm;

    explicit ImportRig(Project project = makeProject(0)) {
        project.filePath = projectFile.string();
        io->files[projectFile] = project;
        test::await(store.open(projectFile));
        queue->saves = [this] { return int(io->saveFlags.size()); };
        vm = makeModel();
    }

    std::shared_ptr<ImportViewModel> makeModel() {
        ImportViewModel::Services services;
        services.scan = [this](const std::vector<fs::path>&, bool, const StopFlag*) {
            std::lock_guard lock(scanMutex);
            return found;
        };
        services.probe = probe;
        services.detection = detection;
        services.transcriptionTier = [] { return TranscriptionModelTier::accurate; };
        return std::make_shared<ImportViewModel>(&store, queue, services);
    }

    // A scanned video at `file` (written with `bytes` unless it exists), with a sidecar when one is named. Without
    // bytes, the file's own path is its content: files of other names are other footage.
    static ScannedVideo video(const fs::path& file, const std::string& bytes = {},
                              std::optional<fs::path> sidecar = std::nullopt) {
        if (!fs::exists(file)) writeFile(file, bytes.empty() ? "video " + file.string() : bytes);
        static int next = 0;
        ScannedVideo v;
        v.id = "V" + std::to_string(++next);
        v.path = file;
        v.fileSizeBytes = fs::exists(file) ? fs::file_size(file) : 0;
        if (sidecar) {
            v.sidecarPath = sidecar;
            v.sidecarType = SidecarType::xml;
        }
        return v;
    }

    // Publishes videos as a scan would and builds the rows.
    void willFind(std::vector<ScannedVideo> videos) {
        std::lock_guard lock(scanMutex);
        found = std::move(videos);
    }

    void preview(std::vector<ScannedVideo> videos) {
        willFind(std::move(videos));
        vm->startScan();
        waitIdle();
        ASSERT_EQ(vm->stage(), ImportViewModel::Stage::results);
    }

    void waitIdle() {
        QSignalSpy finished(vm.get(), &ImportViewModel::taskFinished);
        for (int i = 0; i < 600 && (vm->isScanning() || vm->isImporting()); ++i) finished.wait(100);
        ASSERT_FALSE(vm->isScanning() || vm->isImporting());
    }

    void runImport() {
        vm->beginImport();
        waitIdle();
        ASSERT_EQ(vm->stage(), ImportViewModel::Stage::done);
    }

    std::vector<std::string> rowNames() const {
        std::vector<std::string> names;
        for (const auto& r : vm->previewRows()) names.push_back(r.proposedName);
        return names;
    }
};

struct Footage {
    TempDir dir;
    fs::path clip = makeClip(dir, "clip.mp4", 0.5);
};

inline Footage& footage() {
    static Footage shared;
    return shared;
}

// The generated clip at `to`, made other footage than every other copy: a free box (ISO BMFF's padding, which
// players skip) naming the copy follows the clip's own boxes.
inline void distinctCopy(const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(footage().clip, to, fs::copy_options::overwrite_existing);
    const std::string payload = to.string();
    const uint32_t size = uint32_t(8 + payload.size());
    std::string box{char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    box += "free" + payload;
    std::ofstream(to, std::ios::binary | std::ios::app) << box;
}

// A copy of the generated clip under `name` in the rig's footage folder, other footage than every other copy.
inline ScannedVideo realVideo(ImportRig& t, const std::string& name, std::optional<fs::path> sidecar = std::nullopt) {
    distinctCopy(t.footage / name);
    return ImportRig::video(t.footage / name, "", std::move(sidecar));
}

}  // namespace dorvik::test
