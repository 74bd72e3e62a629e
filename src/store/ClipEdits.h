#pragma once
// The clip edits as values for ProjectStore::apply. Each change finds the first clip with the id and alters only
// that clip (an unknown id alters nothing, yet still counts as an edit: the project is stamped and saved).
#include "model/DetectedLogFormat.h"
#include "model/MediaFacts.h"
#include "model/Project.h"
#include "store/ProjectEdit.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::clip_edits {

using Date = std::chrono::system_clock::time_point;

// Undoable.
ProjectEdit<> setRating(std::string clipId, int64_t rating);
ProjectEdit<> toggleFavorite(std::string clipId);
ProjectEdit<> toggleSelectedForExport(std::string clipId);
ProjectEdit<> toggleReviewed(std::string clipId);
ProjectEdit<> toggleRejected(std::string clipId);
ProjectEdit<> toggleSpeechMark(std::string clipId);
ProjectEdit<> setColorAdjustment(std::string clipId, std::optional<ColorAdjustment> grade);
// Every clip whose id is listed (not only the first of each id), under one snapshot; an empty list does nothing.
ProjectEdit<> applyColorAdjustmentToVideos(std::vector<std::string> clipIds, std::optional<ColorAdjustment> grade);
ProjectEdit<> dismissLogSuggestion(std::string clipId);

// Not undoable.
ProjectEdit<> setNotes(std::string clipId, std::string text);
// The tag is trimmed; a tag of blanks does nothing at all.
ProjectEdit<> addTag(std::string clipId, const std::string& tag);
ProjectEdit<> removeTag(std::string clipId, std::string tag);
ProjectEdit<> setManualRotation(std::string clipId, std::optional<int64_t> degrees);
ProjectEdit<> applyDetectedLogFormat(std::string clipId, DetectedLogFormat format, double confidence);
ProjectEdit<> markLogFormatBackfillCompleted();
// One undoable step of the log-format back-fill: each finding goes to the first clip with its id, unless that
// clip got a format in the meantime (a re-detection keeps its result).
struct LogFormatFinding {
    std::string clipId;
    DetectedLogFormat format;
    double confidence = 0;
};
ProjectEdit<> fillMissingLogFormats(std::vector<LogFormatFinding> findings);
// The probed media facts, thumbnail and log-format guess of the clip named by the facts' videoId; facts the
// probe did not find clear their fields. Not undoable: it completes the edit that brought the clip in.
ProjectEdit<> recordMediaFacts(MediaFacts facts, DetectedLogFormat format, double confidence);
// Report the number of clips changed; an id listed twice counts once.
ProjectEdit<int> markVideosSelected(std::vector<std::string> clipIds);
ProjectEdit<int> clearVideoSelects(std::vector<std::string> clipIds);

// Marks touched but unreviewed clips reviewed (files from before the flag existed). True when any changed.
// Not an edit: opening applies it to the project it read, without a stamp.
bool migrateLegacyReviewedFlags(Project& p, Date now);

}  // namespace dorvik::clip_edits
