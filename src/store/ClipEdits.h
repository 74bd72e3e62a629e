#pragma once
// The clip edits of the store as pure changes of a project copy: each finds the first clip with the id
// and alters only that clip (an unknown id alters nothing). The store wraps them in its edit protocol
// (snapshot, updatedAt, assignment, dirty flag, save).
#include "model/DetectedLogFormat.h"
#include "model/Project.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace dorvik::clip_edits {

using Date = std::chrono::system_clock::time_point;

void setRating(Project& p, const std::string& clipId, int64_t rating, Date now);
void toggleFavorite(Project& p, const std::string& clipId, Date now);
void toggleSelectedForExport(Project& p, const std::string& clipId, Date now);
void toggleReviewed(Project& p, const std::string& clipId, Date now);
void toggleRejected(Project& p, const std::string& clipId);
void toggleSpeechMark(Project& p, const std::string& clipId);
void setNotes(Project& p, const std::string& clipId, const std::string& text);
// `tag` is already trimmed and not empty.
void addTag(Project& p, const std::string& clipId, const std::string& tag);
void removeTag(Project& p, const std::string& clipId, const std::string& tag);
void setManualRotation(Project& p, const std::string& clipId, std::optional<int64_t> degrees);
void setColorAdjustment(Project& p, const std::string& clipId, const std::optional<ColorAdjustment>& grade);
// Every clip whose id is listed (not only the first of each id).
void applyColorAdjustment(Project& p, const std::vector<std::string>& clipIds, const std::optional<ColorAdjustment>& grade);
void dismissLogSuggestion(Project& p, const std::string& clipId);
void applyDetectedLogFormat(Project& p, const std::string& clipId, DetectedLogFormat format, double confidence);
// The number of clips changed; an id listed twice counts once.
int markVideosSelected(Project& p, const std::vector<std::string>& clipIds, Date now);
int clearVideoSelects(Project& p, const std::vector<std::string>& clipIds);
// Marks touched but unreviewed clips reviewed (files from before the flag existed). True when any changed.
bool migrateLegacyReviewedFlags(Project& p, Date now);

}  // namespace dorvik::clip_edits
