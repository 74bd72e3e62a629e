#include "platform/update/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVersionNumber>

#include <openssl/evp.h>

#include <memory>

namespace dorvik::updatefeed {
namespace {

using Kind = UpdateFeedError::Kind;

QByteArray decodeBase64(const QJsonValue& value, const char* what) {
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(),
                                                   QByteArray::AbortOnBase64DecodingErrors);
    if (!value.isString() || !decoded)
        throw UpdateFeedError(Kind::Malformed, std::string("The update feed's ") + what + " is not base64 text.");
    return *decoded;
}

bool ed25519Verify(const QByteArray& key, const QByteArray& message, const QByteArray& signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                    static_cast<size_t>(key.size())),
        &EVP_PKEY_free);
    if (!pkey) throw UpdateFeedError(Kind::BadKey, "The update-signing public key is not an Ed25519 key.");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

QJsonObject parseObject(const QByteArray& bytes, const char* what) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw UpdateFeedError(Kind::Malformed, std::string("The update feed's ") + what + " is not a JSON object.");
    return doc.object();
}

}  // namespace

UpdateFeedEntry verify(const QByteArray& feed, const QByteArray& publicKeyBase64) {
    if (feed.size() > kMaxFeedBytes) throw UpdateFeedError(Kind::TooLarge, "The update feed is too large.");
    auto key = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || (*key).size() != 32)
        throw UpdateFeedError(Kind::BadKey, "The update-signing public key is not an Ed25519 key.");
    const QJsonObject outer = parseObject(feed, "envelope");
    const QByteArray payload = decodeBase64(outer.value(QStringLiteral("payload")), "payload");
    const QByteArray signature = decodeBase64(outer.value(QStringLiteral("signature")), "signature");
    if (signature.size() != 64 || !ed25519Verify(*key, payload, signature))
        throw UpdateFeedError(Kind::BadSignature, "The update feed's signature does not match the public key.");
    const QJsonObject body = parseObject(payload, "payload");
    UpdateFeedEntry entry;
    entry.version = body.value(QStringLiteral("version")).toString();
    entry.notes = body.value(QStringLiteral("notes")).toString();
    entry.page = QUrl(body.value(QStringLiteral("page")).toString());
    if (QVersionNumber::fromString(entry.version).isNull())
        throw UpdateFeedError(Kind::Malformed, "The update feed names no version.");
    if (!entry.page.isEmpty() && entry.page.scheme() != QStringLiteral("https")) entry.page = QUrl();
    return entry;
}

bool isNewer(const QString& candidate, const QString& current) {
    return QVersionNumber::compare(QVersionNumber::fromString(candidate), QVersionNumber::fromString(current)) > 0;
}

}  // namespace dorvik::updatefeed
