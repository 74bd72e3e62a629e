#pragma once
// What a transcription tier loads: the logical model variant (the name transcripts record and the manifests
// are filed under) and the tokenizer repository.
#include "model/TranscriptionModelTier.h"

#include <string_view>

namespace dorvik {

constexpr std::string_view modelVariant(TranscriptionModelTier tier) {
    switch (tier) {
        case TranscriptionModelTier::fast: return "openai_whisper-tiny.en";
        case TranscriptionModelTier::balanced: return "openai_whisper-small.en";
        case TranscriptionModelTier::accurate: return "openai_whisper-large-v3-v20240930_turbo";
        case TranscriptionModelTier::highestAccuracy: return "openai_whisper-large-v3";
    }
    return {};
}

constexpr std::string_view tokenizerRepo(TranscriptionModelTier tier) {
    switch (tier) {
        case TranscriptionModelTier::fast: return "openai/whisper-tiny.en";
        case TranscriptionModelTier::balanced: return "openai/whisper-small.en";
        case TranscriptionModelTier::accurate:
        case TranscriptionModelTier::highestAccuracy: return "openai/whisper-large-v3";
    }
    return {};
}

}  // namespace dorvik
