/*
 * Turns the raw bytes of a feed into a checked entry, working from the outside in. The size and
 * the key are tested first, then the envelope is parsed and its two base64 fields decoded, then
 * the signature is checked; the payload goes through the same JSON reader as the envelope only
 * after that. Refusals are thrown as UpdateFeedError, whose kind tells which stage refused. The
 * version comparison stands apart and works on the version texts alone.
 */
#include "platform/update/UpdateFeed.h"

#include "model/JsonPreScan.h"
#include "model/JsonRead.h"

#include <QVersionNumber>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <openssl/evp.h>

#include <memory>
#include <optional>
#include <string_view>

namespace dorvik::update_feed {
namespace {

using Kind = UpdateFeedError::Kind;

// A feed holds three short texts: anything deeper or longer is not one.
constexpr std::size_t kMaxFeedDepth = 8;
constexpr std::size_t kMaxFeedTokens = 256;

// The text under `key`, or nothing when it is missing or not text.
std::optional<std::string_view> textField(const boost::json::object& object, std::string_view key) {
    const boost::json::value* value = object.if_contains(key);
    if (!value || !value->is_string()) return std::nullopt;
    // The view points into the string held by `object` and is valid only while that lives; both
    // callers copy the bytes at once.
    return std::string_view(value->get_string());
}

// A missing field and one that is not text both come out as an empty string, so the caller decides
// which fields it can do without.
QString qtext(const boost::json::object& object, std::string_view key) {
    const auto text = textField(object, key);
    return text ? QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())) : QString();
}

QByteArray decodeBase64(const boost::json::object& object, std::string_view key, const char* what) {
    const auto text = textField(object, key);
    // Without the abort flag Qt skips characters outside the alphabet and would return bytes for
    // damaged text.
    auto decoded = QByteArray::fromBase64Encoding(
        text ? QByteArray(text->data(), static_cast<qsizetype>(text->size())) : QByteArray(),
        QByteArray::AbortOnBase64DecodingErrors);
    // An absent field was decoded as an empty array, which succeeds, so `text` has to be tested as
    // well.
    if (!text || !decoded)
        throw UpdateFeedError(Kind::malformed, std::string("The update feed's ") + what + " is not base64 text.");
    return *decoded;
}

bool ed25519Verify(const QByteArray& key, const QByteArray& message, const QByteArray& signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                    static_cast<size_t>(key.size())),
        &EVP_PKEY_free);
    if (!pkey) throw UpdateFeedError(Kind::badKey, "The update-signing public key is not an Ed25519 key.");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest is null because Ed25519 does its own hashing; OpenSSL takes the whole message in
    // one call instead of in pieces.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // OpenSSL returns 0 for a mismatch and may return a negative number for other errors, so only
    // exactly 1 counts as a match.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size())) == 1;
}

boost::json::object parseObject(const QByteArray& bytes, const char* what) {
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const auto malformed = [&] {
        return UpdateFeedError(Kind::malformed, std::string("The update feed's ") + what + " is not a JSON object.");
    };
    // Depth and token count are judged on the plain text, before the parser builds any values from
    // it.
    if (jsonPreScan(text, kMaxFeedDepth, kMaxFeedTokens) != JsonPreScanResult::withinLimits) throw malformed();
    boost::json::value value;
    try {
        value = parseJsonText(text, kMaxFeedDepth);
    } catch (const JsonDecodeError&) {
        throw malformed();
    }
    if (!value.is_object()) throw malformed();
    return std::move(value.get_object());
}

}  // namespace

UpdateFeedEntry verify(const QByteArray& feed, const QByteArray& publicKeyBase64) {
    if (feed.size() > kMaxFeedBytes) throw UpdateFeedError(Kind::tooLarge, kTooLargeSentence);
    // Trimmed first, because the strict decoder would refuse a key that ends in a line break.
    auto key = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || (*key).size() != 32)
        throw UpdateFeedError(Kind::badKey, "The update-signing public key is not an Ed25519 key.");
    const boost::json::object outer = parseObject(feed, "envelope");
    const QByteArray payload = decodeBase64(outer, "payload", "payload");
    const QByteArray signature = decodeBase64(outer, "signature", "signature");
    // The signature covers the decoded payload bytes, not their base64 text or the envelope around
    // them.
    if (signature.size() != 64 || !ed25519Verify(*key, payload, signature))
        throw UpdateFeedError(Kind::badSignature, "The update feed's signature does not match the public key.");
    const boost::json::object body = parseObject(payload, "payload");
    UpdateFeedEntry entry;
    entry.version = qtext(body, "version");
    entry.notes = qtext(body, "notes");
    entry.page = QUrl(qtext(body, "page"));
    // A version needs a leading number: "beta" is refused here, while "2.1-beta" is read as 2.1.
    if (QVersionNumber::fromString(entry.version).isNull())
        throw UpdateFeedError(Kind::malformed, "The update feed names no version.");
    // A page with another scheme is dropped without refusing the feed, so the new version is still
    // announced, only without a link.
    if (!entry.page.isEmpty() && entry.page.scheme() != QStringLiteral("https")) entry.page = QUrl();
    return entry;
}

// Numbers are compared, not text: 1.10 is newer than 1.9 because 10 > 9. Equal versions give
// false.
bool isNewer(const QString& candidate, const QString& current) {
    return QVersionNumber::compare(QVersionNumber::fromString(candidate), QVersionNumber::fromString(current)) > 0;
}

}  // namespace dorvik::update_feed
