#pragma once
// The two nets of the speaker-labelling pipeline, as the pipeline calls them. The ONNX Runtime implementation
// lives in OnnxSpeakerNets; tests give hand-made ones.
#include <cstddef>
#include <span>
#include <vector>

namespace dorvik {

class SpeakerNets {
public:
    virtual ~SpeakerNets() = default;

    struct Scores {
        std::vector<float> values;  // frames × classes, row by row
        std::size_t frames = 0;
        std::size_t classes = 0;
    };
    // The segmentation net's per-frame powerset scores for one window of samples.
    virtual Scores segment(std::span<const float> window) = 0;

    // The embedding net's speaker embedding for `frames` rows of filter-bank features.
    virtual std::vector<float> embed(std::span<const float> features, std::size_t frames) = 0;
};

}  // namespace dorvik
