#pragma once
// Reading and writing a clip's transcript sidecar: "transcripts/<clip id>.json" inside the project's cache
// folder (".qvdorvik-cache" beside the project file). A refused sidecar is never the user's problem: callers
// log the TranscriptSidecarError and treat the transcript as missing, to be regenerated.
#include "model/Transcript.h"
#include "platform/base/KindedError.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorvik {

enum class TranscriptSidecarErrorKind {
    unsafeFileName,  // the clip id cannot name a file (writing only; reading just finds nothing)
    tooLarge,        // over 32 MiB
    unreadable,      // the file system refused the read or the write
    invalidJSON,     // too deep, too many tokens, a key repeated in one object, or not JSON
    decodeFailed,    // a required key missing or null, a wrong type, a bad date
    overLimits,      // a record limit of Transcript is exceeded
};

class TranscriptSidecarError : public KindedError<TranscriptSidecarErrorKind> {
public:
    TranscriptSidecarError(Kind kind, std::filesystem::path path, const std::string& reason);
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

namespace transcript_sidecar {

constexpr std::uint64_t kMaxBytes = 32ull * 1024 * 1024;
constexpr std::size_t kMaxDepth = 100;
constexpr std::size_t kMaxTokens = 8'000'000;
constexpr std::size_t kMaxIdBytes = 128;

// The project's cache folder (project_cache::folder).
std::filesystem::path cacheFolder(const std::filesystem::path& projectFile);
// "transcripts/<clip id>.json", what a clip's transcriptPath holds.
std::string relativePath(std::string_view clipId);
// True when the id is a safe identifier of at most 128 bytes.
bool isUsableClipId(std::string_view clipId);

// Pre-scans, parses and decodes sidecar bytes, refuses a transcript over its limits and clamps its
// timings. Throws TranscriptSidecarError (`path` only names the file in the message).
Transcript decode(std::string_view bytes, const std::filesystem::path& path = {});

// The clip's transcript; nothing when the id is unusable or no sidecar exists. Throws
// TranscriptSidecarError for a sidecar that is refused. Does not compare the stored videoId with clipId.
std::optional<Transcript> read(const std::filesystem::path& projectFile, std::string_view clipId);

// Writes the transcript atomically as the sidecar named after its own videoId, creating the folders.
// Returns the file written. Throws TranscriptSidecarError (unsafeFileName before anything is written,
// unreadable when the file system refuses) or JsonEncodeError for a non-finite number.
std::filesystem::path write(const std::filesystem::path& projectFile, const Transcript& transcript);

}  // namespace transcript_sidecar

}  // namespace dorvik
