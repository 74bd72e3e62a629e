/*
 * Turns an audio file into single-speaker segments in three stages: load the nets, decode the
 * samples, run the pipeline. A standard exception from a stage becomes a DiarizationError that
 * tells which stage failed. The pipeline's turns are filtered and renamed by segmentsOf() only
 * after the whole run has succeeded.
 */
#include "speech/SpeakerDiarizationService.h"

#include "platform/Log.h"
#include "speech/DiarizationAudio.h"
#include "speech/DiarizationError.h"
#include "speech/OnnxRuntimeVersion.h"
#include "speech/OnnxSpeakerNets.h"

#include <cmath>
#include <system_error>

namespace dorvik {

namespace {

constexpr const char* kLogCategory = "Diarization";

}  // namespace

double SpeakerDiarizationService::engineProgress(double f) {
    if (!(f < 1.0)) return 0.99;  // also NaN
    return 0.5 + 0.49 * std::max(f, 0.0);
}

std::vector<DiarizationSegment> SpeakerDiarizationService::segmentsOf(const std::vector<DiarizationPipeline::Turn>& turns) {
    std::vector<DiarizationSegment> segments;
    segments.reserve(turns.size());
    for (const auto& turn : turns) {
        // Turns of {0}, {0, 1} and {1} leave two segments, with a gap where both spoke.
        if (turn.speakers.size() != 1) continue;
        segments.push_back({"speaker_" + std::to_string(turn.speakers.front()), double(turn.startSeconds), double(turn.endSeconds)});
    }
    return segments;
}

std::vector<DiarizationSegment> SpeakerDiarizationService::diarize(const std::filesystem::path& audio,
                                                                   const CancelToken& token, const Progress& progress) {
    auto report = [&progress](double value) {
        // An empty std::function throws when called, so a caller without a progress callback needs
        // this test.
        if (progress) progress(value);
    };
    // With an error code, exists() returns false instead of throwing, so a path that cannot be
    // examined is also reported as missing.
    std::error_code ignored;
    if (!std::filesystem::exists(audio, ignored)) throw DiarizationError::audioMissing(audio);
    report(0.05);
    DORVIK_LOG_INFO(kLogCategory).noquote()
        << QStringLiteral("Speaker model %1@%2: anonymous download, pinned endpoint, app-owned cache")
               .arg(QString::fromUtf8(kModelRepository.data(), qsizetype(kModelRepository.size())),
                    QString::fromUtf8(kModelRevision.data(), qsizetype(kModelRevision.size())));

    std::unique_ptr<SpeakerNets> nets;
    {
        // Comes before the folder is requested, so a version mismatch ends the call without
        // waiting for the model. It stands outside the try blocks, so what it throws passes
        // unchanged.
        onnx_runtime::requireExpectedVersion(onnx_runtime::loadedVersion());
        std::filesystem::path folder;
        try {
            folder = dependencies_.verifiedModelFolder();
        } catch (const DiarizationError&) {
            // Already carries its own kind and text, so it is not wrapped again as a load failure.
            throw;
        } catch (const std::exception& e) {
            throw DiarizationError::modelLoadFailed(e.what());
        }
        try {
            nets = onnx_speaker_nets::load(folder / kSegmentationFile, folder / kEmbeddingFile, dependencies_.intraOpThreads);
        } catch (const std::exception& e) {
            throw DiarizationError::modelLoadFailed(e.what());
        }
    }
    // Only the hard stage ends the call here; at any other stage the work goes on.
    if (token.stage() == CancelStage::hard) throw DiarizationError::cancelled();
    report(0.3);

    std::vector<float> samples;
    try {
        samples = diarization_audio::loadSamples(audio);
    } catch (const std::exception& e) {
        throw DiarizationError::diarizationFailed(std::string("audio decode: ") + e.what());
    }
    if (token.stage() == CancelStage::hard) throw DiarizationError::cancelled();
    report(0.5);

    std::vector<DiarizationPipeline::Turn> turns;
    try {
        DiarizationPipeline pipeline(*nets, dependencies_.settings);
        turns = pipeline.run(samples, [&report](double f) { report(engineProgress(f)); });
    } catch (const std::exception& e) {
        // Once a hard cancel is set, whatever the pipeline threw is reported as a cancellation,
        // not as a diarization failure.
        if (token.stage() == CancelStage::hard) throw DiarizationError::cancelled();
        throw DiarizationError::diarizationFailed(e.what());
    }
    report(1.0);
    return segmentsOf(turns);
}

}  // namespace dorvik
