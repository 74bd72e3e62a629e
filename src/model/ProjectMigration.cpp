/*
 * Brings a parsed project up to date in place, one step for each version between the declared one
 * and the current one. migrate gets the starting version from declaredVersion, refuses a newer one
 * before it touches the object, then runs the entries of steps() in ascending order and stamps the
 * new version. The steps add keys through addMissing and reach nested lists through objectArray,
 * so a list of unexpected shape is passed over here, not rejected.
 */
#include "model/ProjectMigration.h"

#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace dorvik {
namespace {

namespace json = boost::json;
using Step = std::function<void(json::object&)>;

// The objects of `container[key]`, or nullptr when the key is missing or holds anything but an array whose
// elements are all objects: a step then leaves those elements alone.
json::array* objectArray(json::object& container, std::string_view key) {
    auto* value = container.if_contains(key);
    if (!value || !value->is_array()) return nullptr;
    auto& array = value->get_array();
    for (const auto& element : array)
        if (!element.is_object()) return nullptr;
    return &array;
}

// The callback may add keys to the element it is given but must not add or remove elements of the
// array, since the loop is holding iterators into it.
void forEachObject(json::object& container, std::string_view key, const Step& change) {
    if (auto* array = objectArray(container, key))
        for (auto& element : *array) change(element.get_object());
}

// The shape check applies to each list by itself: a clip with a malformed "subclips" is skipped
// alone, but one non-object in "videos" makes the step skip every clip.
void forEachSubclip(json::object& project, const Step& change) {
    forEachObject(project, "videos", [&](json::object& clip) { forEachObject(clip, "subclips", change); });
}

void addMissing(json::object& object, std::string_view key, json::value value) {
    if (!object.contains(key)) object.emplace(key, std::move(value));
}

// The parser stores 12 as an integer and 12.5 as a double, so each number type is read. A missing
// or non-numeric in point counts as 0 and sorts with the subclips at the start.
double inPoint(const json::object& subclip) {
    const auto* value = subclip.if_contains("inSeconds");
    if (!value) return 0;
    if (value->is_double()) return value->get_double();
    if (value->is_int64()) return static_cast<double>(value->get_int64());
    if (value->is_uint64()) return static_cast<double>(value->get_uint64());
    return 0;
}

// Subclips of version 1 had no creation order: number them by in point, ties in array order.
void addCreationIndexes(json::object& clip) {
    auto* subclips = objectArray(clip, "subclips");
    if (!subclips) return;
    // Indexes are sorted instead of the subclips, so the array keeps its order. In points 8, 2, 2
    // give the order 1, 2, 0, and the subclips receive creationIndex 3, 1, 2 as they stand in the
    // array.
    std::vector<std::size_t> order(subclips->size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return inPoint((*subclips)[a].get_object()) < inPoint((*subclips)[b].get_object());
    });
    // A subclip that already has a creationIndex keeps it, yet still takes up its place in the
    // numbering.
    for (std::size_t place = 0; place < order.size(); ++place)
        addMissing((*subclips)[order[place]].get_object(), "creationIndex", static_cast<std::int64_t>(place + 1));
}

void addClipKeys(json::object& project, std::initializer_list<std::string_view> keys) {
    forEachObject(project, "videos", [&](json::object& clip) {
        for (const auto key : keys) addMissing(clip, key, nullptr);
    });
}

// steps[v - 1] takes a project from version v to v + 1.
const std::vector<Step>& steps() {
    // The position in this list is the version, so there must be currentSchemaVersion - 1 entries.
    // The two empty steps, from 5 to 6 and from 6 to 7, add no keys but hold their places; without
    // them the later steps would run for the wrong versions.
    static const std::vector<Step> all = {
        [](json::object& p) { forEachObject(p, "videos", addCreationIndexes); },
        [](json::object& p) {
            forEachObject(p, "exportBatches", [](json::object& batch) {
                addMissing(batch, "succeededCount", std::int64_t{0});
                addMissing(batch, "failedCount", std::int64_t{0});
                addMissing(batch, "cancelledCount", std::int64_t{0});
                addMissing(batch, "cancelled", false);
            });
        },
        [](json::object& p) { forEachSubclip(p, [](json::object& s) { addMissing(s, "rating", std::int64_t{0}); }); },
        [](json::object& p) { forEachSubclip(p, [](json::object& s) { addMissing(s, "favorite", false); }); },
        [](json::object&) {},
        [](json::object&) {},
        [](json::object& p) {
            addClipKeys(p, {"transcriptPath", "manualRotationDegrees"});
            addMissing(p, "derivatives", json::array());
        },
        [](json::object& p) {
            addClipKeys(p, {"hasSpeech", "autoTranscribeOnImport"});
        },
        [](json::object& p) {
            addClipKeys(p, {"colorAdjustment", "detectedLogFormat", "detectedLogConfidence", "logSuggestionDismissed"});
            addMissing(p, "logFormatBackfillCompleted", nullptr);
        },
    };
    return all;
}

}  // namespace

ProjectMigration::MigrationError::MigrationError(std::int64_t version)
    : KindedError(Kind::unknownFutureSchema, "Project file uses schema version " + std::to_string(version) + ", which is newer " +
                         "than this build of Quivane Dorvik (" + std::to_string(currentSchemaVersion) + ") " +
                         "supports. Update Quivane Dorvik to open this file."),
      version_(version) {}

std::int64_t ProjectMigration::declaredVersion(const json::object& project) {
    std::int64_t version = 1;
    if (const auto* value = project.if_contains("schemaVersion")) {
        if (value->is_int64()) {
            version = value->get_int64();
        } else if (value->is_uint64()) {
            // A number too large for int64 leaves the version at 1, as does any other value not
            // accepted here.
            if (value->get_uint64() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                version = static_cast<std::int64_t>(value->get_uint64());
        } else if (value->is_double()) {
            // 2^63 is the first double past the largest int64; everything below it converts exactly.
            const double d = value->get_double();
            // 10.0 counts as version 10, while 10.5 stays at 1. The range test must come before
            // the cast, because converting a double outside int64 is undefined; 1e300 is whole but
            // fails it.
            if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                version = static_cast<std::int64_t>(d);
        }
    }
    // Zero and negative versions become 1, which keeps the index v - 1 in migrate from going below
    // 0.
    return std::max<std::int64_t>(version, 1);
}

bool ProjectMigration::migrate(json::object& project) {
    const std::int64_t version = declaredVersion(project);
    if (version > currentSchemaVersion) throw MigrationError(version);
    // Version 8 runs the entries at 7 and 8; version 10 runs none.
    for (std::int64_t v = version; v < currentSchemaVersion; ++v) steps()[static_cast<std::size_t>(v - 1)](project);
    // Written even when no step ran, so a version given as 10.0 is stored as the integer 10.
    project["schemaVersion"] = currentSchemaVersion;
    return version < currentSchemaVersion;  // a file without a whole-number version counts as version 1
}

}  // namespace dorvik
