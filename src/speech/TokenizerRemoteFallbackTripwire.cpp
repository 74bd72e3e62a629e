/*
 * Fails requests for armed repositories on the watched host and remembers which repository was
 * hit. Loads call arm() and disarm(), the HTTP side calls canHandle() and then respond(), and both
 * sides share the armed counts, the trip record and the host under one lock.
 */
#include "speech/TokenizerRemoteFallbackTripwire.h"

#include "platform/net/HttpError.h"

namespace dorvik {

std::string TokenizerRemoteFallbackTripwire::arm(const std::string& repo, const QString& endpoint) {
    const std::lock_guard guard(lock_);
    // Counted, so overlapping loads of one repository work: after two arms and one disarm it is
    // still armed.
    ++armed_[repo];
    // The first endpoint that yields a host sets it; later calls leave it as it is.
    if (!watchedHost_) {
        const QUrl url(endpoint, QUrl::StrictMode);
        if (url.isValid() && !url.host().isEmpty()) watchedHost_ = url.host();
    }
    return repo;
}

void TokenizerRemoteFallbackTripwire::disarm(const std::string& token) {
    const std::lock_guard guard(lock_);
    const auto found = armed_.find(token);
    if (found == armed_.end()) return;
    if (found->second > 1) {
        --found->second;
        return;
    }
    armed_.erase(found);
    // The last disarm also clears the trip record, so isTripped() has to be asked before it.
    tripped_.erase(token);
}

// The caller must already hold the lock.
std::optional<std::string> TokenizerRemoteFallbackTripwire::matchLocked(const QUrl& url) const {
    if (!watchedHost_ || url.host().isEmpty() || url.host() != *watchedHost_) return std::nullopt;
    // Decoded first, so that a percent-encoded spelling of the repository matches too.
    const std::string path = url.path(QUrl::FullyDecoded).toStdString();
    const auto startsWith = [&path](const std::string& prefix) { return path.compare(0, prefix.size(), prefix) == 0; };
    for (const auto& [repo, count] : armed_) {
        // The trailing slash keeps "/org/model" from matching "/org/model-large/file".
        if (startsWith("/" + repo + "/") || path == "/" + repo || startsWith("/api/models/" + repo + "/") ||
            path == "/api/models/" + repo)
            return repo;
    }
    return std::nullopt;
}

std::optional<std::string> TokenizerRemoteFallbackTripwire::matchingRepo(const QUrl& url) const {
    const std::lock_guard guard(lock_);
    return matchLocked(url);
}

bool TokenizerRemoteFallbackTripwire::isTripped(const std::string& repo) const {
    const std::lock_guard guard(lock_);
    return tripped_.count(repo) > 0;
}

bool TokenizerRemoteFallbackTripwire::canHandle(const HttpRequest& request) const {
    return !request.url.isEmpty() && matchingRepo(request.url).has_value();
}

HttpResponse TokenizerRemoteFallbackTripwire::respond(const HttpRequest& request) {
    {
        const std::lock_guard guard(lock_);
        // Matched again because the lock was free since canHandle(), and the repository may have
        // been disarmed meanwhile. The trip is recorded before the request fails, so the load's
        // later check sees it.
        const auto repo = matchLocked(request.url);
        if (!repo) throw HttpError::unknown();
        tripped_.insert(*repo);
    }
    throw HttpError::cancelled();
}

}  // namespace dorvik
