#pragma once
// The speaker-labelling nets on ONNX Runtime: a segmentation net taking [1, 1, samples] and giving
// [1, frames, 7] powerset scores, and an embedding net taking [1, frames, 80] filter-bank features and giving
// [1, dimensions]. Each net's first input and first output are used, whatever their names. The runtime's
// intra-op threads do the parallel work; one session per net, used by one call at a time.
#include "speech/SpeakerNets.h"

#include <filesystem>
#include <memory>

namespace dorvik::onnx_speaker_nets {

// Throws std::runtime_error with the runtime's message when a model cannot be loaded.
std::unique_ptr<SpeakerNets> load(const std::filesystem::path& segmentation, const std::filesystem::path& embedding,
                                  int intraOpThreads);

}  // namespace dorvik::onnx_speaker_nets
