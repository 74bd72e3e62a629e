#pragma once
// The checks every decoded project passes before use: resource limits (counts and string sizes), identifiers
// that later become file names, and repairs of out-of-range values. All are stateless and thread-safe.
#include "model/Project.h"
#include "model/ProjectValidationError.h"

#include <cstddef>
#include <cstdint>

namespace dorvik::project_limits {

inline constexpr std::size_t maxVideos = 50000;
inline constexpr std::size_t maxRootFolders = 20000;
inline constexpr std::size_t maxExportBatches = 100000;
inline constexpr std::size_t maxDerivatives = 300000;
inline constexpr std::size_t maxSubclipsPerClip = 20000;
inline constexpr std::size_t maxSubclipsTotal = 300000;
inline constexpr std::size_t maxTagsPerClip = 2000;
inline constexpr std::size_t maxStringBytes = 200000;
inline constexpr std::size_t maxMapValues = 100000;
inline constexpr std::size_t maxIdentifierBytes = 128;
inline constexpr double maxSeconds = 10'000'000;

}  // namespace dorvik::project_limits

namespace dorvik {

// The limits a project file must keep, defaulting to the required numbers; tests pass smaller ones so that
// checks at the limit run on small projects.
struct ProjectLimits {
    std::size_t maxVideos = project_limits::maxVideos;
    std::size_t maxRootFolders = project_limits::maxRootFolders;
    std::size_t maxExportBatches = project_limits::maxExportBatches;
    std::size_t maxDerivatives = project_limits::maxDerivatives;
    std::size_t maxSubclipsPerClip = project_limits::maxSubclipsPerClip;
    std::size_t maxSubclipsTotal = project_limits::maxSubclipsTotal;
    std::size_t maxTagsPerClip = project_limits::maxTagsPerClip;
    std::size_t maxStringBytes = project_limits::maxStringBytes;
    std::size_t maxMapValues = project_limits::maxMapValues;
};

// Counts and string sizes, in a fixed order; stops at the first excess. Throws ProjectValidationError
// (resourceLimitExceeded).
void validateResourceLimits(const Project& project, const ProjectLimits& limits = {});

// Clip and subclip identifiers: each safe as a file name, at most 128 UTF-8 bytes, and unique across all clips
// and subclips of the project. Throws ProjectValidationError (unsafeIdentifier, duplicateIdentifier).
void validateIdentifiers(const Project& project);

// Repairs values a hand-edited or damaged file may hold: clamps or drops out-of-range numbers, drops cache
// paths that would leave the cache folder, and points every subclip at the clip that holds it. Never fails
// and never drops a clip or subclip. Clips that need no repair stay shared with other copies. Returns how many
// cache paths (thumbnailPath, filmstripPath, transcriptPath) it dropped.
std::size_t sanitizeDecodedValues(Project& project);

}  // namespace dorvik
