#include "support/WhisperModelWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace dorvik::test {

namespace {

constexpr std::uint32_t kMagic = 0x67676d6c;  // "ggml"
constexpr int kTypeF32 = 0;
constexpr int kTypeF16 = 1;
constexpr int kFileTypeMostlyF16 = 1;
constexpr int kTextTokens = 50256;  // the file lists these; the engine adds the special tokens after them
constexpr int kFftBins = 201;       // a 400-point FFT's bins
constexpr int kEndOfTextPosition = 20;  // the decoder position that ends a window's text

std::uint16_t toHalf(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const int exponent = int((bits >> 23) & 0xff) - 127 + 15;
    const std::uint32_t mantissa = bits & 0x7fffffu;
    if (exponent <= 0) return std::uint16_t(sign);  // small values flush to zero
    if (exponent >= 31) return std::uint16_t(sign | 0x7c00u);
    return std::uint16_t(sign | std::uint32_t(exponent) << 10 | (mantissa + 0x1000u) >> 13);
}

class Writer {
public:
    explicit Writer(std::uint32_t seed) : random_(seed) {}

    void i32(std::int32_t v) { raw(&v, sizeof v); }
    void u32(std::uint32_t v) { raw(&v, sizeof v); }
    void f32(float v) { raw(&v, sizeof v); }
    void text(const std::string& s) { out_ += s; }

    enum class Fill { random, ones, zeros };

    // Values for a tensor of `count` elements.
    std::vector<float> values(std::size_t count, Fill fill = Fill::random, float scale = 0.1f) {
        std::uniform_real_distribution<float> uniform(-scale, scale);
        std::vector<float> out(count);
        for (float& v : out) v = fill == Fill::ones ? 1.0f : fill == Fill::zeros ? 0.0f : uniform(random_);
        return out;
    }

    static std::size_t countOf(const std::vector<int>& dims) {
        std::size_t count = 1;
        for (int d : dims) count *= std::size_t(d);
        return count;
    }

    // One tensor: its dimensions innermost first, as the engine lists them.
    void tensor(const std::string& name, std::vector<int> dims, int type, Fill fill = Fill::random, float scale = 0.1f) {
        tensor(name, dims, type, values(countOf(dims), fill, scale));
    }
    void tensor(const std::string& name, const std::vector<int>& dims, int type, const std::vector<float>& data) {
        i32(std::int32_t(dims.size()));
        i32(std::int32_t(name.size()));
        i32(type);
        for (int d : dims) i32(d);
        text(name);
        for (const float v : data) {
            if (type == kTypeF16) {
                const std::uint16_t h = toHalf(v);
                raw(&h, sizeof h);
            } else {
                f32(v);
            }
        }
    }

    float uniform01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(random_); }
    std::string take() { return std::move(out_); }

private:
    void raw(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }

    std::mt19937 random_;
    std::string out_;
};

// Plain letters for token i; every third token starts a word. A few ids carry the pieces that the engine's
// blank and non-speech suppression look up by text, at their ids in the real vocabulary.
std::string tokenText(int i) {
    if (i == 220) return " ";
    if (i == 532) return " -";
    if (i == 705) return " '";
    std::string letters;
    int n = i;
    do {
        letters.push_back(char('a' + n % 26));
        n /= 26;
    } while (n > 0);
    return i % 3 == 0 ? " " + letters : letters;
}

void block(Writer& w, const std::string& prefix, int state, bool cross) {
    using F = Writer::Fill;
    const auto norm = [&](const std::string& name) {
        w.tensor(prefix + name + ".weight", {state}, kTypeF32, F::ones);
        w.tensor(prefix + name + ".bias", {state}, kTypeF32, F::zeros);
    };
    const auto attention = [&](const std::string& name) {
        w.tensor(prefix + name + ".query.weight", {state, state}, kTypeF16);
        w.tensor(prefix + name + ".query.bias", {state}, kTypeF32);
        w.tensor(prefix + name + ".key.weight", {state, state}, kTypeF16);
        w.tensor(prefix + name + ".value.weight", {state, state}, kTypeF16);
        w.tensor(prefix + name + ".value.bias", {state}, kTypeF32);
        w.tensor(prefix + name + ".out.weight", {state, state}, kTypeF16);
        w.tensor(prefix + name + ".out.bias", {state}, kTypeF32);
    };
    norm("attn_ln");
    attention("attn");
    if (cross) {
        norm("cross_attn_ln");
        attention("cross_attn");
    }
    norm("mlp_ln");
    w.tensor(prefix + "mlp.0.weight", {state, 4 * state}, kTypeF16);
    w.tensor(prefix + "mlp.0.bias", {4 * state}, kTypeF32);
    w.tensor(prefix + "mlp.2.weight", {4 * state, state}, kTypeF16);
    w.tensor(prefix + "mlp.2.bias", {state}, kTypeF32);
}

}  // namespace

std::string whisperModelBytes(const WhisperModelShape& s, std::uint32_t seed) {
    Writer w(seed);
    w.u32(kMagic);
    for (int v : {s.vocab, s.audioContext, s.audioState, s.audioHeads, s.audioLayers, s.textContext, s.textState,
                  s.textHeads, s.textLayers, s.mels, kFileTypeMostlyF16})
        w.i32(v);

    // Mel filters: non-negative, so the spectrogram's logarithm stays finite.
    w.i32(s.mels);
    w.i32(kFftBins);
    for (int i = 0; i < s.mels * kFftBins; ++i) w.f32(w.uniform01() * 0.02f);

    w.i32(kTextTokens);
    for (int i = 0; i < kTextTokens; ++i) {
        const std::string text = tokenText(i);
        w.u32(std::uint32_t(text.size()));
        w.text(text);
    }

    using F = Writer::Fill;
    w.tensor("encoder.positional_embedding", {s.audioState, s.audioContext}, kTypeF32);
    w.tensor("encoder.conv1.weight", {3, s.mels, s.audioState}, kTypeF16);
    w.tensor("encoder.conv1.bias", {1, s.audioState}, kTypeF32);
    w.tensor("encoder.conv2.weight", {3, s.audioState, s.audioState}, kTypeF16);
    w.tensor("encoder.conv2.bias", {1, s.audioState}, kTypeF32);
    w.tensor("encoder.ln_post.weight", {s.audioState}, kTypeF32, F::ones);
    w.tensor("encoder.ln_post.bias", {s.audioState}, kTypeF32, F::zeros);
    for (int i = 0; i < s.audioLayers; ++i) block(w, "encoder.blocks." + std::to_string(i) + ".", s.audioState, false);

    // The decoder's output is steered by its position: strong position embeddings make each position pick
    // another text token, confidently (no repetition, so no fallback to sampling), and the end-of-text token
    // points along the embedding of one position, where the window's text ends. The token embeddings are
    // wide enough for text tokens to win over the timestamps.
    const std::vector<float> positions = w.values(std::size_t(s.textState) * s.textContext, F::random, 6.0f);
    w.tensor("decoder.positional_embedding", {s.textState, s.textContext}, kTypeF32, positions);
    std::vector<float> tokens = w.values(std::size_t(s.textState) * s.vocab, F::random, 1.5f);
    const int endPosition = std::min(kEndOfTextPosition, s.textContext - 1);
    double norm = 0;
    for (int i = 0; i < s.textState; ++i) norm += double(positions[endPosition * s.textState + i]) * positions[endPosition * s.textState + i];
    for (int i = 0; i < s.textState; ++i)
        tokens[std::size_t(kTextTokens) * s.textState + i] = float(8.0 * positions[endPosition * s.textState + i] / std::sqrt(norm));
    w.tensor("decoder.token_embedding.weight", {s.textState, s.vocab}, kTypeF16, tokens);
    w.tensor("decoder.ln.weight", {s.textState}, kTypeF32, F::ones);
    w.tensor("decoder.ln.bias", {s.textState}, kTypeF32, F::zeros);
    for (int i = 0; i < s.textLayers; ++i) block(w, "decoder.blocks." + std::to_string(i) + ".", s.textState, true);
    return w.take();
}

}  // namespace dorvik::test
