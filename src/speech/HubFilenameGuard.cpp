/*
 * Fetches a repository's file listing, checks it and pins its bytes for a later request to the
 * same URL. preflightListing goes through listingUrl, the shared client, validateListing and the
 * pin table in that order, so a body that fails a check is not pinned. releaseListingPin rebuilds
 * the key with listingUrl and therefore needs the same repo, revision and endpoint. The kind of a
 * HubFilenameGuardError decides whether a load may go on offline.
 */
#include "speech/HubFilenameGuard.h"

#include "model/FileNameSafety.h"
#include "model/JsonPreScan.h"
#include "model/JsonRead.h"
#include "platform/Log.h"

namespace dorvik {
namespace {

constexpr const char* kLogCategory = "HubFilenameGuard";
using Kind = HubFilenameGuardErrorKind;

// Keeps the names in listing order, duplicates included. Its exceptions are turned into
// listingUnavailable by validateListing.
std::vector<std::string> decodeSiblingNames(std::string_view body) {
    const boost::json::value root = parseJsonText(body, HubFilenameGuard::kMaxNestingDepth);
    std::vector<std::string> names;
    for (const auto& sibling : json::asArray(json::requiredValue(json::asObject(root), "siblings")))
        names.push_back(json::required<std::string>(json::asObject(sibling), "rfilename"));
    return names;
}

}  // namespace

HubFilenameGuard::HubFilenameGuard(HttpClient& shared, std::chrono::milliseconds timeout)
    : shared_(shared), timeout_(timeout) {}

QUrl HubFilenameGuard::listingUrl(const std::string& repo, const std::string& revision, const QString& endpoint) {
    QUrl url(endpoint, QUrl::StrictMode);
    // Text such as "host/path" parses as a valid relative URL, so scheme and host are tested as
    // well.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        throw HubFilenameGuardError(Kind::listingUnavailable, "invalid endpoint");
    // Replaces any path the endpoint had. DecodedMode takes a "%" literally, not as the start of
    // an escape.
    url.setPath(QString::fromStdString("/api/models/" + repo + "/revision/" + revision), QUrl::DecodedMode);
    if (!url.isValid()) throw HubFilenameGuardError(Kind::listingUnavailable, "could not construct repository listing URL");
    return url;
}

void HubFilenameGuard::validateListing(std::string_view body) {
    // Depth is measured on the raw text before parsing, so that excess nesting is reported as
    // oversizedListing and not as a parse failure.
    if (jsonNestingDepthExceeds(body, kMaxNestingDepth))
        throw HubFilenameGuardError(Kind::oversizedListing, "nested deeper than " + std::to_string(kMaxNestingDepth) + " levels");
    std::vector<std::string> names;
    try {
        names = decodeSiblingNames(body);
    } catch (const std::exception& e) {
        throw HubFilenameGuardError(Kind::listingUnavailable, std::string("could not parse repository listing (") + e.what() + ")");
    }
    // 4096 names pass and 4097 do not; an empty list passes.
    if (names.size() > kMaxSiblings)
        throw HubFilenameGuardError(Kind::oversizedListing, std::to_string(names.size()) + " siblings, more than the " +
                                                                std::to_string(kMaxSiblings) + " expected");
    // Empty, over 1024 bytes, a leading "/", NUL, backslash, or an empty, "." or ".." part.
    for (const auto& name : names)
        if (!isSafeRelativePath(name)) throw HubFilenameGuardError(Kind::unsafeFilename, name);
}

// Guard failures are collected first and judged after the try, so the offline case is decided in
// one place. The strings are taken by value so that the coroutine owns them while suspended; the
// guard itself must outlive the task.
QCoro::Task<> HubFilenameGuard::preflightListing(std::string repo, std::string revision, QString endpoint,
                                                 bool hasCachedCopy) {
    std::call_once(registered_, [this] {
        if (shared_.interceptors()) shared_.interceptors()->add(pins_);
    });
    const QString publicRepo = QString::fromStdString(repo);
    const QString publicRevision = QString::fromStdString(revision);
    std::optional<HubFilenameGuardError> failure;
    try {
        const QUrl url = listingUrl(repo, revision, endpoint);
        HttpRequest request;
        request.url = url;
        request.timeout = timeout_;
        request.maxBodyBytes = kMaxListingBytes;
        // The pin table may answer this very request when another pre-flight has already pinned
        // the URL. The marker has that counted apart, so servedCount covers only unmarked
        // requests.
        request.properties.insert(HubListingPinTable::kPreflightMarker, true);
        std::optional<HttpResponse> response;
        try {
            response = co_await shared_.fetch(std::move(request));
        } catch (const HttpError& e) {
            if (e.isUnreachable()) throw HubFilenameGuardError(Kind::networkUnavailable, e.what());
            if (e.kind() == HttpError::Kind::bodyTooLarge)
                throw HubFilenameGuardError(Kind::oversizedListing, "repository listing response exceeded the " +
                                                                        std::to_string(e.cap()) + "-byte cap");
            throw HubFilenameGuardError(Kind::listingUnavailable, e.what());
        }
        // The status is not examined: the body decides.
        try {
            validateListing(std::string_view(response->body.constData(), std::size_t(response->body.size())));
        } catch (const HubFilenameGuardError& e) {
            // Only an unsafe name is logged here; the rethrow takes every kind to the outer catch.
            if (e.kind() == Kind::unsafeFilename)
                qCCritical(log::category(kLogCategory)).noquote()
                    << QStringLiteral("Refusing model download: repository listing for %1@%2 contains an unsafe filename (%3).")
                           .arg(publicRepo, publicRevision, log::privateArg(QString::fromStdString(e.detail())));
            throw;
        }
        pins_->pinListing(url, response->body, *response);
    } catch (const HubFilenameGuardError& e) {
        failure = e;
    }
    if (!failure) co_return;
    // An unreachable hub is the one failure a cached copy excuses. A listing that arrived and was
    // refused stops the load even when the files are cached.
    if (failure->kind() == Kind::networkUnavailable && hasCachedCopy) {
        DORVIK_LOG_INFO(kLogCategory).noquote()
            << QStringLiteral("Repository listing pre-flight could not reach the network; proceeding offline with the "
                              "already-cached copy of %1@%2.")
                   .arg(publicRepo, publicRevision);
        co_return;
    }
    throw *failure;
}

void HubFilenameGuard::releaseListingPin(const std::string& repo, const std::string& revision, const QString& endpoint) {
    QUrl url;
    try {
        url = listingUrl(repo, revision, endpoint);
    } catch (const HubFilenameGuardError&) {
        // preflightListing builds its URL the same way, so a URL that cannot be built was never
        // pinned.
        return;
    }
    // Only a count of 0 goes on to the log. An empty result means that there was no pin, as after
    // an offline load, or that another holder remains; a positive count means the pin was used.
    if (pins_->unpinListing(url) != std::optional<int>(0)) return;
    qCCritical(log::category(kLogCategory)).noquote()
        << QStringLiteral("Guarded listing for %1@%2 was validated and pinned but never served — the dependency's request "
                          "for this URL did not go through an intercepted HTTP client, so the same-URL TOCTOU protection "
                          "did not apply to this load.")
               .arg(QString::fromStdString(repo), QString::fromStdString(revision));
}

}  // namespace dorvik
