#pragma once
// The failure of copying a source's sound into the temporary WAVE file the speech engines read. what() is the
// sentence a failed transcription shows.
#include "platform/base/KindedError.h"

#include <filesystem>
#include <string>

namespace dorvik {

enum class AudioExtractionErrorKind {
    noAudioTrack,      // the source has no audio track
    readerSetup,       // the audio track cannot be decoded or converted
    writerSetup,       // the temporary file cannot be created
    extractionFailed,  // reading, decoding or writing failed during the copy
    cancelled,         // the job's token reached hard during the copy
};

class AudioExtractionError : public KindedError<AudioExtractionErrorKind> {
public:
    // Names only the source's file name, never its folder.
    static AudioExtractionError noAudioTrack(const std::filesystem::path& source) {
        return {Kind::noAudioTrack, "Source has no audio track: " + source.filename().string() + ". " +
                                        "Dorvik cannot transcribe a video without audio."};
    }
    static AudioExtractionError readerSetup(const std::string& detail) {
        return {Kind::readerSetup, "Audio reader setup: " + detail};
    }
    static AudioExtractionError writerSetup(const std::string& detail) {
        return {Kind::writerSetup, "Audio writer setup: " + detail};
    }
    static AudioExtractionError extractionFailed(const std::string& detail) {
        return {Kind::extractionFailed, "Audio extraction failed: " + detail};
    }
    // Not TaskCancelled: a job stopped hard in its copy fails with this text rather than ending quietly.
    static AudioExtractionError cancelled() { return {Kind::cancelled, "Cancelled"}; }

private:
    AudioExtractionError(Kind kind, const std::string& sentence) : KindedError(kind, sentence) {}
};

}  // namespace dorvik
