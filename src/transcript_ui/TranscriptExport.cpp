#include "transcript_ui/TranscriptExport.h"

#include "model/JsonWriter.h"
#include "platform/base/AtomicFileWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dorvik::transcript_export {
namespace {

// The first speaker of that id, as the headings and prefixes name it.
const TranscriptSpeaker* speakerNamed(const Transcript& transcript, const std::optional<std::string>& id) {
    if (!id || !transcript.speakers) return nullptr;
    for (const TranscriptSpeaker& speaker : *transcript.speakers)
        if (speaker.id == *id) return &speaker;
    return nullptr;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace

Format formatFor(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".srt") return Format::srt;
    if (extension == ".json") return Format::json;
    return Format::plainText;
}

std::string proposedFileName(const std::string& clipFileName, const std::optional<std::string>& onlySpeaker) {
    std::string name = std::filesystem::path(clipFileName).stem().string() + " transcript";
    if (onlySpeaker) name += " \u2014 " + *onlySpeaker + " only";
    return name;
}

std::string plainText(const Transcript& transcript) {
    enum class Previous { start, noSpeaker, speaker };
    Previous previous = Previous::start;
    std::string previousId;
    std::vector<std::string> lines;
    for (const TranscriptCue& cue : transcript.cues) {
        const bool differs = previous == Previous::start || (previous == Previous::noSpeaker && cue.speakerId) ||
                             (previous == Previous::speaker && (!cue.speakerId || *cue.speakerId != previousId));
        if (differs) {
            if (const TranscriptSpeaker* speaker = speakerNamed(transcript, cue.speakerId)) {
                if (!lines.empty()) lines.emplace_back();
                lines.push_back(speaker->displayName + ":");
            } else if (previous == Previous::speaker && !lines.empty()) {
                lines.emplace_back();
            }
            previous = cue.speakerId ? Previous::speaker : Previous::noSpeaker;
            previousId = cue.speakerId.value_or(std::string());
        }
        lines.push_back(cue.text);
    }
    return joined(lines);
}

std::string srtTimestamp(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "00:00:00,000";
    const double t = std::min(seconds, 10'000'000.0);
    // Rounded to the nearest millisecond: most times are not exact in binary (3.4 s is stored just below),
    // so a truncated product would print the millisecond before. A carry reaches the seconds and beyond.
    const std::int64_t total = std::llround(t * 1000);
    const std::int64_t whole = total / 1000;
    return fmt::format("{:02d}:{:02d}:{:02d},{:03d}", whole / 3600, (whole / 60) % 60, whole % 60, total % 1000);
}

std::string srtText(const Transcript& transcript) {
    std::vector<std::string> lines;
    std::size_t number = 0;
    for (const TranscriptCue& cue : transcript.cues) {
        lines.push_back(fmt::format("{}", ++number));
        lines.push_back(srtTimestamp(cue.startSeconds) + " --> " + srtTimestamp(cue.endSeconds));
        const TranscriptSpeaker* speaker = speakerNamed(transcript, cue.speakerId);
        lines.push_back(speaker ? "[" + speaker->displayName + "] " + cue.text : cue.text);
        lines.emplace_back();
    }
    return joined(lines);
}

std::string jsonText(const Transcript& transcript) { return encodeJsonText(transcript); }

std::string render(const Transcript& transcript, Format format) {
    switch (format) {
        case Format::srt: return srtText(transcript);
        case Format::json: return jsonText(transcript);
        case Format::plainText: break;
    }
    return plainText(transcript);
}

void write(const std::filesystem::path& file, const Transcript& transcript) {
    const std::string bytes = render(transcript, formatFor(file));
    AtomicFileWriter::writeFile(file, bytes);
}

}  // namespace dorvik::transcript_export
