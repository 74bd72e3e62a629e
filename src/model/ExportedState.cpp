#include "model/ExportedState.h"

#include "model/ContentHasher.h"
#include "model/JsonError.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

#include <boost/json/serialize.hpp>

#include <cmath>

namespace dorvik::exported_state {
namespace {

// The grade an export applies: none for an absent grade or one that changes nothing (a disabled one included).
std::optional<ColorAdjustment> appliedGrade(const VideoItem& clip) {
    if (!clip.colorAdjustment || clip.colorAdjustment->isNeutral()) return std::nullopt;
    return clip.colorAdjustment;
}

// Each number in millionths, rounded: a value that the project file's reader brings back a unit in the last place
// away from the one written (it does not always read the nearest double) is the same value here, while no trim
// or grade a person makes is that small.
void toMillionths(boost::json::value& value) {
    if (value.is_object()) {
        for (auto& member : value.as_object()) toMillionths(member.value());
    } else if (value.is_array()) {
        for (boost::json::value& element : value.as_array()) toMillionths(element);
    } else if (value.is_number()) {
        const double scaled = std::round(value.to_number<double>() * 1e6);
        if (std::fabs(scaled) < 9e18) value = static_cast<std::int64_t>(scaled);
    }
}

std::string keyOf(const VideoItem& clip, const Subclip* subclip) {
    std::string text;
    try {
        JsonWriter w(text);
        w.beginObject();
        if (subclip) {
            w.field("inSeconds", subclip->inSeconds);
            w.field("outSeconds", subclip->outSeconds);
        }
        // Every field of the grade, so that a field added to it later takes part too.
        w.optionalField("colorAdjustment", appliedGrade(clip));
        w.optionalField("manualRotationDegrees", clip.manualRotationDegrees);
        w.endObject();
        boost::json::value canonical = parseJsonText(text);
        toMillionths(canonical);
        text = boost::json::serialize(canonical);
    } catch (const JsonEncodeError&) {
        // A number that is not finite, which no project file holds: a key no export recorded.
        return {};
    } catch (const JsonDecodeError&) {
        return {};  // not reached: the text was just written
    }
    return ContentHasher::hex(ContentHasher::sha256(text));
}

}  // namespace

std::string ofClip(const VideoItem& clip) { return keyOf(clip, nullptr); }

std::string ofSubclip(const VideoItem& clip, const Subclip& subclip) { return keyOf(clip, &subclip); }

bool isExportedAsIs(const std::optional<Date>& exportedAt, const std::optional<std::string>& recorded,
                    const std::string& current) {
    return exportedAt && (!recorded || *recorded == current);
}

}  // namespace dorvik::exported_state
