/*
 * Builds the edits of a clip's subclips as values: each function captures its arguments, and
 * nothing in the project changes until the store applies the edit with the project and the current
 * time. Edits of one subclip go through a shared lookup that does nothing when the clip or subclip
 * is gone by then. Ratings, toggles and deletions are undoable; adding, trimming, renaming and the
 * bulk select and clear edits are not.
 */
#include "store/SubclipEdits.h"

#include "platform/base/Text.h"
#include "platform/base/Uuid.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace dorvik::subclip_edits {

namespace {

// Runs `change` on the subclip (and its clip) named by the pair; nothing when either is missing.
template <class F>
void withSubclip(Project& p, std::string_view clipId, std::string_view subclipId, F&& change) {
    // Both lookups come before the edit, so a missing clip or subclip never starts one. The
    // subclip is carried over as an index, because the change works on the VideoItem that `edit`
    // hands it, not on the reference searched here.
    const auto clipIndex = p.videos.indexOf(clipId);
    if (!clipIndex) return;
    const auto& subclips = p.videos[*clipIndex].subclips;
    const auto it = std::find_if(subclips.begin(), subclips.end(), [&](const Subclip& s) { return s.id == subclipId; });
    if (it == subclips.end()) return;
    const auto subIndex = std::size_t(it - subclips.begin());
    p.videos.edit(*clipIndex, [&](VideoItem& c) { change(c, c.subclips[subIndex]); });
}

// An edit of the one subclip named by the pair.
template <class F>
ProjectEdit<> onSubclip(bool undoable, std::string clipId, std::string subclipId, F change) {
    // The closure owns its ids and the change, as it may run after the caller's strings are gone.
    return {undoable, false,
            [clipId = std::move(clipId), subclipId = std::move(subclipId), change = std::move(change)](Project& p,
                                                                                                       Date now) {
                withSubclip(p, clipId, subclipId, [&](VideoItem& c, Subclip& s) { change(c, s, now); });
            }};
}

}  // namespace

// One above the highest index in use, not the count: indexes 1, 2 and 5 give 6. Once 5 is deleted
// the next is 3, so a number can come back.
int64_t nextCreationIndex(const VideoItem& clip) {
    if (clip.subclips.empty()) return 1;
    // Starting from the lowest value lets negative indexes count too: a lone -3 gives -2.
    int64_t highest = std::numeric_limits<int64_t>::min();
    for (const Subclip& s : clip.subclips) highest = std::max(highest, s.creationIndex);
    // At the top of the range the highest index is repeated, since adding one would overflow.
    if (highest == std::numeric_limits<int64_t>::max()) return highest;
    return highest + 1;
}

// The result is the subclip as added, or none when the clip does not exist.
ProjectEdit<std::optional<Subclip>> addSubclip(std::string clipId, double inSeconds, double outSeconds) {
    return {false, false, [clipId = std::move(clipId), inSeconds, outSeconds](Project& p, Date now) {
                std::optional<Subclip> added;
                p.videos.editById(clipId, [&](VideoItem& c) {
                    Subclip s;
                    s.id = newUuidString();
                    s.sourceVideoId = clipId;
                    s.inSeconds = inSeconds;
                    s.outSeconds = outSeconds;
                    s.selectedForExport = true;
                    s.rating = 0;
                    s.favorite = false;
                    s.createdAt = now;
                    // Taken before the push, so the new subclip's own default index plays no part.
                    s.creationIndex = nextCreationIndex(c);
                    c.subclips.push_back(s);
                    // Runs after the push, so the clip is judged with its new subclip in place.
                    c.markReviewedIfTouched(now);
                    // The list already holds its own copy, so the local one can be moved out.
                    added = std::move(s);
                });
                return added;
            }};
}

ProjectEdit<> setSubclipRange(std::string clipId, std::string subclipId, double inSeconds, double outSeconds) {
    return onSubclip(false, std::move(clipId), std::move(subclipId),
                     [inSeconds, outSeconds](VideoItem& c, Subclip& s, Date now) {
                         s.inSeconds = inSeconds;
                         s.outSeconds = outSeconds;
                         c.markReviewedIfTouched(now);
                     });
}

ProjectEdit<> renameSubclip(std::string clipId, std::string subclipId, std::optional<std::string> label) {
    // Trimmed once, when the edit is built. "  Take 2 " becomes "Take 2", while a missing or blank
    // label clears the stored one.
    std::string bare = label ? text::trimmed(*label) : std::string();
    return onSubclip(false, std::move(clipId), std::move(subclipId),
                     [bare = std::move(bare)](VideoItem&, Subclip& s, Date) {
                         if (bare.empty()) {
                             s.label.reset();
                         } else {
                             s.label = bare;
                         }
                     });
}

// The result counts real changes only. With refs a, b, a and b already selected it is 1: the
// second a finds its flag set, and missing subclips add nothing.
ProjectEdit<int> markSubclipsSelected(std::vector<SubclipRef> refs) {
    return {false, false, [refs = std::move(refs)](Project& p, Date now) {
                int changed = 0;
                for (const auto& [clipId, subclipId] : refs) {
                    withSubclip(p, clipId, subclipId, [&](VideoItem& c, Subclip& s) {
                        if (s.selectedForExport) return;
                        s.selectedForExport = true;
                        c.markReviewedIfTouched(now);
                        ++changed;
                    });
                }
                return changed;
            }};
}

// Counts like markSubclipsSelected, but also forgets the export of each subclip it clears and
// leaves the clip's reviewed state alone.
ProjectEdit<int> clearSubclipSelects(std::vector<SubclipRef> refs) {
    return {false, false, [refs = std::move(refs)](Project& p, Date) {
                int changed = 0;
                for (const auto& [clipId, subclipId] : refs) {
                    withSubclip(p, clipId, subclipId, [&](VideoItem&, Subclip& s) {
                        if (!s.selectedForExport) return;
                        s.selectedForExport = false;
                        s.forgetExport();
                        ++changed;
                    });
                }
                return changed;
            }};
}

ProjectEdit<> setSubclipRating(std::string clipId, std::string subclipId, int64_t rating) {
    return onSubclip(true, std::move(clipId), std::move(subclipId), [rating](VideoItem& c, Subclip& s, Date now) {
        // Out-of-range ratings are pulled to the nearest end: 7 is stored as 5 and -1 as 0.
        s.rating = std::clamp<int64_t>(rating, 0, 5);
        c.markReviewedIfTouched(now);
    });
}

ProjectEdit<> toggleSubclipFavorite(std::string clipId, std::string subclipId) {
    return onSubclip(true, std::move(clipId), std::move(subclipId), [](VideoItem& c, Subclip& s, Date now) {
        s.favorite = !s.favorite;
        c.markReviewedIfTouched(now);
    });
}

ProjectEdit<> toggleSubclipSelected(std::string clipId, std::string subclipId) {
    return onSubclip(true, std::move(clipId), std::move(subclipId), [](VideoItem& c, Subclip& s, Date now) {
        s.selectedForExport = !s.selectedForExport;
        // Tests the flag after the flip, so the export is forgotten only on deselecting. Toggling
        // back restores the flag but not the export; undo is the way to get both.
        if (!s.selectedForExport) s.forgetExport();
        c.markReviewedIfTouched(now);
    });
}

ProjectEdit<> deleteSubclip(std::string clipId, std::string subclipId) {
    return deleteSubclips({{std::move(clipId), std::move(subclipId)}});
}

ProjectEdit<> deleteSubclips(const std::vector<SubclipRef>& refs) {
    // An empty list gets a default edit instead of an undoable removal with nothing in it.
    if (refs.empty()) return {};
    // Grouping by clip means one edit per clip however many of its subclips go, and the sets
    // absorb duplicates: (A,1), (B,2), (A,3), (A,1) become A with 1 and 3, and B with 2.
    std::map<std::string, std::set<std::string>> byClip;
    for (const auto& [clipId, subclipId] : refs) byClip[clipId].insert(subclipId);
    return {true, true, [byClip = std::move(byClip)](Project& p, Date) {
                // Not a structured binding: clang before 16 cannot capture one in a lambda.
                for (const auto& entry : byClip) {
                    const std::set<std::string>& ids = entry.second;
                    p.videos.editById(entry.first, [&](VideoItem& c) {
                        // Ids the clip no longer has simply match nothing.
                        std::erase_if(c.subclips, [&](const Subclip& s) { return ids.contains(s.id); });
                    });
                }
            }};
}

}  // namespace dorvik::subclip_edits
