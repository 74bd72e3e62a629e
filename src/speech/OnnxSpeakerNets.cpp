/*
 * Loads two ONNX models and wraps them as one SpeakerNets object. Both of its calls take the same
 * path: samples or features become a float tensor, the session runs, and the output is copied out
 * with its shape, which the calling method then checks. Runtime errors while loading are rethrown
 * as std::runtime_error.
 */
#include "speech/OnnxSpeakerNets.h"

#include <onnxruntime_cxx_api.h>

#include <array>
#include <stdexcept>
#include <string>

namespace dorvik::onnx_speaker_nets {

namespace {

// One environment for the process: the runtime keeps process-wide state behind it anyway.
Ort::Env& environment() {
    static Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "dorvik-diarization");
    return env;
}

class Net {
public:
    Net(const std::filesystem::path& file, int threads) : session_(open(file, threads)) {
        Ort::AllocatorWithDefaultOptions allocator;
        if (session_.GetInputCount() < 1 || session_.GetOutputCount() < 1)
            throw std::runtime_error(file.filename().string() + " has no input or no output");
        // The returned smart pointer frees the name at the end of the statement, so the text is
        // copied into a string that run can point to later.
        input_ = session_.GetInputNameAllocated(0, allocator).get();
        output_ = session_.GetOutputNameAllocated(0, allocator).get();
    }

    // Runs the net on one float tensor; returns the first output's values and shape.
    std::vector<float> run(std::span<const float> values, std::array<std::int64_t, 3> shape, std::vector<std::int64_t>& outShape) {
        const Ort::MemoryInfo memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
        // The tensor borrows the caller's buffer instead of copying it, so values must stay alive
        // until Run returns. The const_cast is there because the API takes a mutable pointer even
        // for an input.
        Ort::Value input = Ort::Value::CreateTensor<float>(memory, const_cast<float*>(values.data()), values.size(),
                                                           shape.data(), shape.size());
        const char* inputs[] = {input_.c_str()};
        const char* outputs[] = {output_.c_str()};
        std::vector<Ort::Value> result = session_.Run(Ort::RunOptions{nullptr}, inputs, &input, 1, outputs, 1);
        const Ort::TensorTypeAndShapeInfo info = result.front().GetTensorTypeAndShapeInfo();
        if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) throw std::runtime_error("a model's output is not float");
        outShape = info.GetShape();
        const float* data = result.front().GetTensorData<float>();
        // Copied because the data belongs to result, which is destroyed on return.
        return {data, data + info.GetElementCount()};
    }

private:
    static Ort::Session open(const std::filesystem::path& file, int threads) {
        Ort::SessionOptions options;
        options.SetIntraOpNumThreads(threads);
        // Sequential execution runs one operator at a time, so parallelism comes from the threads
        // inside an operator.
        options.SetInterOpNumThreads(1);
        options.SetExecutionMode(ExecutionMode::ORT_SEQUENTIAL);
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        return Ort::Session(environment(), file.c_str(), options);
    }

    Ort::Session session_;
    std::string input_;
    std::string output_;
};

class OnnxNets final : public SpeakerNets {
public:
    OnnxNets(const std::filesystem::path& segmentation, const std::filesystem::path& embedding, int threads)
        : segmentation_(segmentation, threads), embedding_(embedding, threads) {}

    Scores segment(std::span<const float> window) override {
        std::vector<std::int64_t> shape;
        Scores scores;
        scores.values = segmentation_.run(window, {1, 1, std::int64_t(window.size())}, shape);
        // The count of dimensions is tested first, because shape[1] and shape[2] below exist only
        // when there are three.
        if (shape.size() != 3 || shape[0] != 1) throw std::runtime_error("the segmentation model's output is not [1, frames, classes]");
        scores.frames = std::size_t(shape[1]);
        scores.classes = std::size_t(shape[2]);
        return scores;
    }

    std::vector<float> embed(std::span<const float> features, std::size_t frames) override {
        std::vector<std::int64_t> shape;
        // Bands are derived from the buffer: 16000 values in 200 frames give 80. Zero frames would
        // divide by zero, so bands becomes 0 instead.
        const std::int64_t bands = frames ? std::int64_t(features.size() / frames) : 0;
        std::vector<float> embedding = embedding_.run(features, {1, std::int64_t(frames), bands}, shape);
        if (shape.size() != 2 || shape[0] != 1) throw std::runtime_error("the embedding model's output is not [1, dimensions]");
        return embedding;
    }

private:
    Net segmentation_;
    Net embedding_;
};

}  // namespace

std::unique_ptr<SpeakerNets> load(const std::filesystem::path& segmentation, const std::filesystem::path& embedding,
                                  int intraOpThreads) {
    try {
        return std::make_unique<OnnxNets>(segmentation, embedding, intraOpThreads);
    } catch (const Ort::Exception& e) {
        // Ort::Exception derives from std::exception directly, so a caller that catches
        // std::runtime_error would miss it.
        throw std::runtime_error(e.what());
    }
}

}  // namespace dorvik::onnx_speaker_nets
