#pragma once
// Where one clip's latest transcription job stands, as the screens read it. There is no failed phase: a
// failed job is a status with an error.
#include "model/StringEnum.h"

#include <optional>
#include <string>

namespace dorvik {

struct TranscriptionJobStatus {
    enum class Phase { extractingAudio, transcribing, writingSidecar, diarizing, done, cancelled };

    Phase phase = Phase::extractingAudio;
    double progress = 0;  // 0…1, the running step's own fraction
    std::optional<std::string> error;
    std::optional<std::string> speakerLabelWarning;  // the transcript was saved, its speaker labels were not

    bool ended() const { return phase == Phase::done || phase == Phase::cancelled || error.has_value(); }

    friend bool operator==(const TranscriptionJobStatus&, const TranscriptionJobStatus&) = default;
};

template <>
struct EnumStrings<TranscriptionJobStatus::Phase> {
    using E = TranscriptionJobStatus::Phase;
    static constexpr std::string_view name = "TranscriptionJobStatus.Phase";
    static constexpr std::array table{
        std::pair{E::extractingAudio, std::string_view("extractingAudio")},
        std::pair{E::transcribing, std::string_view("transcribing")},
        std::pair{E::writingSidecar, std::string_view("writingSidecar")},
        std::pair{E::diarizing, std::string_view("diarizing")},
        std::pair{E::done, std::string_view("done")},
        std::pair{E::cancelled, std::string_view("cancelled")},
    };
};

}  // namespace dorvik
