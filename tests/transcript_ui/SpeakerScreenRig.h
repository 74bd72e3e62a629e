#pragma once
// What the speaker tests share: a project of speech-marked clips beside a temporary folder, dialogs that
// record failures, and the transcript screen's model with its speakers panel model over a test store.
#include "review/PlayerEngine.h"
#include "review/ReviewState.h"
#include "store/StoreFakes.h"
#include "support/TempFiles.h"
#include "transcript_ui/SpeakersPanelModel.h"
#include "transcript_ui/TranscriptDialogs.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dorvik::speaker_test {

// Confirms nothing, chooses no file, keeps the failures shown.
struct RecordingDialogs : TranscriptDialogs {
    std::vector<std::pair<QString, QString>> failures;
    bool confirm(const QString&, const QString&, const QStringList&) override { return false; }
    void showFailure(const QString& message, const QString& informative) override { failures.emplace_back(message, informative); }
    std::optional<transcript_export::Destination> chooseExportLocation(const QString&, const QString&,
                                                                       const QStringList&) override {
        return {};
    }
};

// A 10-second speech-marked clip.
inline VideoItem speechClip(std::string id) {
    VideoItem c;
    c.id = std::move(id);
    c.fileName = c.id + ".mov";
    c.sourcePath = "/footage/" + c.fileName;
    c.durationSeconds = 10;
    c.hasSpeech = true;
    return c;
}

// The open project "P" in `folder` holding the clips.
inline void openProject(test::StoreRig& rig, const test::TempDir& folder, const std::vector<VideoItem>& clips) {
    Project p;
    p.id = "P";
    p.filePath = (folder / "P.qvdorvik").string();
    for (const auto& c : clips) p.videos.push_back(c);
    rig.store.setProject(p);
}

struct SpeakerScreen {
    test::TempDir dir;
    test::StoreRig rig;
    ReviewState review;
    PlayerEngine engine;
    RecordingDialogs dialogs;
    TranscriptScreenModel screen{rig.store, review, engine, dialogs, TranscriptionModelTier::fast};
    SpeakersPanelModel panel{screen, rig.store, dialogs};

    const Project& project() const { return *rig.store.project(); }
};

}  // namespace dorvik::speaker_test
