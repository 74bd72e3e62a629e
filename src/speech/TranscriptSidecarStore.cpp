/*
 * Puts the sidecar reader and writer behind calls that take a clip id and a project. load() and
 * loads() go through the same read; load() turns a refusal into one log line and an empty result,
 * while loads() only answers yes or no. save() lets the writer's exceptions through to its caller.
 * Nothing is kept here between calls.
 */
#include "speech/TranscriptSidecarStore.h"

#include "model/Project.h"
#include "model/TranscriptSidecar.h"
#include "platform/Log.h"

#include <QString>

namespace dorvik::TranscriptSidecarStore {

namespace {

constexpr const char* kLog = "TranscriptionService";
constexpr const char* kMissing = " Treating as missing — will regenerate on next request.";

// Logs the bare file name without its folder, and passes the reason through log::privateArg. The
// switch has no default, so a new Kind without a case of its own would be refused without a log
// line.
void logRefusal(const TranscriptSidecarError& e) {
    const QString name = QString::fromStdString(e.path().filename().string());
    const QString reason = log::privateArg(QString::fromUtf8(e.what()));
    using Kind = TranscriptSidecarError::Kind;
    switch (e.kind()) {
        case Kind::tooLarge:
            DORVIK_LOG_ERROR(kLog).noquote() << QStringLiteral("transcript sidecar at %1 exceeds %2 bytes; refusing to load.%3")
                                                    .arg(name)
                                                    .arg(qulonglong(transcript_sidecar::kMaxBytes))
                                                    .arg(QString::fromUtf8(kMissing));
            break;
        case Kind::unreadable:
        case Kind::unsafeFileName:
            DORVIK_LOG_ERROR(kLog).noquote()
                << QStringLiteral("transcript read failed at %1: %2.%3").arg(name, reason, QString::fromUtf8(kMissing));
            break;
        case Kind::invalidJSON:
            DORVIK_LOG_ERROR(kLog).noquote()
                << QStringLiteral("transcript sidecar at %1 is oversized, deeply nested, or over-populated; refusing to load.%2")
                       .arg(name, QString::fromUtf8(kMissing));
            break;
        case Kind::decodeFailed:
            DORVIK_LOG_ERROR(kLog).noquote()
                << QStringLiteral("transcript decode failed at %1: %2.%3").arg(name, reason, QString::fromUtf8(kMissing));
            break;
        case Kind::overLimits:
            DORVIK_LOG_ERROR(kLog).noquote()
                << QStringLiteral("transcript sidecar at %1 exceeds record limits; refusing to load.%2")
                       .arg(name, QString::fromUtf8(kMissing));
            break;
    }
}

}  // namespace

std::optional<Transcript> load(const std::string& videoId, const Project& project) {
    std::optional<Transcript> transcript;
    try {
        // An empty result is not an error: it passes both handlers and is returned without a log
        // line.
        transcript = transcript_sidecar::read(project.filePath, videoId);
    } catch (const TranscriptSidecarError& e) {
        logRefusal(e);
        return std::nullopt;
    } catch (const std::exception& e) {
        DORVIK_LOG_ERROR(kLog).noquote() << QStringLiteral("transcript read failed for a clip: %1.%2")
                                                .arg(log::privateArg(QString::fromUtf8(e.what())), QString::fromUtf8(kMissing));
        return std::nullopt;
    }
    // If a.json says it belongs to "b", the caller gets it as "a". Left as "b", a later save()
    // would write b.json, the other clip's file.
    if (transcript && transcript->videoId != videoId) {
        DORVIK_LOG_INFO(kLog).noquote() << QStringLiteral("transcript sidecar %1.json names another clip; kept under its own file name")
                                               .arg(QString::fromStdString(videoId));
        transcript->videoId = videoId;
    }
    return transcript;
}

bool loads(const std::string& videoId, const Project& project) {
    try {
        // Reads the whole sidecar and drops it, because a mere check that the file exists would
        // also say yes to one that load() refuses.
        return transcript_sidecar::read(project.filePath, videoId).has_value();
    } catch (const std::exception&) {
        return false;
    }
}

void save(const Transcript& transcript, const Project& project) { transcript_sidecar::write(project.filePath, transcript); }

}  // namespace dorvik::TranscriptSidecarStore
