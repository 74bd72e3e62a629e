#include "platform/update/UpdaterController.h"

#include "platform/Log.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace dorvik {
namespace {
constexpr const char* kLogCategory = "Updater";
}

UpdaterController::UpdaterController(QObject* parent)
    : UpdaterController(QVariant(QString::fromUtf8(DORVIK_UPDATE_PUBLIC_KEY)),
                        QUrl(QString::fromUtf8(DORVIK_UPDATE_FEED_URL)), QString::fromUtf8(DORVIK_VERSION), parent) {}

UpdaterController::UpdaterController(QVariant publicKeyEntry, QUrl feedUrl, QString currentVersion, QObject* parent)
    : QObject(parent),
      publicKeyEntry_(std::move(publicKeyEntry)),
      feedUrl_(std::move(feedUrl)),
      currentVersion_(std::move(currentVersion)),
      network_(new QNetworkAccessManager(this)) {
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
    const QString key = entry.typeId() == QMetaType::QString ? entry.toString() : QString();
    if (!key.trimmed().isEmpty()) return true;
    qCCritical(log::category(kLogCategory)).noquote()
        << QStringLiteral("Refusing update check: ") + QString::fromUtf8(kPublicKeyEntryName) +
               QStringLiteral(" is blank in the build settings. EdDSA verification cannot function without the "
                              "public key. Populate the key and ship a build with it before re-enabling updates.");
    return false;
}

bool UpdaterController::gate() const { return canCheckForUpdates(publicKeyEntry_); }

void UpdaterController::checkInBackground() {
    if (gate()) startCheck(false);
}

void UpdaterController::checkForUpdates() {
    if (gate()) startCheck(true);
}

void UpdaterController::startCheck(bool userInitiated) {
    emit checkStarted(userInitiated);
    if (!feedUrl_.isValid() || feedUrl_.isEmpty()) {
        qCWarning(log::category(kLogCategory)) << "No update feed location is configured.";
        if (userInitiated) emit userCheckFinished(QStringLiteral("No update feed is configured for this build."));
        return;
    }
    if (inFlight_) return;
    QNetworkRequest request(feedUrl_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network_->get(request);
    inFlight_ = reply;
    // Stop reading as soon as the feed grows past its cap.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > update_feed::kMaxFeedBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { finishCheck(reply, userInitiated); });
}

void UpdaterController::finishCheck(QNetworkReply* reply, bool userInitiated) {
    reply->deleteLater();
    auto report = [&](const QString& message) {
        if (userInitiated) emit userCheckFinished(message);
    };
    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(log::category(kLogCategory)) << "Update check failed:" << reply->errorString();
        report(QStringLiteral("The update check failed: ") + reply->errorString());
        return;
    }
    const QByteArray body = reply->read(update_feed::kMaxFeedBytes + 1);
    try {
        const UpdateFeedEntry entry = update_feed::verify(body, publicKeyEntry_.toString().toLatin1());
        if (update_feed::isNewer(entry.version, currentVersion_)) {
            emit updateAvailable(entry);
            report(QStringLiteral("Quivane Dorvik %1 is available. You have %2.").arg(entry.version, currentVersion_));
        } else {
            report(QStringLiteral("Quivane Dorvik %1 is the newest version.").arg(currentVersion_));
        }
    } catch (const UpdateFeedError& e) {
        qCWarning(log::category(kLogCategory)) << "Update feed refused:" << e.what();
        report(QStringLiteral("The update check failed: ") + QString::fromUtf8(e.what()));
    }
}

}  // namespace dorvik
