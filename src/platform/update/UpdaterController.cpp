/*
 * Runs the update checks. The timer, the quiet call and the user's call pass the same gate and
 * meet in one start routine, which detaches a coroutine that fetches the feed and hands its body
 * on to be verified and compared. The `userInitiated` flag travels along the whole path and
 * decides whether an outcome is also told to the user; failures are logged either way. `checking_`
 * lets one feed read run at a time.
 */
#include "platform/update/UpdaterController.h"

#include "platform/Background.h"
#include "platform/Log.h"
#include "platform/net/HttpClient.h"

#include <QPointer>

#include <chrono>
#include <optional>

namespace dorvik {
namespace {
constexpr const char* kLogCategory = "Updater";

QString failureSentence(const QString& reason) { return QStringLiteral("The update check failed: ") + reason; }
}  // namespace

// The build's key is wrapped as a text entry, so it is judged by the same rule as an entry passed
// in explicitly.
UpdaterController::UpdaterController(HttpClient& http, QObject* parent)
    : UpdaterController(http, QVariant(QString::fromUtf8(DORVIK_UPDATE_PUBLIC_KEY)),
                        QUrl(QString::fromUtf8(DORVIK_UPDATE_FEED_URL)), QString::fromUtf8(DORVIK_VERSION), parent) {}

UpdaterController::UpdaterController(HttpClient& http, QVariant publicKeyEntry, QUrl feedUrl, QString currentVersion,
                                     QObject* parent)
    : QObject(parent),
      http_(http),
      publicKeyEntry_(std::move(publicKeyEntry)),
      feedUrl_(std::move(feedUrl)),
      currentVersion_(std::move(currentVersion)) {
    // 24 * 60 * 60 * 1000 is 86,400,000 ms, which fits an int. The timer first fires after a full
    // interval, so constructing the controller does not itself start a check.
    timer_.setInterval(kAutomaticCheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (gate()) startCheck(false);
    });
    timer_.start();
}

UpdaterController::~UpdaterController() = default;

bool UpdaterController::canCheckForUpdates() {
    return canCheckForUpdates(QVariant(QString::fromUtf8(DORVIK_UPDATE_PUBLIC_KEY)));
}

bool UpdaterController::canCheckForUpdates(const QVariant& entry) {
    // Only an entry whose type is QString counts: a number, which toString() would gladly convert,
    // is treated as blank.
    const QString key = entry.typeId() == QMetaType::QString ? entry.toString() : QString();
    if (!key.trimmed().isEmpty()) return true;
    qCCritical(log::category(kLogCategory)).noquote()
        << QStringLiteral("Refusing update check: ") + QString::fromUtf8(kPublicKeyEntryName) +
               QStringLiteral(" is blank in the build settings. EdDSA verification cannot function without the "
                              "public key. Populate the key and ship a build with it before re-enabling updates.");
    return false;
}

// Judges the entry this object was given, which need not be the build's.
bool UpdaterController::gate() const { return canCheckForUpdates(publicKeyEntry_); }

void UpdaterController::checkInBackground() {
    if (gate()) startCheck(false);
}

void UpdaterController::checkForUpdates() {
    if (gate()) {
        startCheck(true);
        return;
    }
    // The user asked: the refusal is theirs to read, not only the log's.
    emit userCheckFinished(QStringLiteral("Updates are not configured in this build: its update signing key (the "
                                          "%1 build setting) is empty, so no update can be verified.")
                               .arg(QString::fromUtf8(kPublicKeyEntryName)));
}

void UpdaterController::startCheck(bool userInitiated) {
    emit checkStarted(userInitiated);
    if (!feedUrl_.isValid() || feedUrl_.isEmpty()) {
        qCWarning(log::category(kLogCategory)) << "No update feed location is configured.";
        if (userInitiated) emit userCheckFinished(QStringLiteral("No update feed is configured for this build."));
        return;
    }
    if (checking_) return;
    // Set before the coroutine is called, because its body runs at once up to its first suspension
    // and may already clear the flag by the time the call returns.
    checking_ = true;
    background::detach(readFeed(userInitiated), kLogCategory);
}

QCoro::Task<> UpdaterController::readFeed(bool userInitiated) {
    // Taken before the first suspension: the controller can be destroyed while the transfer is
    // under way, and `this` alone would not show it.
    const QPointer<UpdaterController> self(this);
    HttpRequest request;
    request.url = feedUrl_;
    request.timeout = std::chrono::milliseconds(kFeedStallTimeoutMs);
    // The feed's own cap: a longer feed is refused before it is read whole.
    request.maxBodyBytes = update_feed::kMaxFeedBytes;
    std::optional<HttpResponse> response;
    QString failure;
    try {
        response = co_await http_.fetch(std::move(request));
    } catch (const HttpError& e) {
        // A feed cut off in transfer gets the same sentence as one that verification finds too
        // long.
        failure = QString::fromUtf8(e.kind() == HttpError::Kind::bodyTooLarge ? update_feed::kTooLargeSentence : e.what());
    }
    // No member may be touched between the await and this test.
    if (!self) co_return;
    // Cleared before any outcome is signalled, so a slot that asks for another check straight away
    // is not turned down.
    checking_ = false;
    // A status of -1, an answer that was not HTTP, fails here too, as does a 304: only 200 to 299
    // carry a feed.
    if (response && (response->statusCode < 200 || response->statusCode > 299))
        failure = QStringLiteral("The update server answered with HTTP status %1.").arg(response->statusCode);
    if (!failure.isEmpty()) {
        qCWarning(log::category(kLogCategory)) << "Update check failed:" << failure;
        if (userInitiated) emit userCheckFinished(failureSentence(failure));
        co_return;
    }
    finishCheck(response->body, userInitiated);
}

// Verifies the feed and signals the result. A newer version is announced for quiet checks as well;
// the sentences go out only when the user asked.
void UpdaterController::finishCheck(const QByteArray& feed, bool userInitiated) {
    auto report = [&](const QString& message) {
        if (userInitiated) emit userCheckFinished(message);
    };
    try {
        const UpdateFeedEntry entry = update_feed::verify(feed, publicKeyEntry_.toString().toLatin1());
        // A correctly signed feed that names the same or an older version ends in the other
        // branch.
        if (update_feed::isNewer(entry.version, currentVersion_)) {
            emit updateAvailable(entry);
            report(QStringLiteral("Quivane Dorvik %1 is available. You have %2.").arg(entry.version, currentVersion_));
        } else {
            report(QStringLiteral("Quivane Dorvik %1 is the newest version.").arg(currentVersion_));
        }
    } catch (const UpdateFeedError& e) {
        qCWarning(log::category(kLogCategory)) << "Update feed refused:" << e.what();
        report(failureSentence(QString::fromUtf8(e.what())));
    }
}

}  // namespace dorvik
