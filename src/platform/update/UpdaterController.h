#pragma once
// The application's update checks. One gate decides before every check, scheduled or requested:
// without the public signing key no check runs. A check reads the signed feed, verifies it and at
// most tells the user that a newer version exists; it never downloads or runs anything.
#include "platform/update/UpdateFeed.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>

class QNetworkAccessManager;
class QNetworkReply;

namespace dorvik {

class UpdaterController : public QObject {
    Q_OBJECT
public:
    // The name of the build setting that holds the public key.
    static constexpr const char* kPublicKeyEntryName = "DORVIK_UPDATE_PUBLIC_KEY";
    // Interval of the automatic checks.
    static constexpr int kAutomaticCheckIntervalMs = 24 * 60 * 60 * 1000;

    // Uses the build's key and feed location. Automatic checks are switched on at once.
    explicit UpdaterController(QObject* parent = nullptr);
    // For tests and tools: an explicit key entry, feed location and current version.
    UpdaterController(QVariant publicKeyEntry, QUrl feedUrl, QString currentVersion, QObject* parent = nullptr);
    ~UpdaterController() override;

    // The gate, on the build's key entry. A refusal is logged every time.
    static bool canCheckForUpdates();
    // The gate's rule: the entry must be text that is not blank after trimming.
    static bool canCheckForUpdates(const QVariant& publicKeyEntry);

    bool automaticChecksEnabled() const { return timer_.isActive(); }

    // Checks quietly: only a newer version is reported. Does nothing when the gate refuses.
    void checkInBackground();
    // Checks and reports every outcome (userCheckFinished). Does nothing when the gate refuses.
    void checkForUpdates();

signals:
    void checkStarted(bool userInitiated);
    void updateAvailable(const dorvik::UpdateFeedEntry& entry);
    // The outcome of a user-initiated check as a sentence for the user.
    void userCheckFinished(const QString& message);

private:
    bool gate() const;
    void startCheck(bool userInitiated);
    void finishCheck(QNetworkReply* reply, bool userInitiated);

    QVariant publicKeyEntry_;
    QUrl feedUrl_;
    QString currentVersion_;
    QTimer timer_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> inFlight_;
};

}  // namespace dorvik
