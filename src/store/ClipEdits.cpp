#include "store/ClipEdits.h"

#include "model/FileNameSafety.h"

#include <algorithm>
#include <unordered_set>

namespace dorvik::clip_edits {

void setRating(Project& p, const std::string& clipId, int64_t rating, Date now) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        c.rating = std::clamp<int64_t>(rating, 0, 5);
        c.markReviewedIfTouched(now);
    });
}

void toggleFavorite(Project& p, const std::string& clipId, Date now) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        c.favorite = !c.favorite;
        c.markReviewedIfTouched(now);
    });
}

void toggleSelectedForExport(Project& p, const std::string& clipId, Date now) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        c.selectedForExport = !c.selectedForExport;
        if (!c.selectedForExport) c.exportedAt.reset();
        c.markReviewedIfTouched(now);
    });
}

void toggleReviewed(Project& p, const std::string& clipId, Date now) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        c.reviewed = !c.reviewed;
        if (c.reviewed) {
            c.reviewedAt = now;
        } else {
            c.reviewedAt.reset();
        }
    });
}

void toggleRejected(Project& p, const std::string& clipId) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        c.rejected = !c.rejected;
        if (c.rejected) {
            c.selectedForExport = false;
            c.exportedAt.reset();
        }
    });
}

void toggleSpeechMark(Project& p, const std::string& clipId) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        if (c.hasSpeech == true) {
            c.hasSpeech.reset();
        } else {
            c.hasSpeech = true;
        }
    });
}

void setNotes(Project& p, const std::string& clipId, const std::string& text) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        if (text.empty()) {
            c.notes.reset();
        } else {
            c.notes = text;
        }
    });
}

void addTag(Project& p, const std::string& clipId, const std::string& tag) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        if (std::find(c.tags.begin(), c.tags.end(), tag) == c.tags.end()) c.tags.push_back(tag);
    });
}

void removeTag(Project& p, const std::string& clipId, const std::string& tag) {
    p.videos.editById(clipId, [&](VideoItem& c) { std::erase(c.tags, tag); });
}

void setManualRotation(Project& p, const std::string& clipId, std::optional<int64_t> degrees) {
    p.videos.editById(clipId, [&](VideoItem& c) { c.manualRotationDegrees = snapRotationDegrees(degrees); });
}

void setColorAdjustment(Project& p, const std::string& clipId, const std::optional<ColorAdjustment>& grade) {
    p.videos.editById(clipId, [&](VideoItem& c) { c.colorAdjustment = grade; });
}

void applyColorAdjustment(Project& p, const std::vector<std::string>& clipIds, const std::optional<ColorAdjustment>& grade) {
    const std::unordered_set<std::string> ids(clipIds.begin(), clipIds.end());
    for (std::size_t i = 0; i < p.videos.size(); ++i) {
        if (ids.contains(p.videos[i].id)) p.videos.edit(i, [&](VideoItem& c) { c.colorAdjustment = grade; });
    }
}

void dismissLogSuggestion(Project& p, const std::string& clipId) {
    p.videos.editById(clipId, [&](VideoItem& c) { c.logSuggestionDismissed = true; });
}

void applyDetectedLogFormat(Project& p, const std::string& clipId, DetectedLogFormat format, double confidence) {
    p.videos.editById(clipId, [&](VideoItem& c) {
        if (c.detectedLogFormat && *c.detectedLogFormat != format) c.logSuggestionDismissed.reset();
        c.detectedLogFormat = format;
        c.detectedLogConfidence = confidence;
    });
}

int markVideosSelected(Project& p, const std::vector<std::string>& clipIds, Date now) {
    int changed = 0;
    for (const std::string& id : clipIds) {
        const auto index = p.videos.indexOf(id);
        if (!index || p.videos[*index].selectedForExport) continue;
        p.videos.edit(*index, [&](VideoItem& c) {
            c.selectedForExport = true;
            c.markReviewedIfTouched(now);
        });
        ++changed;
    }
    return changed;
}

int clearVideoSelects(Project& p, const std::vector<std::string>& clipIds) {
    int changed = 0;
    for (const std::string& id : clipIds) {
        const auto index = p.videos.indexOf(id);
        if (!index || !p.videos[*index].selectedForExport) continue;
        p.videos.edit(*index, [](VideoItem& c) {
            c.selectedForExport = false;
            c.exportedAt.reset();
        });
        ++changed;
    }
    return changed;
}

bool migrateLegacyReviewedFlags(Project& p, Date now) {
    return p.videos.editEach([now](VideoItem& c) { return c.markReviewedIfTouched(now); }) > 0;
}

}  // namespace dorvik::clip_edits
