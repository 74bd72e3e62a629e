#pragma once
// The listing guard of the speaker-model download. Before the engine is created, preflightListing fetches
// the repository's file listing at the pinned revision through the shared client (GET, 10-second stall
// time-out, at most 1 MiB), refuses listings that are too large, too deep, too long or that name an unsafe
// file, and pins the validated bytes, so that the engine's own request for that URL is answered with them.
// After the engine is created, releaseListingPin drops the pin and logs a fault when the engine's request
// never reached it. When the hub cannot be reached and the repository is already cached, the load goes on
// offline.
#include "platform/net/HttpClient.h"
#include "speech/HubFilenameGuardError.h"
#include "speech/HubListingPinTable.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace dorvik {

class HubFilenameGuard {
public:
    static constexpr std::int64_t kMaxListingBytes = 1048576;
    static constexpr std::size_t kMaxNestingDepth = 20;
    static constexpr std::size_t kMaxSiblings = 4096;

    // `shared` is the application's shared client: the pin table is registered with its interceptors at the
    // first pre-flight and stays registered.
    explicit HubFilenameGuard(HttpClient& shared, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Throws HubFilenameGuardError. On success the listing is pinned, or the hub was unreachable and
    // `hasCachedCopy` let the load go on without a pin.
    QCoro::Task<> preflightListing(std::string repo, std::string revision, QString endpoint, bool hasCachedCopy);

    // Once after each successful pre-flight, whatever the load's outcome. Never throws.
    void releaseListingPin(const std::string& repo, const std::string& revision, const QString& endpoint);

    // <endpoint>/api/models/<repo>/revision/<revision>; throws listingUnavailable.
    static QUrl listingUrl(const std::string& repo, const std::string& revision, const QString& endpoint);

    // The checks of a listing body, in order: nesting, decoding, sibling count, then each file name in
    // listing order. Throws HubFilenameGuardError.
    static void validateListing(std::string_view body);

    HubListingPinTable& pins() { return *pins_; }

private:
    HttpClient& shared_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<HubListingPinTable> pins_ = std::make_shared<HubListingPinTable>();
    std::once_flag registered_;
};

}  // namespace dorvik
