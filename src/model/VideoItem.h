#pragma once
// One clip: a media file of the project with what the system learned about it and what the user decided.
// Coded as a JSON object with its 46 keys in declaration order; the 31 optional fields are left out when
// absent. Limits and repairs of read values happen after decoding, not here.
#include "model/ColorAdjustment.h"
#include "model/DescribedRecord.h"
#include "model/DetectedLogFormat.h"
#include "model/Iso8601Date.h"
#include "model/JSONValue.h"
#include "model/SidecarType.h"
#include "model/SourceImportMode.h"
#include "model/Subclip.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct VideoItem {
    // Identity and source.
    std::string id;          // also names the clip's files in the cache folder
    std::string sourcePath;  // absolute path of the media the clip plays (the copy, for a copied clip)
    SourceImportMode sourceImportMode = SourceImportMode::inPlace;
    std::optional<std::string> originalSourcePath;  // the file that was copied, for a copied clip
    std::string fileName;                           // last component of sourcePath
    std::string parentFolder;                       // folder of sourcePath
    // Media facts.
    double durationSeconds = 0;  // 0 until the media facts have been read
    std::optional<int64_t> width;
    std::optional<int64_t> height;
    std::optional<double> fps;
    std::optional<std::string> codec;       // four-character code
    std::optional<std::string> audioCodec;  // four-character code
    std::optional<int64_t> fileSizeBytes;
    // Derived files, relative to the cache folder ("thumbnails/<id>.jpg", "transcripts/<id>.json").
    std::optional<std::string> thumbnailPath;
    std::optional<std::string> filmstripPath;
    std::optional<std::string> transcriptPath;
    std::optional<int64_t> manualRotationDegrees;  // absent: the file's own orientation; 0 is an override
    // Speech.
    std::optional<bool> hasSpeech;  // the system writes true or leaves it absent; false reads and is kept
    std::optional<bool> autoTranscribeOnImport;
    // Colour.
    std::optional<ColorAdjustment> colorAdjustment;      // absent: never graded
    std::optional<DetectedLogFormat> detectedLogFormat;  // absent: no detection has run
    std::optional<double> detectedLogConfidence;         // 0...1
    std::optional<bool> logSuggestionDismissed;
    std::optional<std::string> hdPath;
    std::optional<std::string> proxyPath;
    std::optional<bool> needsProxy;
    std::optional<int64_t> bitRateBps;
    std::optional<std::string> pixelFormat;
    // Review state.
    int64_t rating = 0;  // 0 unrated, 1...5 stars
    bool rejected = false;
    bool favorite = false;
    bool selectedForExport = false;
    bool reviewed = false;
    std::optional<Date> reviewedAt;
    std::optional<bool> missing;
    std::vector<std::string> tags;  // in the order they were added
    std::optional<std::string> notes;
    std::vector<Subclip> subclips;
    std::optional<Date> exportedAt;
    // What that export wrote of the whole clip (exported_state): a change of grade or rotation since makes it new
    // again. Absent in files written before it was recorded; the clip then counts as exported as it is.
    std::optional<std::string> exportedStateHash;
    // Camera sidecar.
    std::optional<std::string> sidecarPath;
    std::optional<SidecarType> sidecarType;
    std::optional<JSONObject> cameraMetadata;
    std::optional<std::string> contentHash;  // quick fingerprint, 64 lower-case hex characters
    Date createdAt{};
    Date updatedAt{};

    // The thumbnail image to show, given the cache folder in use: the rotated variant when a non-zero
    // rotation is set and its file exists, else the colour variant when the grade is enabled and its file
    // exists, else the stored thumbnail path when it stays inside the cache folder (not tested for
    // existence). Nothing for an unsafe id or when none applies. Reads the file system on every call.
    std::optional<std::filesystem::path> resolvedThumbnailPath(const std::filesystem::path& cacheFolder) const;

    // When the clip is not yet reviewed but has a rating, is a favourite, a select or a reject, or has
    // subclips: marks it reviewed at `now`. Never clears `reviewed`. Returns whether it changed the clip.
    bool markReviewedIfTouched(Date now);

    // Leaving the selects or being rejected forgets the whole clip's export: both fields go (its subclips keep
    // theirs).
    void forgetExport() {
        exportedAt.reset();
        exportedStateHash.reset();
    }

    // Numeric equality for the numbers; camera metadata compares as a map (member order does not matter).
    friend bool operator==(const VideoItem&, const VideoItem&) = default;
};

BOOST_DESCRIBE_STRUCT(VideoItem, (),
                      (id, sourcePath, sourceImportMode, originalSourcePath, fileName, parentFolder, durationSeconds,
                       width, height, fps, codec, audioCodec, fileSizeBytes, thumbnailPath, filmstripPath,
                       transcriptPath, manualRotationDegrees, hasSpeech, autoTranscribeOnImport, colorAdjustment,
                       detectedLogFormat, detectedLogConfidence, logSuggestionDismissed, hdPath, proxyPath, needsProxy,
                       bitRateBps, pixelFormat, rating, rejected, favorite, selectedForExport, reviewed, reviewedAt,
                       missing, tags, notes, subclips, exportedAt, exportedStateHash, sidecarPath, sidecarType,
                       cameraMetadata, contentHash, createdAt, updatedAt))

}  // namespace dorvik
