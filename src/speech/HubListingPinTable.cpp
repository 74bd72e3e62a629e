/*
 * Keeps pinned responses by URL and answers requests from them. The first pinListing for a URL
 * creates the entry, repeats raise its reference count, and unpinListing lowers it until the last
 * release removes the entry. canHandle and respond take the lock separately, so a pin can vanish
 * between them.
 */
#include "speech/HubListingPinTable.h"

#include "platform/net/HttpError.h"

namespace dorvik {

const QString HubListingPinTable::kPreflightMarker = QStringLiteral("com.quivane.dorvik.HubListingPinning.preflight");

void HubListingPinTable::pinListing(const QUrl& url, const QByteArray& data, const HttpResponse& response) {
    const std::lock_guard guard(lock_);
    const auto found = pins_.find(url);
    if (found != pins_.end()) {
        ++found->refCount;  // the bytes validated first stay; these are dropped
        return;
    }
    pins_.insert(url, Pin{data, response, 1, 0, 0});
}

std::optional<HubListingPinTable::Pin> HubListingPinTable::pinnedListing(const QUrl& url) const {
    const std::lock_guard guard(lock_);
    const auto found = pins_.constFind(url);
    if (found == pins_.constEnd()) return std::nullopt;
    return *found;
}

void HubListingPinTable::recordServed(const QUrl& url, bool marked) {
    const std::lock_guard guard(lock_);
    const auto found = pins_.find(url);
    if (found == pins_.end()) return;
    ++(marked ? found->selfServedCount : found->servedCount);
}

std::optional<int> HubListingPinTable::unpinListing(const QUrl& url) {
    const std::lock_guard guard(lock_);
    const auto found = pins_.find(url);
    if (found == pins_.end()) return std::nullopt;
    // The count is read before erase invalidates the iterator. With two holders, the first release
    // takes refCount from 2 to 1 and answers empty; the second answers the served count.
    if (found->refCount <= 1) {
        const int served = found->servedCount;
        pins_.erase(found);
        return served;
    }
    --found->refCount;
    return std::nullopt;
}

bool HubListingPinTable::canHandle(const HttpRequest& request) const {
    if (!request.isGet() || request.url.isEmpty()) return false;
    const std::lock_guard guard(lock_);
    return pins_.contains(request.url);
}

HttpResponse HubListingPinTable::respond(const HttpRequest& request) {
    // Works on a copy, because lock_ is not recursive and must be free before recordServed takes
    // it. If the pin goes in between, recordServed does nothing and the copy is still answered.
    const std::optional<Pin> pin = pinnedListing(request.url);
    if (!pin) throw HttpError::unknown();
    recordServed(request.url, request.hasProperty(kPreflightMarker));
    HttpResponse answer = pin->response;
    answer.body = pin->data;
    return answer;
}

}  // namespace dorvik
