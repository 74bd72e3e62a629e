#pragma once
// The validated repository listings, pinned by URL, and the interceptor that answers the shared client's
// later GETs for exactly those URLs from the pinned bytes: the engine's own listing request receives the very
// bytes the guard checked, with no second fetch whose content could differ. Concurrent pre-flights of one URL
// share a pin through its reference count; the first validated bytes are served until the last release.
// Every operation holds the table's one lock; the interceptor copies a pin out before answering.
#include "platform/net/HttpInterceptor.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace dorvik {

class HubListingPinTable : public HttpInterceptor {
public:
    struct Pin {
        QByteArray data;
        HttpResponse response;
        int refCount = 0;
        int servedCount = 0;      // requests of other code answered from the pin
        int selfServedCount = 0;  // requests carrying the pre-flight marker
    };

    // The request property that marks the guard's own listing request.
    static const QString kPreflightMarker;

    void pinListing(const QUrl& url, const QByteArray& data, const HttpResponse& response);
    std::optional<Pin> pinnedListing(const QUrl& url) const;
    void recordServed(const QUrl& url, bool marked);
    // Drops one reference; when it was the last, removes the pin and answers its served count.
    std::optional<int> unpinListing(const QUrl& url);

    // GET (or no method) for a pinned URL.
    bool canHandle(const HttpRequest& request) const override;
    // The pinned response and bytes; a pin released in between fails with an unknown error.
    HttpResponse respond(const HttpRequest& request) override;

private:
    mutable std::mutex lock_;
    QHash<QUrl, Pin> pins_;
};

}  // namespace dorvik
