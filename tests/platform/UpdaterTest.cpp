/*
 * Tests three stages of updating: the gate that refuses to check without a usable key, the
 * verification of a signed feed, and a whole check over HTTP. Signer makes a fresh Ed25519 key
 * pair and wraps payloads in signed JSON envelopes, which go either straight to
 * update_feed::verify or through a FakeHub route to an UpdaterController. The controller's outcome
 * is read from its signals, so spies are attached before a check begins. The gate test also counts
 * critical log lines through one file-wide list, which it clears before installing its message
 * handler.
 */
#include "platform/net/HttpClient.h"
#include "platform/update/UpdateFeed.h"
#include "platform/update/UpdaterController.h"

#include "support/FakeHub.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>
#include <vector>

using namespace dorvik;

namespace {

// Lives outside the test because qInstallMessageHandler takes a plain function pointer, which
// cannot carry state of its own.
QStringList captured;
// Keeps only critical messages, so unrelated warnings or debug output cannot upset the exact count
// the gate test expects.
void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtCriticalMsg) captured << QString::fromUtf8(context.category) + ": " + message;
}

// Each instance has its own key pair, so a second Signer can play the stranger whose signature
// must be refused. OpenSSL's own free function is the deleter, which ties the key's life to the
// Signer.
struct Signer {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    Signer() {
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                       &EVP_PKEY_CTX_free);
        // Must start as null: EVP_PKEY_keygen then allocates the key itself, and key.reset takes
        // ownership of it.
        EVP_PKEY* raw = nullptr;
        EVP_PKEY_keygen_init(ctx.get());
        EVP_PKEY_keygen(ctx.get(), &raw);
        key.reset(raw);
    }
    QByteArray publicKeyBase64() const {
        unsigned char pub[32];
        // Goes in as the buffer's capacity and comes back as the bytes written; a raw Ed25519
        // public key is 32 bytes.
        size_t len = sizeof pub;
        EVP_PKEY_get_raw_public_key(key.get(), pub, &len);
        return QByteArray(reinterpret_cast<const char*>(pub), static_cast<qsizetype>(len)).toBase64();
    }
    QByteArray sign(const QByteArray& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // The digest argument is null because Ed25519 does its own hashing. For the same reason
        // the message is signed in one EVP_DigestSign call, not fed in pieces; the result is 64
        // bytes.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get());
        unsigned char sig[64];
        size_t len = sizeof sig;
        EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size()));
        return QByteArray(reinterpret_cast<const char*>(sig), static_cast<qsizetype>(len));
    }
    // The payload sent and the bytes signed are separate arguments: equal ones give a valid
    // envelope, different ones a well-formed envelope whose signature does not match. The
    // signature covers the raw payload, not its base64 form.
    QByteArray feed(const QByteArray& payload, const QByteArray& signedBytes) const {
        return R"({"payload":")" + payload.toBase64() + R"(","signature":")" + sign(signedBytes).toBase64() + "\"}";
    }
};

}  // namespace

TEST(UpdateGate, RefusesMissingBlankOrNonTextKeysAndLogsEachTime) {
    captured.clear();
    const auto previous = qInstallMessageHandler(capture);
    EXPECT_FALSE(UpdaterController::canCheckForUpdates(QVariant()));
    EXPECT_FALSE(UpdaterController::canCheckForUpdates(QVariant(QString(" \n\t "))));
    // A QVariant holding 42 converts readily to text, so this shows that the gate looks at the
    // stored type, not at whether a conversion works.
    EXPECT_FALSE(UpdaterController::canCheckForUpdates(QVariant(42)));
    EXPECT_TRUE(UpdaterController::canCheckForUpdates(QVariant(QString("  key  "))));
    // The build's own key is empty by default.
    EXPECT_FALSE(UpdaterController::canCheckForUpdates());

    HttpClient http;
    UpdaterController blank(http, QVariant(QString()), QUrl("https://127.0.0.1:1/feed"), "0.1.0");
    EXPECT_TRUE(blank.automaticChecksEnabled());
    // A spy records only what is emitted after it is made, so both must exist before the first
    // check.
    QSignalSpy started(&blank, &UpdaterController::checkStarted);
    QSignalSpy told(&blank, &UpdaterController::userCheckFinished);
    blank.checkForUpdates();
    blank.checkForUpdates();
    blank.checkInBackground();
    // The handler is process-wide. It is put back before the first ASSERT, which would leave the
    // test early on failure and keep it installed for later tests.
    qInstallMessageHandler(previous);
    EXPECT_EQ(started.count(), 0);
    // The user who asked is told why nothing was checked; the background check stays quiet.
    ASSERT_EQ(told.count(), 2);
    EXPECT_EQ(told.front().front().toString(),
              "Updates are not configured in this build: its update signing key (the DORVIK_UPDATE_PUBLIC_KEY build "
              "setting) is empty, so no update can be verified.");
    // One line per refusal: three unusable values, the build's own key, two user checks and one
    // background check, 3 + 1 + 2 + 1 = 7. The accepted key must add none.
    ASSERT_EQ(captured.size(), 7);
    EXPECT_EQ(captured[0],
              "com.quivane.dorvik.Updater: Refusing update check: DORVIK_UPDATE_PUBLIC_KEY is blank in the build "
              "settings. EdDSA verification cannot function without the public key. Populate the key and ship a build "
              "with it before re-enabling updates.");
}

TEST(UpdateFeed, AcceptsOnlyAFeedSignedWithTheKey) {
    Signer signer, stranger;
    const QByteArray payload = R"({"version":"0.2.0","notes":"Faster import.","page":"https://example.com/dorvik"})";
    const UpdateFeedEntry entry = update_feed::verify(signer.feed(payload, payload), signer.publicKeyBase64());
    EXPECT_EQ(entry.version, "0.2.0");
    EXPECT_EQ(entry.notes, "Faster import.");
    EXPECT_EQ(entry.page, QUrl("https://example.com/dorvik"));

    // Gives -1 when the feed is accepted, so one table can hold both refusals and acceptances.
    auto kindOf = [](const QByteArray& feed, const QByteArray& key) {
        try {
            update_feed::verify(feed, key);
        } catch (const UpdateFeedError& e) {
            return static_cast<int>(e.kind());
        }
        return -1;
    };
    using K = UpdateFeedError::Kind;
    EXPECT_EQ(kindOf(stranger.feed(payload, payload), signer.publicKeyBase64()), int(K::badSignature));
    // The right key signed this, but over one extra trailing space, so a single byte of difference
    // must be enough to refuse it.
    EXPECT_EQ(kindOf(signer.feed(payload, payload + " "), signer.publicKeyBase64()), int(K::badSignature));
    EXPECT_EQ(kindOf("not json", signer.publicKeyBase64()), int(K::malformed));
    EXPECT_EQ(kindOf(signer.feed(payload, payload), "c2hvcnQ="), int(K::badKey));
    // Spaces alone would be malformed if parsed; expecting tooLarge shows that size is judged
    // first.
    EXPECT_EQ(kindOf(QByteArray(update_feed::kMaxFeedBytes + 1, ' '), signer.publicKeyBase64()), int(K::tooLarge));
    // A page that is not https is dropped, while the rest of the feed still counts.
    const QByteArray plainPage = R"({"version":"0.3.0","page":"http://example.com"})";
    EXPECT_TRUE(update_feed::verify(signer.feed(plainPage, plainPage), signer.publicKeyBase64()).page.isEmpty());

    // Envelopes and payloads of the wrong shape; fields of the wrong type read as absent.
    const auto signedFeed = [&](const QByteArray& body) { return signer.feed(body, body); };
    // The brackets balance, so depth is the matter here, not broken syntax.
    const QByteArray deep = QByteArray(40, '[') + QByteArray(40, ']');
    struct Case {
        const char* what;
        QByteArray feed;
        int kind;
    };
    for (const Case& c : {Case{"envelope is an array", "[1]", int(K::malformed)},
                          Case{"deeply nested envelope", R"({"payload":)" + deep + "}", int(K::malformed)},
                          Case{"payload not text", R"({"payload":3,"signature":""})", int(K::malformed)},
                          Case{"signature missing", R"({"payload":"e30="})", int(K::malformed)},
                          Case{"payload is an array", signedFeed("[]"), int(K::malformed)},
                          Case{"payload not UTF-8", signedFeed("{\"version\":\"1.0\xff\"}"), int(K::malformed)},
                          Case{"version not text", signedFeed(R"({"version":1})"), int(K::malformed)},
                          Case{"a repeated key", signedFeed(R"({"version":"x","version":"0.4"})"), int(K::malformed)},
                          Case{"notes not text", signedFeed(R"({"version":"0.4","notes":3})"), -1}}) {
        EXPECT_EQ(kindOf(c.feed, signer.publicKeyBase64()), c.kind) << c.what;
    }
    const UpdateFeedEntry odd = update_feed::verify(signedFeed(R"({"version":"0.4","notes":["a"],"page":7})"),
                                                   signer.publicKeyBase64());
    EXPECT_EQ(odd.version, "0.4");
    EXPECT_TRUE(odd.notes.isEmpty());
    EXPECT_TRUE(odd.page.isEmpty());

    // Compared as text, "0.10.0" would sort before "0.9.5"; the parts must be compared as numbers,
    // 10 against 9.
    EXPECT_TRUE(update_feed::isNewer("0.10.0", "0.9.5"));
    EXPECT_FALSE(update_feed::isNewer("0.1.0", "0.1.0"));
    EXPECT_FALSE(update_feed::isNewer("0.0.9", "0.1.0"));
}

// The feed comes through the shared HTTP client: its cap is the feed's own, and every way the transfer can
// fail ends in one sentence for the user.
TEST(UpdateCheck, ReadsTheFeedThroughTheSharedClientUnderTheFeedCap) {
    Signer signer;
    const QByteArray payload = R"({"version":"0.2.0","notes":"Faster import."})";
    const QByteArray feed = signer.feed(payload, payload);
    const qsizetype cap = update_feed::kMaxFeedBytes;
    using Route = test::FakeHub::Route;
    struct Case {
        const char* name;
        Route route;
        QString message;
    };
    // The body of exactly cap spaces draws the envelope message, which proves it was read in full;
    // one more byte changes the message to too large. The third Route value varies the announced
    // length: nullopt leaves it to match the body, an empty array withholds it, and a number
    // states that length whatever the body.
    const std::vector<Case> cases = {
        {"a signed newer feed", {200, feed, std::nullopt, false, false},
         "Quivane Dorvik 0.2.0 is available. You have 0.1.0."},
        {"exactly the cap is read and judged", {200, QByteArray(cap, ' '), std::nullopt, false, false},
         "The update check failed: The update feed's envelope is not a JSON object."},
        {"one byte over the cap, announced", {200, QByteArray(cap + 1, ' '), std::nullopt, false, false},
         "The update check failed: The update feed is too large."},
        {"one byte over the cap, unannounced", {200, QByteArray(cap + 1, ' '), QByteArray(), false, false},
         "The update check failed: The update feed is too large."},
        {"an over-cap length with no body", {200, {}, QByteArray::number(cap + 1), false, false},
         "The update check failed: The update feed is too large."},
        {"not found", {404, feed, std::nullopt, false, false},
         "The update check failed: The update server answered with HTTP status 404."},
        {"server error", {503, {}, std::nullopt, false, false},
         "The update check failed: The update server answered with HTTP status 503."},
    };
    test::FakeHub hub;
    HttpClient http;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.route("/feed", c.route);
        UpdaterController updater(http, QVariant(QString::fromLatin1(signer.publicKeyBase64())),
                                  QUrl(hub.endpoint() + "/feed"), "0.1.0");
        QSignalSpy finished(&updater, &UpdaterController::userCheckFinished);
        QSignalSpy available(&updater, &UpdaterController::updateAvailable);
        updater.checkForUpdates();
        // The wait counts only signals that arrive while it runs, so the answer must come through
        // the event loop, not from inside checkForUpdates. ASSERT also keeps at(0) off an empty
        // list.
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(finished.at(0).at(0).toString(), c.message);
        EXPECT_EQ(available.count(), c.message.contains("is available") ? 1 : 0);
    }
    // Every check reached the server. Qt may resend a GET once on a kept-alive connection the server had
    // already closed, so the count is a floor.
    EXPECT_GE(hub.countFor("/feed"), int(cases.size()));
}
