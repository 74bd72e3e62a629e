/*
 * Builds sample subclips, clips and a project from short arguments, and puts them in a store with
 * a view and a fake key monitor host over it. Clips go through projectOf() into WorkspaceRig,
 * which sets the project on the store before it installs the saver. The members come first, so the
 * view already exists when the project arrives. Tests then read the current project back from the
 * store through the rig.
 */
#pragma once
// A store with a project of small clips and subclips, the window over it, and a key monitor host that
// counts what is registered.
#include "model/Project.h"
#include "store/StoreFakes.h"
#include "support/Samples.h"
#include "workspace/ProjectLoadedView.h"

#include <set>
#include <string>
#include <vector>

namespace dorvik::workspace_test {

class FakeKeyMonitors : public KeyMonitorHost {
public:
    std::optional<Token> addKeyDownMonitor() override {
        // A refusal uses up no token and leaves the live set as it was.
        if (refuse) return std::nullopt;
        // Counting up before use makes the first token 1, and a removed token is not handed out
        // again.
        live.insert(++next);
        return next;
    }
    void removeMonitor(Token token) override { live.erase(token); }

    bool refuse = false;
    Token next = 0;
    std::set<Token> live;
};

inline MediaPlayer::Options silentPlayer() {
    MediaPlayer::Options options;
    options.audioOutput = false;
    return options;
}

inline Subclip sub(const std::string& id, int64_t creationIndex, double in = 1, double out = 2) {
    Subclip s;
    s.id = id;
    s.creationIndex = creationIndex;
    s.inSeconds = in;
    s.outSeconds = out;
    s.selectedForExport = false;
    s.createdAt = test::sampleDate();
    return s;
}

inline VideoItem clip(const std::string& id, std::vector<Subclip> subclips = {}, int64_t rating = 0) {
    VideoItem c;
    c.id = id;
    c.fileName = id + ".mov";
    c.sourcePath = "/media/" + c.fileName;
    c.durationSeconds = 10;
    c.rating = rating;
    c.createdAt = c.updatedAt = test::sampleDate();
    // Overwrites whatever source id the subclips came with, so they match the clip that holds
    // them.
    for (Subclip& s : subclips) s.sourceVideoId = id;
    c.subclips = std::move(subclips);
    return c;
}

inline Project projectOf(std::vector<VideoItem> clips) {
    Project p;
    p.id = "P";
    p.name = "Shoot";
    p.createdAt = p.updatedAt = test::sampleDate();
    p.videos = ClipList(std::move(clips));
    return p;
}

struct WorkspaceRig {
    explicit WorkspaceRig(std::vector<VideoItem> clips) {
        rig.store.setProject(projectOf(std::move(clips)));
        rig.store.installSaver();
    }
    // Needs a project in the store. The reference follows the store's current one, so fetch it
    // again after an edit.
    const Project& project() const { return *rig.store.project(); }
    const VideoItem& clipById(const std::string& id) const { return *project().videos.find(id); }

    test::StoreRig rig;
    FakeKeyMonitors monitors;
    // Declared last because it is built over the store and the monitors above.
    ProjectLoadedView view{rig.store, monitors, silentPlayer()};
};

}  // namespace dorvik::workspace_test
