// Verifying a model folder against its manifest (inventory, size, one SHA-256 pass over the weights) beside
// `sha256sum` of the same weights file, warm cache. The store re-verifies before every model load, so this
// sits on every transcription's path. Usage: bench_model_verify [weights size in MiB, default 1600].
#include "BenchTiming.h"
#include "GeneratedFile.h"
#include "speech/ModelFolderCheck.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

using bench::best;
using bench::sha256sum;

namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t MiB = 1024 * 1024;

}  // namespace

int main(int argc, char** argv) {
    const std::uint64_t sizeMiB = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1600;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-model-verify-" + std::to_string(::getpid()));
    int status = 0;
    try {
        const fs::path variant = folder / "openai_whisper-large-v3-v20240930_turbo";
        fs::create_directories(variant);
        const fs::path weights = variant / "ggml-model.bin";
        bench::generatePseudoRandomFile(weights, sizeMiB * MiB, 0x2545F4914F6CDD1Dull);
        std::ofstream(variant / "config.json") << "{\"n\":1}";
        const std::string weightsDigest = sha256sum(weights);  // also warms the page cache
        const std::vector<dorvik::ModelIntegrityManifest::FileEntry> files = {
            {"ggml-model.bin", std::int64_t(sizeMiB * MiB), weightsDigest},
            {"config.json", 7, sha256sum(variant / "config.json")},
        };
        dorvik::ModelFolderCheck::verify(variant, files);  // a wrong digest would throw here
        const double ours = best(3, [&] { dorvik::ModelFolderCheck::verify(variant, files); });
        const double theirs = best(3, [&] { (void)sha256sum(weights); });
        const double bytes = double(sizeMiB * MiB);
        const double ratio = theirs / ours;
        std::printf("verify %llu MiB model folder: ours %.0f MB/s, sha256sum %.0f MB/s, throughput ratio %.2fx "
                    "(target >= 0.95x) %s\n",
                    static_cast<unsigned long long>(sizeMiB), bytes / ours / 1e6, bytes / theirs / 1e6, ratio,
                    ratio >= 0.95 ? "ok" : "BELOW TARGET");
        if (ratio < 0.95) status = 1;
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
