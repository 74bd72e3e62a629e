#pragma once
// Turns a transcription tier (or the speaker model) into folders that an engine may load without a further
// check: every file has the exact size and SHA-256 its compiled-in manifest names, no other file is there, no
// file is a link or lies outside. A copy that verifies is returned untouched with no network use; one that is
// missing or fails is rebuilt in a staging folder beside it (from the hub client's cache, from the refused
// copy's still-valid files, then by downloading the rest at the pinned revision, each capped at its manifest
// size) and replaces the installed copy only once the whole staging folder verifies.
//
//   <root>/verified-models/models/<repo>/<revision>/<variant>     a speech model variant
//   <root>/verified-models/models/<repo>/<revision>               the speaker model
//   <root>/verified-models/tokenizers/<revision>/models/<repo>    a tokenizer (the engine is given the base)
//   <parent of any of these>/.staging-<UUID>                      a rebuild in progress
//
// Downloads use sessions of their own that no interceptor sees. Used on the GUI thread; the hashing runs on
// the background pool. Several callers may rebuild the same folder at once: the last move wins, and a caller
// whose move fails accepts the other's copy when it verifies.
#include "model/TranscriptionModelTier.h"
#include "speech/ModelIntegrityManifests.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace dorvik {

class HttpClient;

class VerifiedModelStore {
public:
    struct Places {
        std::filesystem::path root;            // holds verified-models/
        std::filesystem::path modelCacheRoot;  // the hub client's cache, read for seeds
        std::filesystem::path temporaryFolder;  // where downloads land before they are moved in
    };

    // The data folder's places: the model cache root, its parent and the system temporary folder.
    static Places defaultPlaces();

    VerifiedModelStore(Places places, QString endpoint, const ModelIntegrityManifests& manifests,
                       std::chrono::milliseconds stallTimeout = std::chrono::seconds(60));

    QCoro::Task<std::filesystem::path> verifiedModelFolder(TranscriptionModelTier tier);
    // The base folder; the files lie in <base>/models/<tokenizer repo>.
    QCoro::Task<std::filesystem::path> verifiedTokenizerFolder(TranscriptionModelTier tier);
    QCoro::Task<std::filesystem::path> verifiedSpeakerModelFolder();
    // True when an installed copy of the speaker model lies at its pinned revision (a quick look, no hashing:
    // verifiedSpeakerModelFolder() still checks every byte). False without a manifest.
    bool hasInstalledSpeakerModel() const;

    // One manifest into one folder; returns `destination`, verified.
    QCoro::Task<std::filesystem::path> materialize(ModelIntegrityManifest manifest, std::filesystem::path destination,
                                                   std::optional<std::filesystem::path> seed);

    // One file of `repo` at `revision` to `to`, refused past `capBytes`; only HTTP 200 is accepted.
    QCoro::Task<> fetchPinnedFile(std::string repo, std::string revision, std::string remotePath,
                                  std::filesystem::path to, std::int64_t capBytes, HttpClient& session);

    // Blocking; never throws.
    static bool fileMatches(const std::filesystem::path& file, std::int64_t sizeBytes, const std::string& sha256Hex) noexcept;
    static void removeItemQuietly(const std::filesystem::path& path) noexcept;
    // True for a name that is never staged ("chat_template.jinja", "chat_template.json").
    static bool isReservedFileName(std::string_view name);

    const Places& places() const { return places_; }

private:
    struct Download;
    QCoro::Task<Download> sizeCappedDownload(QUrl url, std::int64_t capBytes, HttpClient& session);

    Places places_;
    QString endpoint_;
    const ModelIntegrityManifests& manifests_;
    std::chrono::milliseconds stallTimeout_;
};

}  // namespace dorvik
