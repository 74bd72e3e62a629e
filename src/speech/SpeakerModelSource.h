#pragma once
// Where the speaker-labelling engine's model folder comes from: the listing guard checks and pins the speaker
// model repository's file listing at the pinned revision, the engine's own read of that listing (served from
// the pin) must name every file the manifest pins, the verified store materializes the folder, and the pin is
// released whatever happened. Runs on the GUI thread, where the store and the guard live; the engine, which
// runs on a worker thread, waits for it through waitForVerifiedFolder().
#include "speech/HubFilenameGuard.h"
#include "speech/ModelCache.h"
#include "speech/ModelIntegrityManifests.h"
#include "speech/VerifiedModelStore.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <string>

namespace dorvik {

class SpeakerModelSource {
public:
    struct Identity {
        std::string repo;
        std::string revision;
        QString endpoint;
    };

    // `manifests` are the store's; `context` lives on the GUI thread, where the work is queued.
    SpeakerModelSource(Identity identity, HubFilenameGuard& guard, VerifiedModelStore& store,
                       const ModelIntegrityManifests& manifests, HttpClient& shared, ModelCache cache, QObject* context);

    // The verified folder. Throws DiarizationError (model load failed) with the guard's or the store's text.
    QCoro::Task<std::filesystem::path> verifiedFolder();

    // The same, from any thread but the GUI thread: blocks until the GUI thread has run verifiedFolder().
    // Throws DiarizationError; when the GUI thread has gone, a model load failure.
    std::filesystem::path waitForVerifiedFolder();

private:
    QCoro::Task<> checkListingNamesManifestFiles();

    Identity identity_;
    HubFilenameGuard& guard_;
    VerifiedModelStore& store_;
    const ModelIntegrityManifests& manifests_;
    HttpClient& shared_;
    ModelCache cache_;
    QPointer<QObject> context_;
};

}  // namespace dorvik
