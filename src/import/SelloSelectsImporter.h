#pragma once
// Turns the triage application's selects file into clip records that reference the footage in place.
// Reads one capped file, screens the raw bytes before parsing, and keeps every clip path inside the
// folder that holds the file. Writes nothing.
#include "model/VideoItem.h"
#include "platform/base/KindedError.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace dorvik {

class SelloSelectsImporter {
public:
    struct Result {
        std::vector<VideoItem> videos;
        std::vector<std::string> missing;
        int64_t blocked = 0;
        int64_t selectCount = 0;
        int64_t rejectCount = 0;
        int64_t maybeCount = 0;
        int64_t undecidedCount = 0;
    };

    enum class ImportErrorKind {
        readFailed,
        notSelectsFile,
        unsupportedVersion,
        manifestTooLarge,
        tooManyClips,
        noResolvableClips,
        tooDeeplyNested,
        tooManyNodes,
        exceedsProjectLimits,  // the clips would make a project the reader refuses (detail: the limit)
    };
    class ImportError : public KindedError<ImportErrorKind> {
    public:
        ImportError(Kind kind, const std::string& description) : KindedError(kind, description) {}
    };

    static constexpr std::uint64_t kMaxFileBytes = 16'777'216;
    static constexpr std::size_t kMaxClips = 20'000;
    static constexpr std::size_t kMaxNodes = 2'000'000;
    static constexpr std::size_t kMaxNesting = 100;
    static constexpr int64_t kSupportedVersion = 1;

    // Throws ImportError.
    static Result importSelects(const std::filesystem::path& file, std::uint64_t maxFileBytes = kMaxFileBytes,
                                std::size_t maxClips = kMaxClips, std::size_t maxNodes = kMaxNodes);

    // The refusal of clips that would break the project reader's limits; `validationDescription` is the
    // validator's own text ("exceeds a resource limit (clip notes string over 200000 bytes)").
    static ImportError exceedsProjectLimits(const std::string& validationDescription);
};

}  // namespace dorvik
