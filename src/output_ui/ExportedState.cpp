#include "output_ui/ExportedState.h"

#include "model/ContentHasher.h"
#include "model/JsonError.h"
#include "model/JsonWriter.h"


namespace dorvik::exported_state {
namespace {

// The grade an export applies: none for an absent grade or one that changes nothing (a disabled one included).
std::optional<ColorAdjustment> appliedGrade(const VideoItem& clip) {
    if (!clip.colorAdjustment || clip.colorAdjustment->isNeutral()) return std::nullopt;
    return clip.colorAdjustment;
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
    } catch (const JsonEncodeError&) {
        // A number that is not finite, which no project file holds: a key no export recorded.
        return {};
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
