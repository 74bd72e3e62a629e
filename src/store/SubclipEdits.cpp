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
    const auto clipIndex = p.videos.indexOf(clipId);
    if (!clipIndex) return;
    const auto& subclips = p.videos[*clipIndex].subclips;
    const auto it = std::find_if(subclips.begin(), subclips.end(), [&](const Subclip& s) { return s.id == subclipId; });
    if (it == subclips.end()) return;
    const auto subIndex = std::size_t(it - subclips.begin());
    p.videos.edit(*clipIndex, [&](VideoItem& c) { change(c, c.subclips[subIndex]); });
}

}  // namespace

int64_t nextCreationIndex(const VideoItem& clip) {
    if (clip.subclips.empty()) return 1;
    int64_t highest = std::numeric_limits<int64_t>::min();
    for (const Subclip& s : clip.subclips) highest = std::max(highest, s.creationIndex);
    if (highest == std::numeric_limits<int64_t>::max()) return highest;
    return highest + 1;
}

std::optional<Subclip> addSubclip(Project& p, const std::string& clipId, double inSeconds, double outSeconds, Date now) {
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
        s.creationIndex = nextCreationIndex(c);
        c.subclips.push_back(s);
        c.markReviewedIfTouched(now);
        added = std::move(s);
    });
    return added;
}

void setRange(Project& p, const std::string& clipId, const std::string& subclipId, double inSeconds, double outSeconds,
              Date now) {
    withSubclip(p, clipId, subclipId, [&](VideoItem& c, Subclip& s) {
        s.inSeconds = inSeconds;
        s.outSeconds = outSeconds;
        c.markReviewedIfTouched(now);
    });
}

void rename(Project& p, const std::string& clipId, const std::string& subclipId, const std::optional<std::string>& label) {
    withSubclip(p, clipId, subclipId, [&](VideoItem&, Subclip& s) {
        std::string bare = label ? text::trimmed(*label) : std::string();
        if (bare.empty()) {
            s.label.reset();
        } else {
            s.label = std::move(bare);
        }
    });
}

void setRating(Project& p, const std::string& clipId, const std::string& subclipId, int64_t rating, Date now) {
    withSubclip(p, clipId, subclipId, [&](VideoItem& c, Subclip& s) {
        s.rating = std::clamp<int64_t>(rating, 0, 5);
        c.markReviewedIfTouched(now);
    });
}

void toggleFavorite(Project& p, const std::string& clipId, const std::string& subclipId, Date now) {
    withSubclip(p, clipId, subclipId, [&](VideoItem& c, Subclip& s) {
        s.favorite = !s.favorite;
        c.markReviewedIfTouched(now);
    });
}

void toggleSelected(Project& p, const std::string& clipId, const std::string& subclipId, Date now) {
    withSubclip(p, clipId, subclipId, [&](VideoItem& c, Subclip& s) {
        s.selectedForExport = !s.selectedForExport;
        if (!s.selectedForExport) s.exportedAt.reset();
        c.markReviewedIfTouched(now);
    });
}

int markSelected(Project& p, const std::vector<SubclipRef>& refs, Date now) {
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
}

int clearSelects(Project& p, const std::vector<SubclipRef>& refs) {
    int changed = 0;
    for (const auto& [clipId, subclipId] : refs) {
        withSubclip(p, clipId, subclipId, [&](VideoItem&, Subclip& s) {
            if (!s.selectedForExport) return;
            s.selectedForExport = false;
            s.exportedAt.reset();
            ++changed;
        });
    }
    return changed;
}

void remove(Project& p, const std::string& clipId, const std::string& subclipId) {
    remove(p, std::vector<SubclipRef>{{clipId, subclipId}});
}

void remove(Project& p, const std::vector<SubclipRef>& refs) {
    std::map<std::string, std::set<std::string>> byClip;
    for (const auto& [clipId, subclipId] : refs) byClip[clipId].insert(subclipId);
    for (const auto& [clipId, ids] : byClip) {
        p.videos.editById(clipId, [&](VideoItem& c) {
            std::erase_if(c.subclips, [&](const Subclip& s) { return ids.contains(s.id); });
        });
    }
}

}  // namespace dorvik::subclip_edits
