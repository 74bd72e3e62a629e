#pragma once
// The application's update checks. One gate decides before every check, scheduled or requested:
// without the public signing key no check runs. A check reads the signed feed, verifies it and at
// most tells the user that a newer version exists; it never downloads or runs anything.
#include "platform/update/UpdateFeed.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>

namespace dorvik {

class HttpClient;

class UpdaterController : public QObject {
    Q_OBJECT
public:
    // The name of the build setting that holds the public key.
    static constexpr const char* kPublicKeyEntryName = "DORVIK_UPDATE_PUBLIC_KEY";
    // Interval of the automatic checks.
    static constexpr int kAutomaticCheckIntervalMs = 24 * 60 * 60 * 1000;
    // A feed transfer is abandoned when no byte moves for this long.
    static constexpr int kFeedStallTimeoutMs = 30000;

    // Reads the feed through `http` (the application's shared client, which must outlive this) with the
    // build's key and feed location. Automatic checks are switched on at once.
    explicit UpdaterController(HttpClient& http, QObject* parent = nullptr);
    // For tests and tools: an explicit key entry, feed location and current version.
    UpdaterController(HttpClient& http, QVariant publicKeyEntry, QUrl feedUrl, QString currentVersion,
                      QObject* parent = nullptr);
    ~UpdaterController() override;

    // The gate, on the build's key entry. A refusal is logged every time.
    static bool canCheckForUpdates();
    // The gate's rule: the entry must be text that is not blank after trimming.
    static bool canCheckForUpdates(const QVariant& publicKeyEntry);

    bool automaticChecksEnabled() const { return timer_.isActive(); }

    // Checks quietly: only a newer version is reported. Does nothing when the gate refuses.
    void checkInBackground();
    // Checks and reports every outcome (userCheckFinished), the gate's refusal included.
    void checkForUpdates();

signals:
    void checkStarted(bool userInitiated);
    void updateAvailable(const dorvik::UpdateFeedEntry& entry);
    // The outcome of a user-initiated check as a sentence for the user.
    void userCheckFinished(const QString& message);

private:
    bool gate() const;
    void startCheck(bool userInitiated);
    QCoro::Task<> readFeed(bool userInitiated);
    void finishCheck(const QByteArray& feed, bool userInitiated);

    HttpClient& http_;
    QVariant publicKeyEntry_;
    QUrl feedUrl_;
    QString currentVersion_;
    QTimer timer_;
    bool checking_ = false;
};

}  // namespace dorvik
