#pragma once
// The speaker-labelling engine: the verified speaker model (behind the listing guard) on ONNX Runtime, run
// through our own pipeline (DiarizationPipeline) over the clip's extracted audio. Keeps nothing between
// calls: each call loads the nets again from the verified folder and releases them when it ends.
//
// Progress: 0.05 at the start, 0.3 once the models are loaded, 0.5 once the audio is decoded, the pipeline's
// own work mapped onto 0.5…0.99, and 1.0 after it returned. The token is read at three points only (after
// the model load, after decoding, after a pipeline failure): the pipeline itself is not interrupted.
#include "speech/DiarizationEngine.h"
#include "speech/DiarizationPipeline.h"
#include "speech/ModelHubEndpoint.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

namespace dorvik {

class SpeakerDiarizationService final : public DiarizationEngine {
public:
    // The speaker model's identity on the model hub: the same for the listing guard, its pin release and the
    // verified store (whose manifest pins each file's size and digest).
    static constexpr std::string_view kModelRepository = "altunenes/speaker-diarization-community-1-onnx";
    static constexpr std::string_view kModelRevision = "e2e09da94ae093a56cd5a60a09b138ae3da1959c";
    static constexpr std::string_view kModelHubEndpoint = dorvik::kModelHubEndpoint;
    // The two nets inside the verified folder.
    static constexpr std::string_view kSegmentationFile = "segmentation-community-1.onnx";
    static constexpr std::string_view kEmbeddingFile = "embedding_model.onnx";

    struct Dependencies {
        // The verified speaker model folder, from behind the listing guard. Blocking (called on the call's
        // worker thread); what it throws is a model load failure with what() as its detail.
        std::function<std::filesystem::path()> verifiedModelFolder;
        // ONNX Runtime's intra-op threads, which do the work the engine's workers would.
        int intraOpThreads = 4;
        DiarizationPipeline::Settings settings;
    };

    explicit SpeakerDiarizationService(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

    std::vector<DiarizationSegment> diarize(const std::filesystem::path& audio, const CancelToken& token,
                                            const Progress& progress) override;

    // The call's progress for the pipeline's fraction `f`: 0.5 + 0.49 × max(f, 0) below 1, else (also for
    // NaN) 0.99.
    static double engineProgress(double f);

    // The pipeline's turns as segments, in its order: a turn of one speaker n becomes "speaker_<n>" with its
    // times widened; turns of several speakers or of none are dropped.
    static std::vector<DiarizationSegment> segmentsOf(const std::vector<DiarizationPipeline::Turn>& turns);

private:
    Dependencies dependencies_;
};

}  // namespace dorvik
