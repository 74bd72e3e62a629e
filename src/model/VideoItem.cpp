#include "model/VideoItem.h"

#include "model/FileNameSafety.h"
#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

#include <system_error>

namespace dorvik {

namespace {

void mixObject(Hasher& h, const std::optional<JSONObject>& object) {
    if (!object) {
        h.mix(uint64_t(0));
        return;
    }
    h.mix(uint64_t(1));
    h.mix(uint64_t(JSONValue::hashObject(*object)));
}

bool existsQuietly(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

}  // namespace

std::optional<std::filesystem::path> VideoItem::thumbnailURL(const std::filesystem::path& cacheFolder) const {
    if (!isSafeIdentifier(id)) return std::nullopt;
    const std::filesystem::path thumbnails = cacheFolder / "thumbnails";
    if (manualRotationDegrees && *manualRotationDegrees != 0) {
        auto rotated = thumbnails / (id + ".rotated.jpg");
        if (existsQuietly(rotated)) return rotated;
    }
    if (colorAdjustment && colorAdjustment->enabled) {
        auto graded = thumbnails / (id + ".color.jpg");
        if (existsQuietly(graded)) return graded;
    }
    if (thumbnailPath && !thumbnailPath->empty()) {
        const std::filesystem::path candidate =
            thumbnailPath->front() == '/' ? std::filesystem::path(*thumbnailPath) : cacheFolder / *thumbnailPath;
        if (isURLInsideRoot(candidate, cacheFolder)) return lexicallyStandardised(candidate);
    }
    return std::nullopt;
}

bool VideoItem::markReviewedIfTouched(Date now) {
    if (reviewed) return false;
    if (rating >= 1 || favorite || selectedForExport || rejected || !subclips.empty()) {
        reviewed = true;
        reviewedAt = now;
        return true;
    }
    return false;
}

std::size_t VideoItem::hash() const {
    Hasher h;
    h.mix(id);
    h.mix(sourcePath);
    h.mix(sourceImportMode);
    h.mix(originalSourcePath);
    h.mix(fileName);
    h.mix(parentFolder);
    h.mix(durationSeconds);
    h.mix(width);
    h.mix(height);
    h.mix(fps);
    h.mix(codec);
    h.mix(audioCodec);
    h.mix(fileSizeBytes);
    h.mix(thumbnailPath);
    h.mix(filmstripPath);
    h.mix(transcriptPath);
    h.mix(manualRotationDegrees);
    h.mix(hasSpeech);
    h.mix(autoTranscribeOnImport);
    h.mix(colorAdjustment);
    h.mix(detectedLogFormat);
    h.mix(detectedLogConfidence);
    h.mix(logSuggestionDismissed);
    h.mix(hdPath);
    h.mix(proxyPath);
    h.mix(needsProxy);
    h.mix(bitRateBps);
    h.mix(pixelFormat);
    h.mix(rating);
    h.mix(rejected);
    h.mix(favorite);
    h.mix(selectedForExport);
    h.mix(reviewed);
    h.mix(reviewedAt);
    h.mix(missing);
    h.mix(tags);
    h.mix(notes);
    h.mix(subclips);
    h.mix(exportedAt);
    h.mix(sidecarPath);
    h.mix(sidecarType);
    mixObject(h, cameraMetadata);
    h.mix(contentHash);
    h.mix(createdAt);
    h.mix(updatedAt);
    return h.result();
}

void VideoItem::writeJson(JsonWriter& w) const {
    w.beginObject();
    w.field("id", id);
    w.field("sourcePath", sourcePath);
    w.field("sourceImportMode", sourceImportMode);
    w.optionalField("originalSourcePath", originalSourcePath);
    w.field("fileName", fileName);
    w.field("parentFolder", parentFolder);
    w.field("durationSeconds", durationSeconds);
    w.optionalField("width", width);
    w.optionalField("height", height);
    w.optionalField("fps", fps);
    w.optionalField("codec", codec);
    w.optionalField("audioCodec", audioCodec);
    w.optionalField("fileSizeBytes", fileSizeBytes);
    w.optionalField("thumbnailPath", thumbnailPath);
    w.optionalField("filmstripPath", filmstripPath);
    w.optionalField("transcriptPath", transcriptPath);
    w.optionalField("manualRotationDegrees", manualRotationDegrees);
    w.optionalField("hasSpeech", hasSpeech);
    w.optionalField("autoTranscribeOnImport", autoTranscribeOnImport);
    w.optionalField("colorAdjustment", colorAdjustment);
    w.optionalField("detectedLogFormat", detectedLogFormat);
    w.optionalField("detectedLogConfidence", detectedLogConfidence);
    w.optionalField("logSuggestionDismissed", logSuggestionDismissed);
    w.optionalField("hdPath", hdPath);
    w.optionalField("proxyPath", proxyPath);
    w.optionalField("needsProxy", needsProxy);
    w.optionalField("bitRateBps", bitRateBps);
    w.optionalField("pixelFormat", pixelFormat);
    w.field("rating", rating);
    w.field("rejected", rejected);
    w.field("favorite", favorite);
    w.field("selectedForExport", selectedForExport);
    w.field("reviewed", reviewed);
    w.optionalField("reviewedAt", reviewedAt);
    w.optionalField("missing", missing);
    w.field("tags", tags);
    w.optionalField("notes", notes);
    w.field("subclips", subclips);
    w.optionalField("exportedAt", exportedAt);
    w.optionalField("sidecarPath", sidecarPath);
    w.optionalField("sidecarType", sidecarType);
    if (cameraMetadata) {
        w.key("cameraMetadata");
        JSONValue::writeObject(w, *cameraMetadata);
    }
    w.optionalField("contentHash", contentHash);
    w.field("createdAt", createdAt);
    w.field("updatedAt", updatedAt);
    w.endObject();
}

VideoItem VideoItem::fromJson(const boost::json::value& v) {
    using namespace json;
    const auto& o = asObject(v);
    VideoItem c;
    c.id = required<std::string>(o, "id");
    c.sourcePath = required<std::string>(o, "sourcePath");
    c.sourceImportMode = required<SourceImportMode>(o, "sourceImportMode");
    c.originalSourcePath = optional<std::string>(o, "originalSourcePath");
    c.fileName = required<std::string>(o, "fileName");
    c.parentFolder = required<std::string>(o, "parentFolder");
    c.durationSeconds = required<double>(o, "durationSeconds");
    c.width = optional<int64_t>(o, "width");
    c.height = optional<int64_t>(o, "height");
    c.fps = optional<double>(o, "fps");
    c.codec = optional<std::string>(o, "codec");
    c.audioCodec = optional<std::string>(o, "audioCodec");
    c.fileSizeBytes = optional<int64_t>(o, "fileSizeBytes");
    c.thumbnailPath = optional<std::string>(o, "thumbnailPath");
    c.filmstripPath = optional<std::string>(o, "filmstripPath");
    c.transcriptPath = optional<std::string>(o, "transcriptPath");
    c.manualRotationDegrees = optional<int64_t>(o, "manualRotationDegrees");
    c.hasSpeech = optional<bool>(o, "hasSpeech");
    c.autoTranscribeOnImport = optional<bool>(o, "autoTranscribeOnImport");
    c.colorAdjustment = optional<ColorAdjustment>(o, "colorAdjustment");
    c.detectedLogFormat = optional<DetectedLogFormat>(o, "detectedLogFormat");
    c.detectedLogConfidence = optional<double>(o, "detectedLogConfidence");
    c.logSuggestionDismissed = optional<bool>(o, "logSuggestionDismissed");
    c.hdPath = optional<std::string>(o, "hdPath");
    c.proxyPath = optional<std::string>(o, "proxyPath");
    c.needsProxy = optional<bool>(o, "needsProxy");
    c.bitRateBps = optional<int64_t>(o, "bitRateBps");
    c.pixelFormat = optional<std::string>(o, "pixelFormat");
    c.rating = required<int64_t>(o, "rating");
    c.rejected = required<bool>(o, "rejected");
    c.favorite = required<bool>(o, "favorite");
    c.selectedForExport = required<bool>(o, "selectedForExport");
    c.reviewed = required<bool>(o, "reviewed");
    c.reviewedAt = optional<Date>(o, "reviewedAt");
    c.missing = optional<bool>(o, "missing");
    c.tags = required<std::vector<std::string>>(o, "tags");
    c.notes = optional<std::string>(o, "notes");
    c.subclips = required<std::vector<Subclip>>(o, "subclips");
    c.exportedAt = optional<Date>(o, "exportedAt");
    c.sidecarPath = optional<std::string>(o, "sidecarPath");
    c.sidecarType = optional<SidecarType>(o, "sidecarType");
    if (const auto* m = optionalValue(o, "cameraMetadata")) {
        try {
            c.cameraMetadata = JSONValue::objectFromJson(*m);
        } catch (JsonDecodeError& e) {
            e.prependKey("cameraMetadata");
            throw;
        }
    }
    c.contentHash = optional<std::string>(o, "contentHash");
    c.createdAt = required<Date>(o, "createdAt");
    c.updatedAt = required<Date>(o, "updatedAt");
    return c;
}

}  // namespace dorvik
