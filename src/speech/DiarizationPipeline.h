#pragma once
// Who speaks when, from a clip's samples: the segmentation net over sliding windows, powerset decoding into
// each window's local speakers, one embedding per local speaker from the frames where it speaks alone, the
// embeddings clustered into the clip's speakers, each frame's activity averaged over the windows that cover
// it, and every run of active frames reported as a turn. Speakers are numbered by their first turn. The
// filter banks the embeddings take are computed once for the whole clip.
#include "speech/SpeakerNets.h"

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

namespace dorvik {

class DiarizationPipeline {
public:
    struct Settings {
        int sampleRate = 16000;
        std::size_t windowSamples = 160000;        // 10 s, what the segmentation net was trained on
        std::size_t stepSamples = 16000;           // 1 s: every frame is seen by up to ten windows
        std::size_t receptiveFieldSamples = 991;   // the samples behind one output frame
        std::size_t minEmbeddingSamples = 8000;    // 0.5 s of a speaker before it gets an embedding
        double clusteringThreshold = 0.6;          // average cosine distance at which clusters stay apart
    };

    // A turn as the pipeline reports it: its speakers (one index; the pipeline never reports several or
    // none, but the form allows both) and its times in seconds.
    struct Turn {
        std::vector<int> speakers;
        float startSeconds = 0;
        float endSeconds = 0;
    };

    // The fraction of the work done, 0…1, after each window's segmentation and embeddings.
    using Progress = std::function<void(double)>;

    explicit DiarizationPipeline(SpeakerNets& nets) : DiarizationPipeline(nets, Settings{}) {}
    DiarizationPipeline(SpeakerNets& nets, Settings settings) : nets_(nets), settings_(settings) {}

    // Turns ordered by start, then by speaker. Throws std::runtime_error when a net's output does not have
    // the expected form; whatever the nets throw passes through.
    std::vector<Turn> run(std::span<const float> samples, const Progress& progress);

    // The window starts for `samples` samples: every step while a full window fits, then one more window
    // that reaches past the end (zero-padded) when samples remain; one window for a short clip.
    std::vector<std::size_t> windowStarts(std::size_t samples) const;

    // Turns from frame activities: `active` holds speakers × frames values (frame f centred at
    // offset + f × step samples); a speaker's run of active frames becomes one turn, clipped to the clip.
    static std::vector<Turn> turnsFromActivity(const std::vector<std::vector<unsigned char>>& active, double frameStepSamples,
                                               double firstCentreSamples, std::size_t samples, int sampleRate);

private:
    SpeakerNets& nets_;
    Settings settings_;
};

}  // namespace dorvik
