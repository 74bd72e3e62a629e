#pragma once
// The failures of a speech-to-text engine. what() is the sentence a failed job shows.
#include "platform/base/KindedError.h"

#include <filesystem>
#include <string>

namespace dorvik {

enum class TranscriptionErrorKind { modelLoadFailed, transcriptionFailed, audioMissing, cancelled, wordTimingsUnavailable };

class TranscriptionError : public KindedError<TranscriptionErrorKind> {
public:
    static TranscriptionError modelLoadFailed(const std::string& detail);
    static TranscriptionError transcriptionFailed(const std::string& detail);
    static TranscriptionError audioMissing(const std::filesystem::path& audio);
    static TranscriptionError cancelled();
    static TranscriptionError wordTimingsUnavailable();

private:
    TranscriptionError(Kind kind, const std::string& sentence) : KindedError(kind, sentence) {}
};

}  // namespace dorvik
