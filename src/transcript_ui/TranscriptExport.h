#pragma once
// A transcript saved where the user chose: plain text with speaker headings, SRT subtitles or JSON in the
// sidecar's form, picked by the file's extension. Numbers are written without the user's locale; every
// file is written atomically, so a failed export leaves an earlier file as it was.
#include "model/Transcript.h"

#include <filesystem>
#include <optional>
#include <string>

namespace dorvik::transcript_export {

enum class Format { plainText, srt, json };

// ".srt" and ".json" in any letter case; everything else, no extension included, is plain text.
Format formatFor(const std::filesystem::path& file);

// "<file name without its extension> transcript", and " — <speaker> only" while only one speaker is shown.
std::string proposedFileName(const std::string& clipFileName, const std::optional<std::string>& onlySpeaker);

// Cues in order, a heading "<name>:" at each change to a known speaker, an empty line between speakers; no
// newline at the end.
std::string plainText(const Transcript& transcript);
// Numbered blocks of number, "start --> end", "[name] text" and an empty line.
std::string srtText(const Transcript& transcript);
// "HH:MM:SS,mmm", rounded to the nearest millisecond; hours are not wrapped. Negative or non-finite times give
// zero; times are capped at 10,000,000 s.
std::string srtTimestamp(double seconds);
// The transcript in its sidecar form.
std::string jsonText(const Transcript& transcript);

// The file's bytes in the format its extension picks.
std::string render(const Transcript& transcript, Format format);
// Writes them atomically. Throws the writer's error (FileError) or the encoder's; its what() is the sentence.
void write(const std::filesystem::path& file, const Transcript& transcript);

}  // namespace dorvik::transcript_export
