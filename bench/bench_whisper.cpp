// Transcribing 60 s of speech with a random-weight Whisper-shaped model through the speech-recognition
// engine (verified folders, guarded load, decode, words) beside whisper-cli, built from the same source,
// on the same model, audio, decoding settings and thread count. Target: at most 1.02x its time.
//
//   bench_whisper [threads=4] [runs=3]
#include "BenchTiming.h"
#include "PeerRun.h"

#include "model/ContentHasher.h"
#include "speech/ModelIntegrityManifests.h"
#include "speech/ModelTierFiles.h"
#include "speech/TokenizerLocalOnlyGuard.h"
#include "speech/VerifiedModelStore.h"
#include "speech/WhisperTranscriptEngine.h"
#include "support/WhisperModelWriter.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QCoro/QCoroTask>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using dorvik::ModelIntegrityManifest;
using dorvik::ModelIntegrityManifests;
using dorvik::TranscriptionModelTier;

constexpr TranscriptionModelTier kTier = TranscriptionModelTier::fast;
const std::string kRevision = "0123456789abcdef0123456789abcdef01234567";

void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Files placed where the store keeps a verified copy, and their manifest.
ModelIntegrityManifest place(const fs::path& folder, const std::string& repo,
                             const std::vector<std::pair<std::string, std::string>>& files) {
    ModelIntegrityManifest manifest{repo, kRevision, "", {}};
    for (const auto& [name, bytes] : files) {
        write(folder / name, bytes);
        manifest.files.push_back({name, std::int64_t(bytes.size()),
                                  dorvik::ContentHasher::hex(dorvik::ContentHasher::sha256(bytes))});
    }
    return manifest;
}

QCoro::Task<std::size_t> transcribeOnce(dorvik::WhisperTranscriptEngine& engine, fs::path audio) {
    auto token = std::make_shared<dorvik::CancelToken>();
    QCoro::Task<dorvik::Transcript> running = engine.transcribe(audio, kTier, "bench", token, [](double) {});
    const dorvik::Transcript t = co_await std::move(running);
    co_return t.cues.size();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.quivane.dorvik.*.info=false"));
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-whisper-" + std::to_string(::getpid()));
    bench::PeerReport report("whisper-cli");
    try {
        // 60 s of speech: the sample (11 s) looped.
        const fs::path speech = folder / "speech-60s.wav";
        fs::create_directories(folder);
        bench::shell("ffmpeg -v error -y -stream_loop 5 -i " + bench::quoted(DORVIK_SPEECH_SAMPLE_WAV) +
                     " -t 60 -ar 16000 -ac 1 -c:a pcm_s16le " + bench::quoted(speech));

        const std::string model = dorvik::test::whisperModelBytes();
        const std::string variant(dorvik::modelVariant(kTier));
        const std::string tokenizerRepo(dorvik::tokenizerRepo(kTier));
        const fs::path root = folder / "data";
        ModelIntegrityManifests manifests;
        manifests.add(ModelIntegrityManifests::Kind::speechModel, variant,
                      place(root / "verified-models/models/ggerganov/whisper.cpp" / kRevision / variant,
                            "ggerganov/whisper.cpp", {{"ggml-tiny.en.bin", model}}));
        manifests.add(ModelIntegrityManifests::Kind::tokenizer, tokenizerRepo,
                      place(root / "verified-models/tokenizers" / kRevision / "models" / tokenizerRepo, tokenizerRepo,
                            {{"config.json", "{}"}, {"tokenizer.json", "{}"}, {"tokenizer_config.json", "{}"}}));
        dorvik::VerifiedModelStore store({root, root / "models", folder / "tmp"}, QStringLiteral("http://127.0.0.1:9"),
                                         manifests);
        dorvik::TokenizerLocalOnlyGuard guard(nullptr);
        dorvik::WhisperTranscriptEngine::Services services;
        services.store = &store;
        services.guard = &guard;
        services.manifests = &manifests;
        services.endpoint = QStringLiteral("http://127.0.0.1:9");
        services.threads = threads;
        dorvik::WhisperTranscriptEngine engine(services);

        // Token timestamps, as the engine asks for: the peer turns them on for a maximum segment length, here
        // one no segment reaches.
        write(folder / "cli/ggml-tiny.en.bin", model);
        const std::string cli = std::string(bench::quoted(DORVIK_WHISPER_CLI)) + " -m " +
                                bench::quoted(folder / "cli/ggml-tiny.en.bin") + " -f " + bench::quoted(speech) +
                                " -t " + std::to_string(threads) +
                                " -bs 1 -bo 5 -l en -tp 0 -tpi 0.2 -et 2.4 -lpt -1 -nth 0.6 -ml 1000000 -np >" + bench::quoted(folder / "cli/log") + " 2>&1";
        try {
            bench::shell(cli);
        } catch (const std::exception&) {
            bench::shell("tail -5 " + bench::quoted(folder / "cli/log"));
            throw;
        }
        const double theirs = bench::best(runs, [&] { bench::shell(cli); });
        std::size_t cues = 0;
        const auto ours = [&] { cues = QCoro::waitFor(transcribeOnce(engine, speech)); };
        ours();  // warms the page cache and checks that it works
        const double oursTime = bench::best(runs, ours);

        std::printf("60 s of speech, %d threads, %zu cues, best of %d\n", threads, cues, runs);
        report("transcribe 60 s", oursTime, theirs, 1.02);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        report.fail();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return report.status();
}
