/*
 * Obtains the model folder in a coroutine and bridges it to a blocking caller. verifiedFolder()
 * runs the guard's preflight, compares the listing with the manifest, and only then asks the store
 * for the folder. waitForVerifiedFolder() queues that coroutine on the context's thread and waits
 * on a future that carries back the folder or the exception.
 */
#include "speech/SpeakerModelSource.h"

#include "model/JsonPreScan.h"
#include "model/JsonRead.h"
#include "platform/Background.h"
#include "speech/DiarizationError.h"
#include "speech/ModelIntegrityManifests.h"

#include <QMetaObject>

#include <future>
#include <memory>
#include <optional>
#include <set>

namespace dorvik {

SpeakerModelSource::SpeakerModelSource(Identity identity, HubFilenameGuard& guard, VerifiedModelStore& store,
                                       const ModelIntegrityManifests& manifests, HttpClient& shared, ModelCache cache,
                                       QObject* context)
    : identity_(std::move(identity)), guard_(guard), store_(store), manifests_(manifests), shared_(shared),
      cache_(std::move(cache)), context_(context) {}

// Collects every "rfilename" of the listing's "siblings" and looks up each manifest file under its
// remote prefix: prefix "a/" with path "b.onnx" needs "a/b.onnx". The first absent name throws;
// extra names in the listing are accepted.
QCoro::Task<> SpeakerModelSource::checkListingNamesManifestFiles() {
    const ModelIntegrityManifest* manifest = manifests_.speakerModelManifest();
    if (!manifest) co_return;  // the store names that failure
    HttpRequest request;
    // The guard's own URL, size limit and, below, nesting limit are used, so this read accepts no
    // larger or deeper listing than those constants allow.
    request.url = HubFilenameGuard::listingUrl(identity_.repo, identity_.revision, identity_.endpoint);
    request.maxBodyBytes = HubFilenameGuard::kMaxListingBytes;
    std::optional<HttpResponse> response;
    try {
        response = co_await shared_.fetch(std::move(request));
    } catch (const HttpError& e) {
        // Offline with a cached copy: the guard let the load go on, and the store checks every byte.
        if (e.isUnreachable()) co_return;
        // Other HTTP errors reach verifiedFolder(), which turns them into a model load failure.
        throw;
    }
    std::set<std::string> listed;
    // Only a view into the response body, so `response` has to stay alive until parsing is done.
    const std::string_view body(response->body.constData(), std::size_t(response->body.size()));
    const boost::json::value root = parseJsonText(body, HubFilenameGuard::kMaxNestingDepth);
    for (const auto& sibling : json::asArray(json::requiredValue(json::asObject(root), "siblings")))
        listed.insert(json::required<std::string>(json::asObject(sibling), "rfilename"));
    for (const auto& file : manifest->files)
        if (!listed.contains(manifest->remotePrefix + file.relativePath))
            throw std::runtime_error("the repository listing at the pinned revision does not name " + file.relativePath);
}

QCoro::Task<std::filesystem::path> SpeakerModelSource::verifiedFolder() {
    // "owner/model" gives "owner"; with no slash, find() returns npos and the whole name is taken.
    const std::string owner = identity_.repo.substr(0, identity_.repo.find('/'));
    cache_.migrateLegacyCache(ModelCache::documentsFolder(), owner);
    // A copy the verified store installed earlier counts as cached as much as the hub client's own: offline,
    // the load goes on and the store checks every byte of it.
    const bool cached = cache_.hasCachedModelFiles(identity_.repo) || store_.hasInstalledSpeakerModel();
    try {
        co_await guard_.preflightListing(identity_.repo, identity_.revision, identity_.endpoint, cached);
    } catch (const std::exception& e) {
        throw DiarizationError::modelLoadFailed(e.what());
    }
    std::optional<std::filesystem::path> folder;
    // The error text is carried out of the catch block so that the pin is released before the
    // failure is thrown, just as it is on success.
    std::optional<std::string> failure;
    try {
        co_await checkListingNamesManifestFiles();
        folder = co_await store_.verifiedSpeakerModelFolder();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    guard_.releaseListingPin(identity_.repo, identity_.revision, identity_.endpoint);
    if (failure) throw DiarizationError::modelLoadFailed(*failure);
    co_return *folder;
}

// On the GUI thread this would deadlock: get() would block the very thread that has to run the
// queued call. The queued work holds a plain `this`, so the object must outlive it.
std::filesystem::path SpeakerModelSource::waitForVerifiedFolder() {
    auto promise = std::make_shared<std::promise<std::filesystem::path>>();
    std::future<std::filesystem::path> future = promise->get_future();
    QObject* context = context_.data();
    auto start = [this, promise]() mutable {
        // Object and promise are passed as parameters because a coroutine copies those into its
        // frame. Captures would live in the lambda object, which is gone once `start` returns,
        // while the coroutine may still be suspended.
        auto run = [](SpeakerModelSource* self, std::shared_ptr<std::promise<std::filesystem::path>> result) -> QCoro::Task<> {
            try {
                result->set_value(co_await self->verifiedFolder());
            } catch (...) {
                // Hands any exception to the waiting thread, where future.get() throws it again.
                result->set_exception(std::current_exception());
            }
        };
        background::detach(run(this, std::move(promise)), "Diarization");
    };
    // A context that is gone, or goes before the queued call runs, drops the promise: the wait ends at once.
    if (!context || !QMetaObject::invokeMethod(context, std::move(start), Qt::QueuedConnection))
        throw DiarizationError::modelLoadFailed("the application is closing");
    try {
        return future.get();
    } catch (const std::future_error&) {
        throw DiarizationError::modelLoadFailed("the application is closing");
    }
}

}  // namespace dorvik
