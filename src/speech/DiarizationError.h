#pragma once
// The failures of a speaker-labelling engine. A job that meets one keeps its transcript and shows what()
// inside its speaker-label warning.
#include "platform/base/KindedError.h"

#include <filesystem>
#include <string>

namespace dorvik {

enum class DiarizationErrorKind { modelLoadFailed, diarizationFailed, audioMissing, cancelled };

class DiarizationError : public KindedError<DiarizationErrorKind> {
public:
    static DiarizationError modelLoadFailed(const std::string& detail);
    static DiarizationError diarizationFailed(const std::string& detail);
    static DiarizationError audioMissing(const std::filesystem::path& audio);
    static DiarizationError cancelled();

private:
    DiarizationError(Kind kind, const std::string& sentence) : KindedError(kind, sentence) {}
};

}  // namespace dorvik
