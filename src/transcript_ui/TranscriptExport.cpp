#include "transcript_ui/TranscriptExport.h"

#include "model/JsonWriter.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FileError.h"
#include "platform/base/OpenFolder.h"
#include "platform/base/TemporaryName.h"

#include <fcntl.h>
#include <sys/stat.h>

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

// What stands at `name` in the open folder `folder` (AT_FDCWD for a path), a link itself; none when nothing does.
std::optional<FileIdentity> identityAt(int folder, const std::string& name) {
    struct stat at {};
    if (::fstatat(folder, name.c_str(), &at, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(at.st_dev), static_cast<std::uint64_t>(at.st_ino),
                        static_cast<std::uint64_t>(at.st_size), at.st_mtim.tv_sec, at.st_mtim.tv_nsec};
}

bool sameFolder(const FileIdentity& a, const FileIdentity& b) { return a.device == b.device && a.inode == b.inode; }

// The file at the name is not the one the panel asked about: it is kept.
[[noreturn]] void refuseToReplace(const std::filesystem::path& file) {
    throw FileError(FileError::Kind::writeFailed, file, std::make_error_code(std::errc::file_exists),
                    "a file \u201C" + file.filename().string() +
                        "\u201D is there that you were not asked to replace (it appeared or changed after you chose "
                        "the name); it was kept. Export again to replace it");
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

std::optional<FileIdentity> folderIdentity(const std::filesystem::path& folder) {
    const FileDescriptor opened = OpenFolder::descriptorFollowingLinks(folder);
    return opened ? FileIdentity::ofDescriptor(opened.get()) : std::nullopt;
}

Destination chosen(const std::filesystem::path& file, std::optional<FileIdentity> shown) {
    Destination to{file, shown ? shown : folderIdentity(file.parent_path()), std::nullopt};
    to.confirmed = identityAt(AT_FDCWD, file.string());
    return to;
}

void write(const Destination& to, const Transcript& transcript) {
    const std::string bytes = render(transcript, formatFor(to.file));
    const std::filesystem::path folderPath = to.file.parent_path();
    const std::string name = to.file.filename().string();
    // The folder chosen is opened once and judged by what it is, not by its path: another folder at that path (a link
    // swapped in, another drive mounted there, the bare mount point of a drive gone) is not the one chosen.
    OpenFolder folder;
    try {
        folder = OpenFolder::openFollowingLinks(folderPath);
    } catch (const FileError&) {
    }
    const std::optional<FileIdentity> now = folder ? FileIdentity::ofDescriptor(folder.fd()) : std::nullopt;
    if (!now || !to.folder || !sameFolder(*now, *to.folder)) {
        // The words of OpenFolder::unreachableReason, also where nothing opens at the path any more.
        const std::string gone = folder ? folder.unreachableReason()
                                        : "the destination folder \u201C" + folderPath.string() +
                                              "\u201D is no longer reachable";
        throw FileError(FileError::Kind::writeFailed, to.file, std::make_error_code(std::errc::no_such_device), gone);
    }

    AtomicFileWriter writer(folder, name, temporary_name::forNewFile());
    writer.write(bytes);
    // Only the very file the panel asked about is replaced; what stands there otherwise stays.
    const std::optional<FileIdentity> standing = identityAt(folder.fd(), name);
    if (standing && standing != to.confirmed) refuseToReplace(to.file);
    try {
        if (standing)
            writer.commit();
        else
            writer.commitWithoutReplacing();
    } catch (const FileError& e) {
        // A file that took the free name meanwhile is kept (not a file that took the unfinished file's place).
        if (!standing && e.code() == std::errc::file_exists && identityAt(folder.fd(), name)) refuseToReplace(to.file);
        throw;
    }
}

}  // namespace dorvik::transcript_export
