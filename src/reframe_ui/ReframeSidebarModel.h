#pragma once
// What the reframe clip sidebar lists and how: the two filters, the visible clips and their subclip rows, the
// header count, the empty texts, the duration and range texts, each row's highlight, and the click modifier.
// The colour workspace shows the same list. Plain functions over the project's clips; no widgets.
#include "model/ClipList.h"
#include "model/Subclip.h"
#include "model/VideoItem.h"
#include "reframe_ui/ReframeViewModel.h"

#include <QString>
#include <Qt>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dorvik::reframe_sidebar {

enum class Filter { all, selects };
QString filterLabel(Filter filter);

// The clips not rejected; under `selects`, only those selected themselves or through one of their subclips. A
// shown clip lists all its subclips. The clips are shared with the project, not copied.
std::vector<ClipList::Ptr> visibleClips(const ClipList& videos, Filter filter);

QString countText(std::size_t visible);
QString emptyText(Filter filter);

// A clip's duration as "m:ss" (minutes unbounded, seconds truncated); an em dash when not a positive finite number.
QString durationText(double seconds);
// A subclip's in or out time: "0:00" when negative or not finite, else "m:ss".
QString timeText(double seconds);
// The label when present and not empty, else "Subclip " and the creation index as stored (the first is 1).
QString subclipName(const Subclip& subclip);
QString subclipRangeText(const Subclip& subclip);
// The subclips in ascending creation index; equal indices keep their stored order.
std::vector<const Subclip*> orderedSubclips(const VideoItem& clip);

// One row of the list: a clip row, or a subclip row under its clip. The row holds its clip, so the subclip it
// points into outlives the project it was read from.
struct Row {
    ClipList::Ptr clip;
    const Subclip* subclip = nullptr;
    ReframeSelectionItem item() const;
};
std::vector<Row> rows(const std::vector<ClipList::Ptr>& visible);
// Whether the row draws anything different for `after` than for `before` (the same record, edited): a clip
// row ignores its subclips, which have rows of their own.
bool rowContentDiffers(const Row& before, const Row& after);

enum class Highlight { none, open, multiSelected };
// The open row wins over a member of the multi-selection.
Highlight highlight(const ReframeSelectionItem& row, const std::optional<std::string>& selectedVideoId,
                    const std::optional<std::string>& activeSubclipId, const std::set<ReframeSelectionItem>& multi);

// Shift gives a range (also with the toggle key); the toggle key alone toggles; anything else replaces. The
// toggle key is Ctrl here, where the other platform has Command.
ReframeTapModifier tapModifier(Qt::KeyboardModifiers modifiers);

}  // namespace dorvik::reframe_sidebar
