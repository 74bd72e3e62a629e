/*
 * Builds edits as values: each function packs its arguments into a closure that later receives the
 * project and the time, so nothing changes until the edit is applied. Edits of a single clip go
 * through onClip, while those over several clips walk the project themselves. Changes to rating,
 * favourite or export selection also call markReviewedIfTouched, and the code that takes a clip
 * out of the export selection also makes it forget its export. The last function is no edit value
 * but changes a project directly.
 */
#include "store/ClipEdits.h"

#include "model/FileNameSafety.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <unordered_set>

namespace dorvik::clip_edits {

namespace {

// An edit of the first clip with the id.
template <class F>
ProjectEdit<> onClip(bool undoable, std::string clipId, F change) {
    // The closure owns the id and the change, since it outlives this call. The time handed to the
    // change is that of applying, not of building.
    return {undoable, false, [clipId = std::move(clipId), change = std::move(change)](Project& p, Date now) {
                p.videos.editById(clipId, [&](VideoItem& c) { change(c, now); });
            }};
}

}  // namespace

ProjectEdit<> setRating(std::string clipId, int64_t rating) {
    return onClip(true, std::move(clipId), [rating](VideoItem& c, Date now) {
        // Out-of-range ratings are pulled to the nearest bound: 7 is stored as 5 and -2 as 0.
        c.rating = std::clamp<int64_t>(rating, 0, 5);
        // Called after the assignment so that it judges the clip with its new rating.
        c.markReviewedIfTouched(now);
    });
}

ProjectEdit<> toggleFavorite(std::string clipId) {
    return onClip(true, std::move(clipId), [](VideoItem& c, Date now) {
        // The flip reads the flag when the edit is applied, so an edit built earlier still acts on
        // the current state.
        c.favorite = !c.favorite;
        c.markReviewedIfTouched(now);
    });
}

ProjectEdit<> toggleSelectedForExport(std::string clipId) {
    return onClip(true, std::move(clipId), [](VideoItem& c, Date now) {
        c.selectedForExport = !c.selectedForExport;
        if (!c.selectedForExport) c.forgetExport();
        c.markReviewedIfTouched(now);
    });
}

ProjectEdit<> toggleReviewed(std::string clipId) {
    return onClip(true, std::move(clipId), [](VideoItem& c, Date now) {
        // The flag and its time change together. markReviewedIfTouched is not called here, because
        // on a touched clip it would set the flag the user just cleared.
        c.reviewed = !c.reviewed;
        if (c.reviewed) {
            c.reviewedAt = now;
        } else {
            c.reviewedAt.reset();
        }
    });
}

ProjectEdit<> toggleRejected(std::string clipId) {
    return onClip(true, std::move(clipId), [](VideoItem& c, Date) {
        c.rejected = !c.rejected;
        if (c.rejected) {
            // Rejecting also withdraws the clip from export. Taking the rejection back does not
            // restore that: a selected clip rejected and then un-rejected ends up unselected.
            c.selectedForExport = false;
            c.forgetExport();
        }
    });
}

ProjectEdit<> toggleSpeechMark(std::string clipId) {
    return onClip(true, std::move(clipId), [](VideoItem& c, Date) {
        // The mark has three states. Unset and false both become true, and true becomes unset, so
        // this toggle does not write false.
        if (c.hasSpeech == true) {
            c.hasSpeech.reset();
        } else {
            c.hasSpeech = true;
        }
    });
}

ProjectEdit<> setColorAdjustment(std::string clipId, std::optional<ColorAdjustment> grade) {
    // An empty grade removes the clip's adjustment.
    return onClip(true, std::move(clipId),
                  [grade = std::move(grade)](VideoItem& c, Date) { c.colorAdjustment = grade; });
}

ProjectEdit<> applyColorAdjustmentToVideos(std::vector<std::string> clipIds, std::optional<ColorAdjustment> grade) {
    if (clipIds.empty()) return {};
    return {true, false,
            [ids = std::unordered_set<std::string>(clipIds.begin(), clipIds.end()), grade = std::move(grade)](
                Project& p, Date) {
                // Walks the clips rather than the ids, because a lookup by id would reach only the
                // first of several clips sharing one. The set keeps the test cheap for long lists.
                for (std::size_t i = 0; i < p.videos.size(); ++i) {
                    if (ids.contains(p.videos[i].id))
                        p.videos.edit(i, [&](VideoItem& c) { c.colorAdjustment = grade; });
                }
            }};
}

ProjectEdit<> dismissLogSuggestion(std::string clipId) {
    return onClip(true, std::move(clipId), [](VideoItem& c, Date) { c.logSuggestionDismissed = true; });
}

ProjectEdit<> setNotes(std::string clipId, std::string text) {
    return onClip(false, std::move(clipId), [text = std::move(text)](VideoItem& c, Date) {
        // Empty text is stored as no notes at all, so there is one form for "none".
        if (text.empty()) {
            c.notes.reset();
        } else {
            c.notes = text;
        }
    });
}

ProjectEdit<> addTag(std::string clipId, const std::string& tag) {
    // Trimming comes before the duplicate check, so " beach " does not join an existing "beach".
    // The comparison is exact, so "Beach" would be a second tag.
    std::string bare = text::trimmed(tag);
    if (bare.empty()) return {};
    return onClip(false, std::move(clipId), [bare = std::move(bare)](VideoItem& c, Date) {
        if (std::find(c.tags.begin(), c.tags.end(), bare) == c.tags.end()) c.tags.push_back(bare);
    });
}

ProjectEdit<> removeTag(std::string clipId, std::string tag) {
    // Removes all copies of the tag. The text is not trimmed as in addTag, so it must match the
    // stored tag exactly.
    return onClip(false, std::move(clipId), [tag = std::move(tag)](VideoItem& c, Date) { std::erase(c.tags, tag); });
}

ProjectEdit<> setManualRotation(std::string clipId, std::optional<int64_t> degrees) {
    return onClip(false, std::move(clipId),
                  [degrees](VideoItem& c, Date) { c.manualRotationDegrees = snapRotationDegrees(degrees); });
}

ProjectEdit<> applyDetectedLogFormat(std::string clipId, DetectedLogFormat format, double confidence) {
    return onClip(false, std::move(clipId), [format, confidence](VideoItem& c, Date) {
        // Must precede the assignment, which would hide the difference. A changed format brings
        // the suggestion back; the same format found again, or a first detection, leaves the
        // dismissal as it is.
        if (c.detectedLogFormat && *c.detectedLogFormat != format) c.logSuggestionDismissed.reset();
        c.detectedLogFormat = format;
        c.detectedLogConfidence = confidence;
    });
}

ProjectEdit<> markLogFormatBackfillCompleted() {
    return {false, false, [](Project& p, Date) { p.logFormatBackfillCompleted = true; }};
}

ProjectEdit<> fillMissingLogFormats(std::vector<LogFormatFinding> findings) {
    if (findings.empty()) return {};
    return {true, false, [findings = std::move(findings)](Project& p, Date) {
                for (const LogFormatFinding& f : findings) {
                    p.videos.editById(f.clipId, [&](VideoItem& c) {
                        // Leaves only this callback, and the loop goes on with the next finding.
                        // If two findings name one clip, the first fills it and the second stops
                        // here.
                        if (c.detectedLogFormat) return;
                        c.detectedLogFormat = f.format;
                        c.detectedLogConfidence = f.confidence;
                    });
                }
            }};
}

ProjectEdit<> recordMediaFacts(MediaFacts facts, DetectedLogFormat format, double confidence) {
    // The id is copied out before the facts are moved into the closure; reading it within the call
    // below could find it already moved from.
    std::string clipId = facts.videoId;
    return onClip(false, std::move(clipId), [facts = std::move(facts), format, confidence](VideoItem& c, Date) {
        c.durationSeconds = facts.durationSeconds;
        c.width = facts.width;
        c.height = facts.height;
        c.fps = facts.fps;
        c.codec = facts.codec;
        c.audioCodec = facts.audioCodec;
        c.bitRateBps = facts.bitRateBps;
        c.thumbnailPath = facts.thumbnailRelativePath;
        // Unlike applyDetectedLogFormat, this leaves a dismissed suggestion dismissed even when
        // the format differs.
        c.detectedLogFormat = format;
        c.detectedLogConfidence = confidence;
    });
}

ProjectEdit<int> markVideosSelected(std::vector<std::string> clipIds) {
    return {false, false, [clipIds = std::move(clipIds)](Project& p, Date now) {
                int changed = 0;
                for (const std::string& id : clipIds) {
                    const auto index = p.videos.indexOf(id);
                    // Unknown and already selected clips are skipped, without a count or a review
                    // mark. For ids a, a, x with a unselected and x unknown, the first a is
                    // changed, the second is found selected, and the result is 1.
                    if (!index || p.videos[*index].selectedForExport) continue;
                    p.videos.edit(*index, [&](VideoItem& c) {
                        c.selectedForExport = true;
                        c.markReviewedIfTouched(now);
                    });
                    ++changed;
                }
                return changed;
            }};
}

ProjectEdit<int> clearVideoSelects(std::vector<std::string> clipIds) {
    return {false, false, [clipIds = std::move(clipIds)](Project& p, Date) {
                int changed = 0;
                for (const std::string& id : clipIds) {
                    const auto index = p.videos.indexOf(id);
                    // The mirror of the check above: only clips still selected are changed and
                    // counted, so a repeated id finds its clip already cleared.
                    if (!index || !p.videos[*index].selectedForExport) continue;
                    p.videos.edit(*index, [](VideoItem& c) {
                        c.selectedForExport = false;
                        c.forgetExport();
                    });
                    ++changed;
                }
                return changed;
            }};
}

bool migrateLegacyReviewedFlags(Project& p, Date now) {
    // The callback's result tells editEach whether the clip changed, so clips left alone do not
    // count.
    return p.videos.editEach([now](VideoItem& c) { return c.markReviewedIfTouched(now); }) > 0;
}

}  // namespace dorvik::clip_edits
