/*
 * Turns a manifest into a folder whose files have been checked. The folder methods look up a
 * manifest, derive a destination and a seed path and hand both to materialize(), which returns an
 * installed copy that verifies or builds a new one. For each file a rebuild tries local copies
 * first and then fetchPinnedFile(), which gets the bytes through sizeCappedDownload() into the
 * temporary folder and moves them into staging. Hashing and copying run on the background pool
 * while the coroutine waits. Failures travel as exceptions, and the staging guard clears up on
 * every way out.
 */
#include "speech/VerifiedModelStore.h"

#include "model/FileNameSafety.h"
#include "platform/Background.h"
#include "platform/Log.h"
#include "platform/base/Uuid.h"
#include "platform/net/HttpClient.h"
#include "speech/ModelCache.h"
#include "speech/ModelFolderCheck.h"
#include "speech/ModelIntegrityError.h"
#include "speech/ModelTierFiles.h"
#include "speech/VerifiedModelStoreError.h"

#include <QDir>
#include <QUrl>

namespace dorvik {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLogCategory = "VerifiedModelStore";

// A repo such as "org/name" becomes two nested folders below the base. It must be relative:
// joining an absolute path would drop the base.
fs::path appendRepo(const fs::path& base, const std::string& repo) { return base / fs::path(repo); }

// A dangling link counts as present here, where a plain exists() would follow it and report
// nothing. A status that cannot be read counts as absent.
bool existsNoFollow(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A rename, or a copy and removal when the two lie on different file systems (the temporary folder often
// does). Throws filesystem_error.
void moveFile(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return;
    if (ec != std::errc::cross_device_link) throw fs::filesystem_error("cannot move the download into place", from, to, ec);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // If the copy throws, the source is still there; fetchPinnedFile() then removes it.
    fs::remove(from);
}

// Removes the staging folder however the rebuild ends.
class StagingFolder {
public:
    explicit StagingFolder(fs::path path) : path_(std::move(path)) {}
    // After a successful rename the path is gone and this does nothing; after an exception or an
    // early return it deletes what was staged.
    ~StagingFolder() { VerifiedModelStore::removeItemQuietly(path_); }
    // A copy would delete the folder while the first guard still needs it.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

// A finished download. Whoever receives it owns the file in the temporary folder and must move or
// remove it.
struct VerifiedModelStore::Download {
    fs::path file;
    int statusCode = -1;
};

VerifiedModelStore::Places VerifiedModelStore::defaultPlaces() {
    const fs::path cache = ModelCache::defaultRoot();
    return {cache.parent_path(), cache, fs::path(QDir::tempPath().toStdString())};
}

// The manifests are kept by reference, so they must outlive the store and its running tasks.
VerifiedModelStore::VerifiedModelStore(Places places, QString endpoint, const ModelIntegrityManifests& manifests,
                                       std::chrono::milliseconds stallTimeout)
    : places_(std::move(places)), endpoint_(std::move(endpoint)), manifests_(manifests), stallTimeout_(stallTimeout) {}

bool VerifiedModelStore::isReservedFileName(std::string_view name) {
    return name == "chat_template.jinja" || name == "chat_template.json";
}

bool VerifiedModelStore::fileMatches(const fs::path& file, std::int64_t sizeBytes, const std::string& sha256Hex) noexcept {
    return ModelFolderCheck::fileMatches(file, sizeBytes, sha256Hex);
}

// A missing path is no error, and a link is removed itself, not what it points to.
void VerifiedModelStore::removeItemQuietly(const fs::path& path) noexcept {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

QCoro::Task<fs::path> VerifiedModelStore::verifiedModelFolder(TranscriptionModelTier tier) {
    const std::string variant(modelVariant(tier));
    const ModelIntegrityManifest* manifest = manifests_.manifestForVariant(variant);
    if (!manifest) throw VerifiedModelStoreError::noManifest(variant);
    fs::path destination = appendRepo(places_.root / "verified-models" / "models", manifest->repo) / manifest->revision / variant;
    // The seed path has no revision in it, so its files may belong to another one; materialize()
    // takes only those whose size and digest match.
    fs::path seed = appendRepo(places_.modelCacheRoot / "models", manifest->repo) / variant;
    co_return co_await materialize(*manifest, std::move(destination), std::move(seed));
}

QCoro::Task<fs::path> VerifiedModelStore::verifiedTokenizerFolder(TranscriptionModelTier tier) {
    const std::string repo(tokenizerRepo(tier));
    const ModelIntegrityManifest* manifest = manifests_.manifestForTokenizerRepo(repo);
    if (!manifest) throw VerifiedModelStoreError::noManifest(repo);
    const fs::path base = places_.root / "verified-models" / "tokenizers" / manifest->revision;
    fs::path destination = appendRepo(base / "models", manifest->repo);
    fs::path seed = appendRepo(places_.modelCacheRoot / "models", manifest->repo);
    // materialize() returns the inner repository folder, which is dropped here because the caller
    // is given the base above it.
    co_await materialize(*manifest, std::move(destination), std::move(seed));
    co_return base;
}

QCoro::Task<fs::path> VerifiedModelStore::verifiedSpeakerModelFolder() {
    const ModelIntegrityManifest* manifest = manifests_.speakerModelManifest();
    if (!manifest) throw VerifiedModelStoreError::noManifest("the speaker model");
    fs::path destination = appendRepo(places_.root / "verified-models" / "models", manifest->repo) / manifest->revision;
    fs::path seed = appendRepo(places_.modelCacheRoot / "models", manifest->repo);
    co_return co_await materialize(*manifest, std::move(destination), std::move(seed));
}

bool VerifiedModelStore::hasInstalledSpeakerModel() const {
    const ModelIntegrityManifest* manifest = manifests_.speakerModelManifest();
    if (!manifest) return false;
    // The same probe as the hub client's cache, over verified-models/models/<repo>/<revision>.
    return ModelCache(places_.root / "verified-models").hasCachedModelFiles(manifest->repo + "/" + manifest->revision);
}

// The arguments are taken by value so that they live in the coroutine's frame across each wait;
// references to a caller's temporaries could dangle.
QCoro::Task<fs::path> VerifiedModelStore::materialize(ModelIntegrityManifest manifest, fs::path destination,
                                                      std::optional<fs::path> seed) {
    // Shared by the checks that run on the pool, so the list stays alive there without a copy for
    // each.
    const auto files = std::make_shared<const std::vector<ModelIntegrityManifest::FileEntry>>(manifest.files);
    const bool existed = existsNoFollow(destination);
    if (existed) {
        std::optional<std::string> refusal;
        auto check = [destination, files] { ModelFolderCheck::verify(destination, *files); };
        try {
            co_await background::run(std::move(check));
        } catch (const std::exception& e) {
            // Only the reason is kept here: a handler cannot contain co_await, and the rebuild
            // that follows has to wait several times.
            refusal = e.what();
        }
        if (!refusal) co_return destination;
        qCCritical(log::category(kLogCategory)).noquote()
            << QStringLiteral("Verified store refused installed copy of %1@%2: %3. Rebuilding from the pinned revision "
                              "without removing the existing copy first.")
                   .arg(QString::fromStdString(manifest.repo), QString::fromStdString(manifest.revision),
                        QString::fromStdString(*refusal));
    }

    // Staging lies beside the destination so that the final rename normally stays within one file
    // system. The fresh UUID keeps simultaneous rebuilds apart.
    const StagingFolder staging(destination.parent_path() / (".staging-" + newUuidString()));
    for (const auto& entry : manifest.files) {
        const std::string& relative = entry.relativePath;
        // Checked before the path is joined, since an absolute path or one with ".." could put the
        // target outside staging.
        if (!isSafeRelativePath(relative)) throw ModelIntegrityError(ModelIntegrityError::Kind::pathEscapesRoot, relative);
        // Only the last component is compared, so "sub/chat_template.json" is refused as well.
        if (isReservedFileName(fs::path(relative).filename().string()))
            throw VerifiedModelStoreError::reservedFileName(relative);
        const fs::path target = staging.path() / relative;
        fs::create_directories(target.parent_path());
        // Reuse a matching file of the seed, else of the refused copy; a failed copy only means a download.
        auto reuse = [entry, target, seed, existed, destination] {
            std::error_code ignored;
            if (seed && VerifiedModelStore::fileMatches(*seed / entry.relativePath, entry.sizeBytes, entry.sha256Hex))
                fs::copy_file(*seed / entry.relativePath, target, ignored);
            // The refused copy is consulted only when the seed supplied nothing. One damaged file
            // therefore does not cost a download of its intact neighbours.
            if (existed && !existsNoFollow(target) &&
                VerifiedModelStore::fileMatches(destination / entry.relativePath, entry.sizeBytes, entry.sha256Hex))
                fs::copy_file(destination / entry.relativePath, target, ignored);
            return existsNoFollow(target);
        };
        if (co_await background::run(std::move(reuse))) continue;
        HttpClient session;  // a session of its own per file, which no interceptor sees
        std::string remotePath = manifest.remotePrefix + relative;
        // The manifest size is only an upper limit here. A short or altered body passes this step
        // and is refused by the check of the whole folder below.
        co_await fetchPinnedFile(manifest.repo, manifest.revision, std::move(remotePath), target, entry.sizeBytes, session);
    }
    auto check = [folder = staging.path(), files] { ModelFolderCheck::verify(folder, *files); };
    co_await background::run(std::move(check));
    fs::create_directories(destination.parent_path());
    // The old copy goes only now, with a verified replacement ready, because a folder cannot be
    // renamed onto one that holds files. When nothing was there at the start, a folder that has
    // appeared since is left alone; the rename then fails and that folder is examined below.
    if (existed && existsNoFollow(destination)) fs::remove_all(destination);
    std::error_code moveError;
    fs::rename(staging.path(), destination, moveError);
    if (!moveError) co_return destination;
    // Another caller may have finished the same rebuild first: its copy stands when it verifies.
    bool othersVerify = false;
    if (existsNoFollow(destination)) {
        auto verifyOthers = [destination, files] {
            try {
                ModelFolderCheck::verify(destination, *files);
                return true;
            } catch (...) {
                return false;
            }
        };
        othersVerify = co_await background::run(std::move(verifyOthers));
    }
    if (othersVerify) co_return destination;
    // Reports the rename's own error; why the other folder was refused is not passed on.
    throw fs::filesystem_error("cannot move the verified folder into place", staging.path(), destination, moveError);
}

QCoro::Task<> VerifiedModelStore::fetchPinnedFile(std::string repo, std::string revision, std::string remotePath,
                                                  fs::path to, std::int64_t capBytes, HttpClient& session) {
    QUrl url(endpoint_, QUrl::StrictMode);
    // A bare word parses as a valid relative URL, so scheme and host are required separately.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw VerifiedModelStoreError::downloadFailed(remotePath, "invalid endpoint");
    // Replaces any path the endpoint had. Repo "a/b", revision "r1" and remote path "v/x.bin" give
    // "/a/b/resolve/r1/v/x.bin". DecodedMode takes a percent sign in a name literally.
    url.setPath(QString::fromStdString("/" + repo + "/resolve/" + revision + "/" + remotePath), QUrl::DecodedMode);
    if (!url.isValid()) throw VerifiedModelStoreError::downloadFailed(remotePath, "could not construct download URL");

    std::optional<Download> download;
    std::string failure;
    try {
        download = co_await sizeCappedDownload(url, capBytes, session);
    } catch (const std::exception& e) {
        // The message is kept so that the error thrown below can add the remote path, which
        // sizeCappedDownload() does not know.
        failure = e.what();
    }
    if (!download) throw VerifiedModelStoreError::downloadFailed(remotePath, failure);
    if (download->statusCode != 200) {
        // With another status the body on disk is not the wanted file, so it is deleted before the
        // throw.
        removeItemQuietly(download->file);
        throw VerifiedModelStoreError::downloadFailed(remotePath, "HTTP " + std::to_string(download->statusCode));
    }
    // Clears the target first, a folder included, which a file could not be renamed over.
    removeItemQuietly(to);
    try {
        moveFile(download->file, to);
    } catch (...) {
        // A download can be gigabytes: it never stays behind in the temporary folder.
        removeItemQuietly(download->file);
        throw;
    }
}

QCoro::Task<VerifiedModelStore::Download> VerifiedModelStore::sizeCappedDownload(QUrl url, std::int64_t capBytes,
                                                                                  HttpClient& session) {
    Download result;
    // A name of its own for each download keeps parallel fetches from writing to one file.
    result.file = places_.temporaryFolder / ("verified-model-store-fetch-" + newUuidString());
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = stallTimeout_;
    request.maxBodyBytes = capBytes;
    try {
        // The client removes its file on any failure, a missing response included.
        const HttpResponse response = co_await session.download(std::move(request), result.file);
        result.statusCode = response.statusCode;
    } catch (const HttpError& e) {
        if (e.kind() == HttpError::Kind::bodyTooLarge)
            throw std::runtime_error("response body exceeded the manifest's expected size of " +
                                     std::to_string(capBytes) + " bytes");
        // The path is left empty because only the URL is known here; fetchPinnedFile() wraps this
        // message in an error that names the file.
        if (e.kind() == HttpError::Kind::noResponse) throw VerifiedModelStoreError::downloadFailed("", "no response");
        throw;
    }
    co_return result;
}

}  // namespace dorvik
