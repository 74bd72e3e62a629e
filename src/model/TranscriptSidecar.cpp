#include "model/TranscriptSidecar.h"

#include "model/CacheFiles.h"
#include "model/FileNameSafety.h"
#include "model/JsonPreScan.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"
#include "model/ProjectCache.h"
#include "platform/base/CappedFileReader.h"
#include "platform/base/FileError.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace dorvik {

TranscriptSidecarError::TranscriptSidecarError(Kind kind, std::filesystem::path path, const std::string& reason)
    : KindedError(kind, "The transcript file \"" + path.string() + "\" could not be used: " + reason + "."),
      path_(std::move(path)) {}

namespace transcript_sidecar {

std::filesystem::path cacheFolder(const std::filesystem::path& projectFile) {
    return project_cache::folder(projectFile);
}

std::string relativePath(std::string_view clipId) {
    return project_cache::transcript(clipId);
}

bool isUsableClipId(std::string_view clipId) {
    return isSafeIdentifier(clipId) && clipId.size() <= kMaxIdBytes;
}

Transcript decode(std::string_view bytes, const std::filesystem::path& path) {
    using Kind = TranscriptSidecarError::Kind;
    if (jsonNestingDepthExceeds(bytes, kMaxDepth))
        throw TranscriptSidecarError(Kind::invalidJSON, path, "it nests too deeply");
    if (jsonTokenCountExceeds(bytes, kMaxTokens)) {
        throw TranscriptSidecarError(Kind::invalidJSON, path, "it holds too many JSON tokens");
    }
    Transcript t;
    try {
        t = decodeJsonText<Transcript>(bytes, kMaxDepth);
    } catch (const JsonDuplicateKeyError& e) {
        throw TranscriptSidecarError(Kind::invalidJSON, path, "it " + e.repetition());
    } catch (const JsonDecodeError& e) {
        throw TranscriptSidecarError(Kind::decodeFailed, path, e.what());
    }
    if (t.exceedsRecordLimits())
        throw TranscriptSidecarError(Kind::overLimits, path, "it exceeds the transcript limits");
    t.clampTimings();
    return t;
}

std::optional<Transcript> read(const std::filesystem::path& projectFile, std::string_view clipId) {
    if (!isUsableClipId(clipId)) return std::nullopt;
    const std::filesystem::path cache = cacheFolder(projectFile);
    const auto file = cache / relativePath(clipId);
    // A sidecar reached through a link, or that is one, counts as missing.
    const FileDescriptor folder = cache_files::openFolderOf(cache, file, false);
    struct stat facts {};
    if (!folder || ::fstatat(folder.get(), file.filename().c_str(), &facts, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISLNK(facts.st_mode))
        return std::nullopt;
    std::string bytes;
    try {
        bytes = CappedFileReader::read(file, kMaxBytes);
    } catch (const FileError& e) {
        if (e.isNotFound()) return std::nullopt;
        const auto kind = e.kind() == FileError::Kind::tooLarge ? TranscriptSidecarError::Kind::tooLarge
                                                                : TranscriptSidecarError::Kind::unreadable;
        throw TranscriptSidecarError(kind, file, e.what());
    }
    return decode(bytes, file);
}

std::filesystem::path write(const std::filesystem::path& projectFile, const Transcript& transcript) {
    const auto file = cacheFolder(projectFile) / relativePath(transcript.videoId);
    if (!isUsableClipId(transcript.videoId)) {
        throw TranscriptSidecarError(TranscriptSidecarError::Kind::unsafeFileName, file,
                                     "the clip identifier cannot be used as a file name");
    }
    const std::string text = encodeJsonText(transcript);
    // Never through a link: a cache or transcripts folder that is one takes no sidecar.
    try {
        cache_files::replace(cacheFolder(projectFile), file, text);
    } catch (const FileError& e) {
        throw TranscriptSidecarError(TranscriptSidecarError::Kind::unreadable, file, e.what());
    }
    return file;
}

}  // namespace transcript_sidecar

}  // namespace dorvik
