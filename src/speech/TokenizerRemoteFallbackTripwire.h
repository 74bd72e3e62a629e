#pragma once
// The tripwire of the tokenizer guard: while a repository is armed, every request of the shared client to
// the model hub that concerns it (file downloads under /<repo>/… and listings under /api/models/<repo>/…) is
// failed as cancelled and recorded, so it never reaches the network. Overlapping loads of one repository nest
// through a count; its trip record lives until the last of them disarms. All state is under one lock.
#include "platform/net/HttpInterceptor.h"

#include <QString>
#include <QUrl>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace dorvik {

class TokenizerRemoteFallbackTripwire : public HttpInterceptor {
public:
    // Registers one more load of `repo`; the hub's host is taken from the first endpoint that names one.
    // Returns the token for disarm (the repository id).
    std::string arm(const std::string& repo, const QString& endpoint);
    // Ends one load; the last one also clears the trip record. Disarming what is not armed does nothing.
    void disarm(const std::string& token);
    // The armed repository that `url` concerns, if any.
    std::optional<std::string> matchingRepo(const QUrl& url) const;
    bool isTripped(const std::string& repo) const;

    bool canHandle(const HttpRequest& request) const override;
    // Records the trip and fails the request as cancelled (unknown when it no longer matches).
    HttpResponse respond(const HttpRequest& request) override;

private:
    std::optional<std::string> matchLocked(const QUrl& url) const;

    mutable std::mutex lock_;
    std::map<std::string, int> armed_;
    std::optional<QString> watchedHost_;
    std::set<std::string> tripped_;
};

}  // namespace dorvik
