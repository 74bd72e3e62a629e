// The transcription's audio copy beside the ffmpeg command on the same generated clip of 48 kHz stereo AAC: both
// write the same 16 kHz mono 16-bit WAVE file. Prints both times and the ratio (ours / ffmpeg).
// Usage: bench_audio_extraction [minutes, default 10]
#include "BenchTiming.h"
#include "InterviewAudio.h"
#include "PeerRun.h"
#include "platform/base/CancelToken.h"
#include "platform/media/AudioExtractionService.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using bench::best;
using bench::quoted;
using bench::shell;

namespace fs = std::filesystem;
using namespace dorvik;

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 10;
    const std::string job = "bench-" + std::to_string(::getpid());
    const fs::path folder = fs::temp_directory_path() / ("dorvik-bench-audio-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path clip = folder / "interview.m4a", theirs = folder / "theirs.wav";
    bench::PeerReport report("ffmpeg");
    std::printf("audio extraction vs ffmpeg: %d min of 48 kHz stereo AAC\n", minutes);
    try {
        bench::writeInterviewAudio(clip, minutes);
        report(std::to_string(minutes) + "-minute stereo AAC to 16 kHz mono WAV",
               best(3, [&] {
                   CancelToken token;
                   audio_extraction::extractAudio(clip, job, token);
               }),
               best(3, [&] {
                   shell("ffmpeg -y -hide_banner -loglevel error -nostdin -i " + quoted(clip) +
                         " -ac 1 -ar 16000 -c:a pcm_s16le " + quoted(theirs));
               }),
               1.0);
    } catch (const std::exception& e) {
        std::printf("error: %s\n", e.what());
        report.fail();
    }
    audio_extraction::removeTemporaryAudio(job);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return report.status();
}
