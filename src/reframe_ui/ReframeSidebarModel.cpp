/*
 * Decides which clips the sidebar lists and how each row is named, compared and highlighted, in
 * functions that keep no state. Clips pass through the filter first and are then flattened into
 * rows, each clip followed by its subclips in creation order. A row shares ownership of its clip
 * and points at a subclip inside it, so old rows stay readable for comparison after the project
 * has moved on.
 */
#include "reframe_ui/ReframeSidebarModel.h"

#include <algorithm>
#include <cmath>

namespace dorvik::reframe_sidebar {

QString filterLabel(Filter filter) {
    return filter == Filter::all ? QStringLiteral("All") : QStringLiteral("Selects");
}

std::vector<ClipList::Ptr> visibleClips(const ClipList& videos, Filter filter) {
    std::vector<ClipList::Ptr> shown;
    for (auto it = videos.begin(); it != videos.end(); ++it) {
        const VideoItem& clip = *it;
        // Rejected clips are left out under either filter, even when marked for export.
        if (clip.rejected) continue;
        // One selected subclip is enough to show its clip, and rows() then lists all of that
        // clip's subclips.
        const bool selected = clip.selectedForExport ||
                              std::any_of(clip.subclips.begin(), clip.subclips.end(),
                                          [](const Subclip& s) { return s.selectedForExport; });
        if (filter == Filter::all || selected) shown.push_back(it.shared());
    }
    return shown;
}

QString countText(std::size_t visible) { return QString::number(static_cast<long long>(visible)); }

QString emptyText(Filter filter) {
    return filter == Filter::selects ? QStringLiteral("No selects yet. Mark clips with S in Review.")
                                     : QStringLiteral("No clips imported yet.");
}

namespace {
// Callers rule out negative and non-finite values first, as the cast can't represent the latter.
// Fractions are dropped and minutes don't roll into hours: 59.9 gives "0:59" and 3725 gives
// "62:05".
QString minutesSeconds(double seconds) {
    const long long whole = static_cast<long long>(seconds);  // toward zero
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString durationText(double seconds) {
    // Zero is no usable length and reads as a dash, whereas timeText shows it as "0:00", a valid
    // position.
    if (!std::isfinite(seconds) || !(seconds > 0)) return QStringLiteral("\u2014");
    return minutesSeconds(seconds);
}

QString timeText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return QStringLiteral("0:00");
    return minutesSeconds(seconds);
}

QString subclipName(const Subclip& subclip) {
    if (subclip.label && !subclip.label->empty()) return QString::fromStdString(*subclip.label);
    // The store numbers subclips from 1; every screen names an unlabelled one by that number as it stands.
    return QStringLiteral("Subclip %1").arg(subclip.creationIndex);
}

QString subclipRangeText(const Subclip& subclip) {
    return timeText(subclip.inSeconds) + QStringLiteral(" \u2013 ") + timeText(subclip.outSeconds);
}

// The sort is stable, so subclips with equal indices keep their stored order. The pointers lead
// into `clip` and are valid only while its subclips stay put.
std::vector<const Subclip*> orderedSubclips(const VideoItem& clip) {
    std::vector<const Subclip*> ordered;
    for (const Subclip& s : clip.subclips) ordered.push_back(&s);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Subclip* a, const Subclip* b) { return a->creationIndex < b->creationIndex; });
    return ordered;
}

ReframeSelectionItem Row::item() const {
    ReframeSelectionItem item{clip->id, std::nullopt};
    if (subclip) item.subclipId = subclip->id;
    return item;
}

std::vector<Row> rows(const std::vector<ClipList::Ptr>& visible) {
    std::vector<Row> out;
    // A guess of three rows per clip that only saves reallocations.
    out.reserve(visible.size() * 3);
    for (const ClipList::Ptr& clip : visible) {
        out.push_back({clip, nullptr});
        if (clip->subclips.empty()) continue;
        // Each subclip row carries the clip's shared pointer too, which keeps the raw subclip
        // pointer valid.
        for (const Subclip* s : orderedSubclips(*clip)) out.push_back({clip, s});
    }
    return out;
}

bool rowContentDiffers(const Row& before, const Row& after) {
    if (before.clip == after.clip && before.subclip == after.subclip) return false;
    // A change between clip row and subclip row counts as a difference; two subclip rows compare
    // by value.
    if (before.subclip || after.subclip) return !before.subclip || !after.subclip || !(*before.subclip == *after.subclip);
    const VideoItem& a = *before.clip;
    const VideoItem& b = *after.clip;
    if (a.subclips == b.subclips) return !(a == b);
    // Takes over the new subclips so that only the clip's own fields are compared: relabelling a
    // subclip changes the subclip's row, not the clip's.
    VideoItem own = a;  // only for a clip that changed
    own.subclips = b.subclips;
    return !(own == b);
}

Highlight highlight(const ReframeSelectionItem& row, const std::optional<std::string>& selectedVideoId,
                    const std::optional<std::string>& activeSubclipId, const std::set<ReframeSelectionItem>& multi) {
    // Both parts must match, so while a subclip is open its clip's row isn't marked open. The open
    // row wins over the multi-selection.
    if (selectedVideoId == row.videoId && activeSubclipId == row.subclipId) return Highlight::open;
    if (multi.count(row)) return Highlight::multiSelected;
    return Highlight::none;
}

ReframeTapModifier tapModifier(Qt::KeyboardModifiers modifiers) {
    // Shift is tested first, so Shift with Control extends the range. On macOS Qt reports the
    // Command key as ControlModifier by default.
    if (modifiers & Qt::ShiftModifier) return ReframeTapModifier::range;
    if (modifiers & Qt::ControlModifier) return ReframeTapModifier::toggle;
    return ReframeTapModifier::replace;
}

}  // namespace dorvik::reframe_sidebar
