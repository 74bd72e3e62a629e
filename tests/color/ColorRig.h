#pragma once
// A store with a few clips for the colour workspace's view model and controllers, a thumbnail scheduler that
// records its requests, and a log-format detection whose answers the test sets.
#include "color/ui/ColorViewModel.h"
#include "model/Project.h"
#include "store/StoreFakes.h"
#include "support/Samples.h"

#include <QTest>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dorvik::color_test {

// Answers each file with the format the test put down for it (unknown, 0 when none); a missing file too.
class ScriptedDetection : public ProjectStoreServices::LogFormatDetection {
public:
    QCoro::Task<Guess> detect(std::filesystem::path source) override {
        ++calls;
        const auto it = answers.find(source.filename().string());
        co_return it == answers.end() ? Guess{DetectedLogFormat::unknown, 0.0} : it->second;
    }
    std::map<std::string, Guess> answers;
    int calls = 0;
};

inline Subclip sub(const std::string& id, int64_t index, double in = 1, double out = 2) {
    Subclip s;
    s.id = id;
    s.creationIndex = index;
    s.inSeconds = in;
    s.outSeconds = out;
    s.createdAt = test::sampleDate();
    return s;
}

inline VideoItem clip(const std::string& id, std::vector<Subclip> subclips = {}) {
    VideoItem c;
    c.id = id;
    c.fileName = id + ".mov";
    c.sourcePath = "/media/" + c.fileName;
    c.durationSeconds = 10;
    c.createdAt = c.updatedAt = test::sampleDate();
    for (Subclip& s : subclips) s.sourceVideoId = id;
    c.subclips = std::move(subclips);
    return c;
}

inline ColorAdjustment grade(double exposure, bool enabled = true) {
    ColorAdjustment g;
    g.enabled = enabled;
    g.exposure = exposure;
    return g;
}

struct ColorRig {
    explicit ColorRig(std::vector<VideoItem> clips) {
        Project p;
        p.id = "P";
        p.name = "Shoot";
        p.filePath = "/projects/Shoot.qvdorvik";
        p.createdAt = p.updatedAt = test::sampleDate();
        p.videos = ClipList(std::move(clips));
        rig.store.setProject(std::move(p));
        rig.store.installSaver();
        vm.setStore(&rig.store);
    }
    const Project& project() const { return *rig.store.project(); }
    const VideoItem& clipById(const std::string& id) const { return *project().videos.find(id); }
    std::size_t undoDepth() const { return rig.store.undoDepth(); }

    test::StoreRig rig;
    std::vector<ColorViewModel::ThumbnailRequest> thumbnails;
    std::shared_ptr<ScriptedDetection> detection = std::make_shared<ScriptedDetection>();
    ColorViewModel vm{[this](const ColorViewModel::ThumbnailRequest& r) { thumbnails.push_back(r); }, detection};
};

// Turns the event loop until `done` holds or ten seconds have passed.
template <class Done>
bool settle(Done done) {
    return QTest::qWaitFor(done, 10000);
}

}  // namespace dorvik::color_test
