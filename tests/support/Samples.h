/*
 * Builds project records in memory with fixed values, so that two calls with the same arguments
 * give equal records. Larger records are assembled from smaller ones: a project takes its clips,
 * batch and derivative from their own functions, and a clip takes its subclips, with the clip's id
 * passed down to form their ids and back references. Nothing here touches the disk; the paths are
 * only text.
 */
#pragma once
// Sample records for the tests. The `sample…` records are fully populated, for round trips and equality;
// the `small…` ones are minimal projects of clips "c0", "c1", … with subclips "<clip>-s0", …, for the
// project-file and limit tests. Every date is an offset from one instant (2025-03-14 09:26:53.589 UTC).
#include "model/Project.h"
#include "model/Transcript.h"

#include <chrono>

namespace dorvik::test {

inline Date sampleDate(int offsetSeconds = 0) {
    using namespace std::chrono;
    // The seconds are added as a duration, so offsets past the minute carry over: sampleDate(60)
    // is 09:27:53.589. The milliseconds are not zero, so a conversion that drops them changes the
    // date.
    return Date{sys_days{year{2025} / 3 / 14} + hours{9} + minutes{26} + seconds{53 + offsetSeconds} +
                milliseconds{589}};
}

// A date given as milliseconds since the epoch, as a file stores it.
inline Date dateFromMillis(int64_t millis) { return Date(std::chrono::milliseconds(millis)); }

// Subclips last 3 s and start 1.25 s apart, so neighbours overlap: number 1 runs from 1.25 to
// 4.25, number 2 from 2.5 to 5.5. Up to number 7, which ends at 11.75, they fit in sampleClip's
// 12.5 s. Even numbers are favourites, odd ones are not.
inline Subclip sampleSubclip(const std::string& clipId, int n) {
    Subclip s;
    s.id = clipId + "-S" + std::to_string(n);
    s.sourceVideoId = clipId;
    s.label = "Take " + std::to_string(n);
    s.inSeconds = 1.25 * n;
    s.outSeconds = 1.25 * n + 3;
    s.selectedForExport = true;
    s.rating = 3;
    s.favorite = n % 2 == 0;
    s.notes = "good";
    s.createdAt = sampleDate(n);
    s.creationIndex = n;
    s.exportedAt = sampleDate(100 + n);
    s.exportedStateHash = std::string(64, 'a');
    return s;
}

// A clip with every field present.
inline VideoItem sampleClip(const std::string& id) {
    VideoItem c;
    c.id = id;
    c.sourcePath = "/footage/A001/" + id + ".mov";
    c.sourceImportMode = SourceImportMode::copied;
    c.originalSourcePath = "/Volumes/CARD/" + id + ".MOV";
    c.fileName = id + ".mov";
    c.parentFolder = "/footage/A001";
    c.durationSeconds = 12.5;
    c.width = 3840;
    c.height = 2160;
    c.fps = 23.976;
    c.codec = "avc1";
    c.audioCodec = "mp4a";
    c.fileSizeBytes = 123456789;
    c.thumbnailPath = "thumbnails/" + id + ".jpg";
    c.filmstripPath = "filmstrips/" + id;
    c.transcriptPath = "transcripts/" + id + ".json";
    c.manualRotationDegrees = 90;
    c.hasSpeech = true;
    c.autoTranscribeOnImport = false;
    ColorAdjustment grade;
    grade.enabled = true;
    grade.inputTransform = ColorInputTransform::sonySLog3SGamut3CineToRec709;
    grade.lutId = "LUT-1";
    grade.lutIntensity = 0.8;
    grade.exposure = 0.5;
    // Negative, unlike the exposure, so that a lost sign shows.
    grade.shadows = -0.1;
    c.colorAdjustment = grade;
    c.detectedLogFormat = DetectedLogFormat::sonySLog3;
    c.detectedLogConfidence = 0.9;
    c.logSuggestionDismissed = true;
    c.hdPath = "/out/HD/" + id + ".mp4";
    c.proxyPath = "/proxy/" + id + ".mov";
    c.needsProxy = false;
    c.bitRateBps = 100'000'000;
    c.pixelFormat = "yuv420p10le";
    c.rating = 4;
    c.rejected = false;
    c.favorite = true;
    c.selectedForExport = true;
    c.reviewed = true;
    c.reviewedAt = sampleDate(5);
    c.missing = false;
    c.tags = {"interview", "b-roll"};
    c.notes = "Nice light";
    // Numbers 1 and 2 give one subclip that is not a favourite and one that is.
    c.subclips = {sampleSubclip(id, 1), sampleSubclip(id, 2)};
    c.exportedAt = sampleDate(7);
    // Subclips repeat 'a' here, the clip 'b' and its content hash 'f', so a mix-up between these
    // fields makes records unequal.
    c.exportedStateHash = std::string(64, 'b');
    c.sidecarPath = "/footage/A001/" + id + ".XML";
    c.sidecarType = SidecarType::xml;
    // Covers the kinds of JSON value side by side: text, whole number, fraction, null, and a list
    // that mixes a flag with text.
    c.cameraMetadata = JSONObject{
        {"model", "FX6"}, {"iso", 800}, {"gain", 1.5}, {"lens", nullptr}, {"list", JSONValue::Array{true, "x"}}};
    c.contentHash = std::string(64, 'f');
    // The clip's own four dates use the offsets 1, 2, 5 and 7, so swapping two of them is noticed.
    c.createdAt = sampleDate(1);
    c.updatedAt = sampleDate(2);
    return c;
}

// The three counts differ from one another for the same reason as the dates: a value read into the
// wrong field cannot pass as equal.
inline ExportBatch sampleBatch() {
    ExportBatch b;
    b.id = "B-1";
    b.outputFolder = "/exports/day1";
    b.mode = ExportBatch::Mode::accurateTranscode;
    b.subclipHandleSeconds = 0.5;
    b.namingOptions.baseName = "Promo";
    b.namingOptions.numberingMode = ExportNamingOptions::NumberingMode::sequential;
    b.createdAt = sampleDate(10);
    b.completedAt = sampleDate(20);
    b.succeededCount = 4;
    b.failedCount = 1;
    b.cancelledCount = 2;
    b.cancelled = true;
    b.outputMode = OutputMode::primaryAndHd;
    return b;
}

// The values are given by position, so their order must follow the order Derivative expects. "C1"
// is the id of the first clip in sampleProject; with no clips there, the derivative names a clip
// the project does not hold.
inline Derivative sampleDerivative() {
    return Derivative{"D-1",
                      "C1",
                      DerivativeKind::reframe,
                      "/out/C1_9x16.mp4",
                      JSONObject{{"aspect", "vertical9x16"}, {"scale", 1.2}, {"keyframes", JSONValue::Array{}}},
                      sampleDate(30)};
}

inline Project sampleProject(int clips = 2) {
    Project p;
    p.id = "P-1";
    p.name = "Shoot";
    p.filePath = "/projects/Shoot.qvdorvik";
    p.rootFolders = {"/footage"};
    // Ids count from 1 here, "C1", "C2", while smallProject counts from 0. Apart from the id and
    // the texts built from it, the clips are identical.
    for (int i = 0; i < clips; ++i) p.videos.push_back(sampleClip("C" + std::to_string(i + 1)));
    p.exportBatches = {sampleBatch()};
    p.derivatives = {sampleDerivative()};
    p.logFormatBackfillCompleted = true;
    p.projectName = "Shoot";
    p.shootDate = "2025-03-14";
    p.clientOrSeries = "Client";
    p.location = "Oslo";
    p.notes = "Day one";
    p.createdAt = sampleDate(0);
    p.updatedAt = sampleDate(60);
    return p;
}

inline VideoItem smallClip(const std::string& id, std::size_t subclips = 0) {
    VideoItem c;
    c.id = id;
    c.fileName = id + ".mov";
    c.sourcePath = "/footage/" + c.fileName;
    c.parentFolder = "/footage";
    c.createdAt = c.updatedAt = sampleDate();
    for (std::size_t i = 0; i < subclips; ++i) {
        Subclip s;
        s.id = id + "-s" + std::to_string(i);
        s.sourceVideoId = id;
        s.inSeconds = double(i);
        s.outSeconds = double(i) + 0.5;
        s.createdAt = sampleDate();
        s.creationIndex = int64_t(i) + 1;
        c.subclips.push_back(s);
    }
    return c;
}

inline Project smallProject(std::size_t clips = 1, std::size_t subclipsEach = 0) {
    Project p;
    p.id = "5F2C4E8A-0D1B-4C3A-9E7F-112233445566";
    p.name = "Shoot";
    p.filePath = "/projects/shoot.qvdorvik";
    p.createdAt = p.updatedAt = sampleDate();
    // Reserving first keeps the clips already built from being moved again and again when a test
    // asks for a great many.
    p.videos.reserve(clips);
    // Three clips with two subclips each give "c0" to "c2" and six subclips, "c0-s0" to "c2-s1".
    for (std::size_t i = 0; i < clips; ++i) p.videos.push_back(smallClip("c" + std::to_string(i), subclipsEach));
    return p;
}

}  // namespace dorvik::test
