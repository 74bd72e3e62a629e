#pragma once
// A Whisper-shaped model in the engine's ggml file form, with random weights and tiny dimensions: it loads
// and decodes like a real model (encoder, decoder, the English vocabulary's token ids and special tokens)
// but says nothing meaningful. The vocabulary is plain ASCII; every third token begins with a space.
#include <cstdint>
#include <string>

namespace dorvik::test {

struct WhisperModelShape {
    int vocab = 51864;  // the English-only models' count: 50256 text tokens, then the special tokens
    int audioContext = 1500;
    int audioState = 64;
    int audioHeads = 2;
    int audioLayers = 2;
    int textContext = 64;  // a real model has 448; a window then decodes at most 28 tokens
    int textState = 64;
    int textHeads = 2;
    int textLayers = 1;  // two would read as a distilled model, which decodes without timestamps
    int mels = 80;
};

// The file's bytes; the same seed gives the same bytes.
std::string whisperModelBytes(const WhisperModelShape& shape = {}, std::uint32_t seed = 1);

}  // namespace dorvik::test
