#pragma once
// A transcript saved where the user chose: plain text with speaker headings, SRT subtitles or JSON in the
// sidecar's form, picked by the file's extension. Numbers are written without the user's locale; every
// file is written atomically, so a failed export leaves an earlier file as it was.
#include "model/Transcript.h"
#include "platform/base/FileIdentity.h"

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

// Where the save panel left an export: the file it named and what it saw as the user chose it.
struct Destination {
    std::filesystem::path file;
    // The folder the panel showed (links on its way followed); none when it could not be examined.
    std::optional<FileIdentity> folder;
    // What stood at the file's name (a link itself, not followed): the one file the panel asked to replace. None when
    // the name was free.
    std::optional<FileIdentity> confirmed;
};
// The folder as it is now, links on its way followed; none when it cannot be examined.
std::optional<FileIdentity> folderIdentity(const std::filesystem::path& folder);
// `file` as the panel leaves it: its folder as `shown` (what the panel saw of it while it showed it, so that a drive
// gone since is not taken for it) or, without, as it is now; and what stands at its name now.
Destination chosen(const std::filesystem::path& file, std::optional<FileIdentity> shown = std::nullopt);

// Writes them atomically into the chosen folder, opened once and written through. A folder that is no longer the one
// chosen (swapped for a link, moved, another drive mounted there, gone) receives nothing, and nothing is written
// elsewhere; nothing at the name is replaced but the very file the panel asked about, a link there never followed.
// Blocking: made off the GUI thread. Throws the writer's error (FileError) or the encoder's; its what() is the sentence.
void write(const Destination& to, const Transcript& transcript);

}  // namespace dorvik::transcript_export
