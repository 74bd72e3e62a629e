#pragma once
// One request of the HTTP client: where, how, how long it may stall, how big its body may grow, and the
// properties that interceptors read (the per-request property store).
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <cstdint>

namespace dorvik {

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    // The transfer is abandoned when no byte moves for this long.
    std::chrono::milliseconds timeout{60000};
    // A body larger than this is refused: an announced Content-Length before any body byte, else as soon as
    // the running total passes it. Exactly this many bytes pass.
    std::int64_t maxBodyBytes = 16 * 1024 * 1024;
    // Marks that interceptors may read; never sent.
    QVariantMap properties;

    bool isGet() const { return method.isEmpty() || method == "GET"; }
    bool hasProperty(const QString& key) const { return properties.value(key).toBool(); }
};

}  // namespace dorvik
