/*
 * Makes three separate passes over a decoded project: two only read it and throw at the first
 * breach, the third mends it in place. The limit pass carries a running subclip total from clip to
 * clip, and the identifier pass shares one set between clips and subclips. The repair rules stand
 * once, in forEachRepair, which sanitizeDecodedValues runs first through needsRepair to compare
 * and then, only where something differs, again to assign.
 */
#include "model/ProjectValidation.h"

#include "model/FileNameSafety.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace dorvik {
namespace {

using namespace project_limits;

[[noreturn]] void exceeded(std::string detail) {
    throw ProjectValidationError::resourceLimitExceeded(std::move(detail));
}

// A count equal to the limit passes. The detail stays a plain literal until the check fails, so a
// passing check builds no string.
void checkCount(std::size_t count, std::size_t limit, const char* detail) {
    if (count > limit) exceeded(detail);
}

// Measures one project against one set of limits.
class LimitCheck {
public:
    explicit LimitCheck(const ProjectLimits& limits) : limits_(limits) {}

    // The size is in bytes, not characters, so text outside ASCII reaches the limit with fewer
    // characters.
    void measure(std::string_view text, std::string_view label) const {
        if (text.size() > limits_.maxStringBytes)
            exceeded(std::string(label) + " string over " + std::to_string(limits_.maxStringBytes) + " bytes");
    }

    void measureOptional(const std::optional<std::string>& text, std::string_view label) const {
        if (text) measure(*text, label);
    }

    // Every value at every depth of an open-ended map costs one from the shared budget; keys cost nothing.
    void countMap(const JSONObject& map, const std::string& label) const {
        // Signed, so that going below zero can be seen. With a limit of 3, three values leave 2, 1
        // and 0, and the fourth makes it -1 and throws. Each map starts with a full budget.
        auto budget = static_cast<std::ptrdiff_t>(limits_.maxMapValues);
        for (const auto& [key, value] : map) {
            measure(key, label + " key");
            countValue(value, budget, label);
        }
    }

    // The caller keeps subclipsSoFar across all clips, so the total is refused at the clip that
    // crosses it. Counts are checked before strings, so the strings of an oversized list are not
    // measured.
    void validateClip(const VideoItem& clip, std::size_t& subclipsSoFar) const {
        checkCount(clip.subclips.size(), limits_.maxSubclipsPerClip, "a clip has too many subclips");
        subclipsSoFar += clip.subclips.size();
        if (subclipsSoFar > limits_.maxSubclipsTotal)
            exceeded("more than " + std::to_string(limits_.maxSubclipsTotal) + " subclips total");
        checkCount(clip.tags.size(), limits_.maxTagsPerClip, "a clip has too many tags");

        measure(clip.fileName, "fileName");
        measure(clip.sourcePath, "sourcePath");
        measureOptional(clip.originalSourcePath, "originalSourcePath");
        measure(clip.parentFolder, "parentFolder");
        measureOptional(clip.sidecarPath, "sidecarPath");
        measureOptional(clip.thumbnailPath, "thumbnailPath");
        measureOptional(clip.filmstripPath, "filmstripPath");
        measureOptional(clip.transcriptPath, "transcriptPath");
        measureOptional(clip.hdPath, "hdPath");
        measureOptional(clip.proxyPath, "proxyPath");
        measureOptional(clip.codec, "codec");
        measureOptional(clip.audioCodec, "audioCodec");
        measureOptional(clip.pixelFormat, "pixelFormat");
        measureOptional(clip.contentHash, "contentHash");
        measureOptional(clip.exportedStateHash, "exportedStateHash");
        measureOptional(clip.notes, "clip notes");
        for (const auto& tag : clip.tags) measure(tag, "tag");
        if (clip.cameraMetadata) countMap(*clip.cameraMetadata, "cameraMetadata");
        for (const auto& subclip : clip.subclips) {
            measureOptional(subclip.label, "subclip label");
            measureOptional(subclip.notes, "subclip notes");
            measureOptional(subclip.exportedStateHash, "subclip exportedStateHash");
        }
    }

private:
    void countValue(const JSONValue& value, std::ptrdiff_t& budget, const std::string& label) const {
        // Charged before looking inside, so a container costs one besides its contents: a key
        // holding [1, 2] costs 3.
        if (--budget < 0) exceeded(label + " has more than " + std::to_string(limits_.maxMapValues) + " entries");
        if (const auto* s = value.ifString()) {
            measure(*s, label + " value");
        } else if (const auto* array = value.ifArray()) {
            for (const auto& element : *array) countValue(element, budget, label);
        } else if (const auto* object = value.ifObject()) {
            for (const auto& [key, member] : *object) {
                measure(key, label + " key");
                countValue(member, budget, label);
            }
        }
    }

    // A reference, so the limits must outlive this object.
    const ProjectLimits& limits_;
};

// The set holds views into the identifiers themselves, so the project must not change while it is
// in use. The safety test comes first: an unsafe identifier that is also repeated is reported as
// unsafe.
void checkIdentifier(const std::string& id, std::unordered_set<std::string_view>& seen) {
    if (!isSafeIdentifier(id) || id.size() > maxIdentifierBytes) throw ProjectValidationError::unsafeIdentifier(id);
    if (!seen.insert(id).second) throw ProjectValidationError::duplicateIdentifier(id);
}

// Infinity becomes 0, like NaN and negative values, and not the maximum; a finite 12,000,000
// becomes 10,000,000.
double seconds(double value) {
    if (!std::isfinite(value) || value < 0) return 0;
    return std::min(value, maxSeconds);
}

// std::clamp would hand a NaN straight back, hence the fallback. For a slider from -100 to 100,
// 250 becomes 100, but infinity becomes 0.
double clampedOr(double value, double fallback, double low, double high) {
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

// Drops a value that fails the test instead of moving it to the nearest limit; an absent value
// stays absent and is not tested.
template <class T, class Keep>
std::optional<T> keptIf(const std::optional<T>& value, Keep keep) {
    return value && !keep(*value) ? std::nullopt : value;
}

// A cache path stays inside the cache folder.
bool isCachePath(const std::string& path) { return isSafeRelativePath(path); }

bool inRange(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

// Calls apply(field, repairedValue) for every field the repairs cover. With a const clip it only looks, so
// that clips needing nothing are never copied out of a list they share with other copies of the project.
template <class Clip, class Apply>
void forEachRepair(Clip& clip, Apply&& apply) {
    // A rule added to this function is both detected and applied, since both passes run it. A rule
    // that changed its own result again would make a clip count as needing repair every time.
    apply(clip.durationSeconds, seconds(clip.durationSeconds));
    // The guard keeps an absent rotation absent, whatever snapping would give for it.
    if (clip.manualRotationDegrees) apply(clip.manualRotationDegrees, snapRotationDegrees(clip.manualRotationDegrees));
    if (clip.detectedLogConfidence) {
        const double c = *clip.detectedLogConfidence;
        apply(clip.detectedLogConfidence, std::isfinite(c) ? std::optional(std::clamp(c, 0.0, 1.0)) : std::nullopt);
    }
    // A width of 0 or 200000 is dropped, because clamping it would state a size that was never
    // measured.
    const auto dimension = [](int64_t v) { return inRange(v, 1, 100000); };
    apply(clip.width, keptIf(clip.width, dimension));
    apply(clip.height, keptIf(clip.height, dimension));
    apply(clip.fps, keptIf(clip.fps, [](double v) { return std::isfinite(v) && v > 0 && v <= 1000; }));
    apply(clip.fileSizeBytes, keptIf(clip.fileSizeBytes, [](int64_t v) { return v >= 0; }));
    apply(clip.bitRateBps, keptIf(clip.bitRateBps, [](int64_t v) { return inRange(v, 0, 10'000'000'000); }));
    apply(clip.rating, std::clamp<int64_t>(clip.rating, 0, 5));
    const auto insideCache = [](const std::string& path) { return isCachePath(path); };
    apply(clip.thumbnailPath, keptIf(clip.thumbnailPath, insideCache));
    apply(clip.filmstripPath, keptIf(clip.filmstripPath, insideCache));
    apply(clip.transcriptPath, keptIf(clip.transcriptPath, insideCache));
    if (clip.colorAdjustment) {
        auto& grade = *clip.colorAdjustment;
        apply(grade.lutIntensity, clampedOr(grade.lutIntensity, 1, 0, 1));
        // The pointers take on the constness of the clip, so the same loop serves the comparing
        // and the assigning pass.
        for (auto* slider : {&grade.exposure, &grade.contrast, &grade.saturation, &grade.temperature, &grade.tint})
            apply(*slider, clampedOr(*slider, 0, -100, 100));
        // An absent tone stays absent, while a present but non-finite one becomes 0.
        for (auto* tone : {&grade.shadows, &grade.midtones, &grade.highlights})
            if (*tone) apply(*tone, std::optional(clampedOr(**tone, 0, -1, 1)));
    }
    for (auto& subclip : clip.subclips) {
        apply(subclip.inSeconds, seconds(subclip.inSeconds));
        apply(subclip.outSeconds, seconds(subclip.outSeconds));
        // The upper bound is one below the largest int64, so adding 1 to a repaired index cannot
        // overflow.
        apply(subclip.creationIndex,
              std::clamp<int64_t>(subclip.creationIndex, 0, std::numeric_limits<int64_t>::max() - 1));
        apply(subclip.rating, std::clamp<int64_t>(subclip.rating, 0, 5));
        apply(subclip.sourceVideoId, clip.id);
    }
}

// Must look at the same three paths that forEachRepair drops, or the returned count would not
// match what was removed.
std::size_t unsafeCachePaths(const VideoItem& clip) {
    std::size_t count = 0;
    for (const auto* path : {&clip.thumbnailPath, &clip.filmstripPath, &clip.transcriptPath})
        if (*path && !isCachePath(**path)) ++count;
    return count;
}

bool needsRepair(const VideoItem& clip) {
    bool needed = false;
    // A NaN never equals its repair, so it always counts as needing one.
    forEachRepair(clip, [&needed](const auto& field, const auto& repaired) { needed = needed || !(field == repaired); });
    return needed;
}

}  // namespace

void validateResourceLimits(const Project& project, const ProjectLimits& limits) {
    if (project.videos.size() > limits.maxVideos) exceeded("more than " + std::to_string(limits.maxVideos) + " videos");
    checkCount(project.rootFolders.size(), limits.maxRootFolders, "too many root folders");
    checkCount(project.exportBatches.size(), limits.maxExportBatches, "too many export batches");
    checkCount(project.derivatives.size(), limits.maxDerivatives, "too many derivatives");

    const LimitCheck check(limits);
    check.measure(project.id, "id");
    check.measure(project.name, "project name");
    check.measure(project.filePath, "project filePath");
    check.measureOptional(project.projectName, "projectName");
    check.measureOptional(project.notes, "project notes");
    check.measureOptional(project.shootDate, "shootDate");
    check.measureOptional(project.clientOrSeries, "clientOrSeries");
    check.measureOptional(project.location, "location");
    for (const auto& folder : project.rootFolders) check.measure(folder, "root folder");

    // One total for the whole project, handed by reference to each clip's check.
    std::size_t subclipsSoFar = 0;
    for (const auto& clip : project.videos) check.validateClip(clip, subclipsSoFar);

    for (const auto& derivative : project.derivatives) {
        check.measure(derivative.outputPath, "derivative outputPath");
        check.countMap(derivative.parameters, "derivative parameters");
    }
}

void validateIdentifiers(const Project& project) {
    std::size_t identifiers = project.videos.size();
    for (const auto& clip : project.videos) identifiers += clip.subclips.size();
    // One set for both kinds: a clip and a subclip with the same identifier clash, even when the
    // subclip belongs to another clip.
    std::unordered_set<std::string_view> seen;
    seen.reserve(identifiers);
    for (const auto& clip : project.videos) {
        checkIdentifier(clip.id, seen);
        for (const auto& subclip : clip.subclips) checkIdentifier(subclip.id, seen);
    }
}

std::size_t sanitizeDecodedValues(Project& project) {
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < project.videos.size(); ++i) {
        if (!needsRepair(project.videos[i])) continue;
        // Counted before the edit, which empties these paths.
        dropped += unsafeCachePaths(project.videos[i]);
        project.videos.edit(i, [](VideoItem& clip) {
            // The repaired value is taken by copy on purpose: for sourceVideoId it is the clip's
            // own id, and moving from a reference would empty that id after the first subclip.
            forEachRepair(clip, [](auto& field, auto repaired) { field = std::move(repaired); });
        });
    }
    return dropped;
}

}  // namespace dorvik
