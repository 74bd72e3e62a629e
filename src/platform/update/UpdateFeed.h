#pragma once
// The signed update feed: a JSON object {"payload": <base64>, "signature": <base64>} whose payload is
// a JSON object {"version", "notes", "page"} signed with Ed25519. A feed only ever tells that a newer
// version exists; nothing is downloaded or run from it.
#include "platform/base/KindedError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <stdexcept>

namespace dorvik {

struct UpdateFeedEntry {
    QString version;
    QString notes;
    QUrl page;  // where the user can read about and get the new version
};

enum class UpdateFeedErrorKind { tooLarge, malformed, badKey, badSignature };

class UpdateFeedError : public KindedError<UpdateFeedErrorKind> {
public:
    UpdateFeedError(Kind kind, const std::string& what) : KindedError(kind, what) {}
};

namespace update_feed {
inline constexpr qsizetype kMaxFeedBytes = 256 * 1024;
// Why a feed over kMaxFeedBytes is refused, whether it is read whole or cut off in transfer.
inline constexpr const char* kTooLargeSentence = "The update feed is too large.";

// Checks the signature with the base64 raw Ed25519 public key, then reads the payload. Throws
// UpdateFeedError; nothing of the payload is looked at before the signature holds.
UpdateFeedEntry verify(const QByteArray& feed, const QByteArray& publicKeyBase64);

// True when `candidate` is a later version than `current` (numeric, segment by segment).
bool isNewer(const QString& candidate, const QString& current);
}  // namespace update_feed

}  // namespace dorvik
