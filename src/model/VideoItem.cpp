#include "model/VideoItem.h"

#include "model/FileNameSafety.h"
#include "model/Hasher.h"
#include "model/JsonRead.h"
#include "model/JsonWriter.h"

#include <array>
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

// The stored keys, in the order they are written and read.
constexpr std::array<std::string_view, 45> videoItemKeys{
    "id", "sourcePath", "sourceImportMode", "originalSourcePath", "fileName", "parentFolder", "durationSeconds",
    "width", "height", "fps", "codec", "audioCodec", "fileSizeBytes", "thumbnailPath", "filmstripPath",
    "transcriptPath", "manualRotationDegrees", "hasSpeech", "autoTranscribeOnImport", "colorAdjustment",
    "detectedLogFormat", "detectedLogConfidence", "logSuggestionDismissed", "hdPath", "proxyPath", "needsProxy",
    "bitRateBps", "pixelFormat", "rating", "rejected", "favorite", "selectedForExport", "reviewed", "reviewedAt",
    "missing", "tags", "notes", "subclips", "exportedAt", "sidecarPath", "sidecarType", "cameraMetadata",
    "contentHash", "createdAt", "updatedAt"};

VideoItem VideoItem::fromJson(const boost::json::value& v) {
    using namespace json;
    Fields f(asObject(v), videoItemKeys);
    VideoItem c;
    c.id = f.required<std::string>("id");
    c.sourcePath = f.required<std::string>("sourcePath");
    c.sourceImportMode = f.required<SourceImportMode>("sourceImportMode");
    c.originalSourcePath = f.optional<std::string>("originalSourcePath");
    c.fileName = f.required<std::string>("fileName");
    c.parentFolder = f.required<std::string>("parentFolder");
    c.durationSeconds = f.required<double>("durationSeconds");
    c.width = f.optional<int64_t>("width");
    c.height = f.optional<int64_t>("height");
    c.fps = f.optional<double>("fps");
    c.codec = f.optional<std::string>("codec");
    c.audioCodec = f.optional<std::string>("audioCodec");
    c.fileSizeBytes = f.optional<int64_t>("fileSizeBytes");
    c.thumbnailPath = f.optional<std::string>("thumbnailPath");
    c.filmstripPath = f.optional<std::string>("filmstripPath");
    c.transcriptPath = f.optional<std::string>("transcriptPath");
    c.manualRotationDegrees = f.optional<int64_t>("manualRotationDegrees");
    c.hasSpeech = f.optional<bool>("hasSpeech");
    c.autoTranscribeOnImport = f.optional<bool>("autoTranscribeOnImport");
    c.colorAdjustment = f.optional<ColorAdjustment>("colorAdjustment");
    c.detectedLogFormat = f.optional<DetectedLogFormat>("detectedLogFormat");
    c.detectedLogConfidence = f.optional<double>("detectedLogConfidence");
    c.logSuggestionDismissed = f.optional<bool>("logSuggestionDismissed");
    c.hdPath = f.optional<std::string>("hdPath");
    c.proxyPath = f.optional<std::string>("proxyPath");
    c.needsProxy = f.optional<bool>("needsProxy");
    c.bitRateBps = f.optional<int64_t>("bitRateBps");
    c.pixelFormat = f.optional<std::string>("pixelFormat");
    c.rating = f.required<int64_t>("rating");
    c.rejected = f.required<bool>("rejected");
    c.favorite = f.required<bool>("favorite");
    c.selectedForExport = f.required<bool>("selectedForExport");
    c.reviewed = f.required<bool>("reviewed");
    c.reviewedAt = f.optional<Date>("reviewedAt");
    c.missing = f.optional<bool>("missing");
    c.tags = f.required<std::vector<std::string>>("tags");
    c.notes = f.optional<std::string>("notes");
    c.subclips = f.required<std::vector<Subclip>>("subclips");
    c.exportedAt = f.optional<Date>("exportedAt");
    c.sidecarPath = f.optional<std::string>("sidecarPath");
    c.sidecarType = f.optional<SidecarType>("sidecarType");
    if (const auto* m = f.optionalValue("cameraMetadata")) {
        try {
            c.cameraMetadata = JSONValue::objectFromJson(*m);
        } catch (JsonDecodeError& e) {
            e.prependKey("cameraMetadata");
            throw;
        }
    }
    c.contentHash = f.optional<std::string>("contentHash");
    c.createdAt = f.required<Date>("createdAt");
    c.updatedAt = f.required<Date>("updatedAt");
    return c;
}

}  // namespace dorvik
