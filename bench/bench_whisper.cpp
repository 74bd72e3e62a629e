// Transcribing 60 s of speech with a random-weight Whisper-shaped model through the speech-recognition
// engine (verified folders, guarded load, decode, words) beside whisper-cli, built from the same source,
// on the same model, audio, decoding settings and thread count. Both times include loading the model. Prints
// what each run decoded (segments, tokens, fallbacks, the encoder and decoder runs) from the engine's own
// timing report; both must show the same counts (equal work). Target: at most 1.02x its time.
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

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

// The engine's lines about one decode ("Decoded … segments of … tokens" and the timing report), caught from
// the application's log; everything else the log says is dropped.
std::mutex engineLinesMutex;
std::vector<std::string> engineLines;

void catchEngineLines(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (!context.category || std::string(context.category) != "com.quivane.dorvik.Transcription") return;
    const std::string line = message.toStdString();
    if (line.starts_with("Decoded") || line.find("whisper_print_timings") != std::string::npos) {
        const std::lock_guard lock(engineLinesMutex);
        engineLines.push_back(line);
    }
}

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The timing report's lines that count work (fallbacks and runs; load time for the record).
void printWork(const char* who, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const auto at = line.find("whisper_print_timings:");
        if (at == std::string::npos || line.find("total time") != std::string::npos) continue;
        std::printf("  %-12s %s\n", who, line.substr(at + 22).c_str());
    }
}

// The work one decode did, as counts: its segments and tokens, then from the timing report its fallbacks and the
// runs of each step ("fallbacks 0 p / 0 h; sample 1234; encode 2; …").
std::string workCounts(std::size_t segments, std::size_t tokens, const std::vector<std::string>& lines) {
    std::string counts = std::to_string(segments) + " segments, " + std::to_string(tokens) + " tokens";
    for (const std::string& line : lines) {
        const auto at = line.find("whisper_print_timings:");
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + 22));
        std::string step, word, previous;
        words >> step;
        if (step == "fallbacks") {
            int p = 0, h = 0;
            if (std::sscanf(line.c_str() + line.find('=') + 1, "%d p / %d h", &p, &h) == 2)
                counts += "; fallbacks " + std::to_string(p) + " p / " + std::to_string(h) + " h";
            continue;
        }
        while (words >> word) {
            if (word == "runs") counts += "; " + step + " " + previous;
            previous = word;
        }
    }
    return counts;
}

// "Decoded 12 segments of 345 tokens": the segments and tokens of the engine's own line.
std::pair<std::size_t, std::size_t> decodedCounts(const std::vector<std::string>& lines) {
    std::size_t segments = 0, tokens = 0;
    for (const std::string& line : lines)
        if (line.starts_with("Decoded")) std::sscanf(line.c_str(), "Decoded %zu segments of %zu tokens", &segments, &tokens);
    return {segments, tokens};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("com.quivane.dorvik.*.info=false\ncom.quivane.dorvik.Transcription.info=true"));
    qInstallMessageHandler(&catchEngineLines);
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-whisper-" + std::to_string(::getpid()));
    bench::PeerReport report("whisper-cli");
    bench::Targets targets;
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

        // The engine's settings on the peer's command line: greedy, best of 5, temperature 0 rising by 0.2 on
        // each fallback, its thresholds, English, token timestamps (the full JSON output asks for them, and
        // for no maximum segment length, as the engine does). The peer always suppresses a blank first token
        // where the engine does not; the stand-in model never starts a window with one, so the decode is the
        // same (the counts below show it). Its timing report goes to its log; the JSON gives its tokens.
        write(folder / "cli/ggml-tiny.en.bin", model);
        const std::string cli = std::string(bench::quoted(DORVIK_WHISPER_CLI)) + " -m " +
                                bench::quoted(folder / "cli/ggml-tiny.en.bin") + " -f " + bench::quoted(speech) +
                                " -t " + std::to_string(threads) +
                                " -bs 1 -bo 5 -l en -tp 0 -tpi 0.2 -et 2.4 -lpt -1 -nth 0.6 -ojf -of " +
                                bench::quoted(folder / "cli/out") + " >" + bench::quoted(folder / "cli/log") + " 2>&1";
        try {
            bench::shell(cli);
        } catch (const std::exception&) {
            bench::shell("tail -5 " + bench::quoted(folder / "cli/log"));
            throw;
        }
        std::size_t cues = 0;
        const auto ours = [&] {
            {
                const std::lock_guard lock(engineLinesMutex);
                engineLines.clear();
            }
            cues = QCoro::waitFor(transcribeOnce(engine, speech));
        };
        ours();  // warms the page cache and checks that it works
        // Taken in turns, so that both meet the same load on a shared machine: the engine's threads wait for
        // each other at every step of the graph, so a busy machine slows both a lot and unevenly.
        double theirs = 1e300, oursTime = 1e300;
        for (int i = 0; i < runs; ++i) {
            theirs = std::min(theirs, bench::best(1, [&] { bench::shell(cli); }));
            oursTime = std::min(oursTime, bench::best(1, ours));
        }

        std::vector<std::string> cliLines;
        {
            std::istringstream log(readAll(folder / "cli/log"));
            for (std::string line; std::getline(log, line);) cliLines.push_back(line);
        }
        const std::string json = readAll(folder / "cli/out.json");
        std::printf("60 s of speech, %d threads, best of %d, model load inside both times; load average %s\n", threads,
                    runs, bench::loadAverage().c_str());
        std::printf("  ours         %zu cues\n", cues);
        std::string cliWork, ourWork;
        {
            const std::lock_guard lock(engineLinesMutex);
            printWork("whisper-cli", cliLines);
            printWork("ours", engineLines);
            const auto [segments, tokens] = decodedCounts(engineLines);
            ourWork = workCounts(segments, tokens, engineLines);
        }
        cliWork = workCounts(occurrences(json, "\"tokens\""), occurrences(json, "\"id\":"), cliLines);
        std::printf("  whisper-cli  %s\n  ours         %s\n", cliWork.c_str(), ourWork.c_str());
        // Equal only when both timing reports were caught, with their runs counted.
        targets.require("both decoded the same (equal counts)",
                        cliWork == ourWork && ourWork.find("; encode ") != std::string::npos);
        report("transcribe 60 s", oursTime, theirs, 1.02);
    } catch (const std::exception& e) {
        targets.fail(e.what());
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    targets.require("every ratio within its target", report.status() == 0);
    return targets.status();
}
