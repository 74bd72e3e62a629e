/*
 * Prepares what a sidebar subclip row draws and decides. makeEntry gathers the texts, marks,
 * selection state and thumbnail location into one comparable value. The sizing functions work on
 * plain numbers, so widths must be measured beforehand, those for fitRange from the halves that
 * rangeParts returns.
 */
#include "review_ui/SidebarSubclipRowModel.h"

#include "review_ui/SubclipText.h"

#include <algorithm>

namespace dorvik::sidebar_subclip_row {

StyleMetrics metrics(Style style) {
    switch (style) {
        case Style::inlineUnderParent:
            return {24, true, 80, 12, false};
        case Style::flat:
            break;
    }
    // Serves the flat style, which breaks out of the switch.
    return {10, false, 112, 13, true};
}

TapAction tapAction(Qt::KeyboardModifiers modifiers, bool hasModifiedTapHandler) {
    if (!hasModifiedTapHandler) return TapAction::select;
    if (modifiers & Qt::ShiftModifier) return TapAction::range;
    if (modifiers & Qt::ControlModifier) return TapAction::toggle;
    return TapAction::select;
}

std::string stars(int64_t rating) {
    std::string text;
    // Stops at five stars; a negative rating gives an empty text.
    for (int64_t i = 0; i < rating && i < 5; ++i) text += "\u2605";
    return text;
}

QSizeF thumbnailFrame(const QSizeF& imageSize, double maxSide) {
    if (imageSize.width() > 0 && imageSize.height() > 0) {
        const double ratio = imageSize.width() / imageSize.height();
        // Dividing keeps the longer side at maxSide: 4:3 at 80 gives 80 × 60, while 9:16 at 112
        // gives 63 × 112.
        if (ratio >= 1) return {maxSide, maxSide / ratio};
        return {maxSide * ratio, maxSide};
    }
    return {maxSide, maxSide * 9 / 16};
}

RangeFit fitRange(double room, double thumbnailMaxSide, double gap, double wholeWidth, double longerPartWidth) {
    // Room 150, thumbnail 80, gap 8, whole 100 and longer part 60: one line leaves 42, below 48,
    // so two lines are tried and keep the full 80.
    for (const auto& [twoLines, needed] : {std::pair{false, wholeWidth}, std::pair{true, longerPartWidth}}) {
        const double side = std::min(thumbnailMaxSide, room - gap - needed);
        // A thumbnail whose own limit is under 48 has to fit at that limit, since it cannot reach
        // the general minimum.
        if (side >= std::min(thumbnailMaxSide, kMinThumbnailSide)) return {side, twoLines};
    }
    // Without a thumbnail the gap goes too, so the whole range may fit on one line again.
    return {0, room < wholeWidth};
}

std::pair<std::string, std::string> rangeParts(const std::string& range) {
    const std::string arrow = "\u2192";
    const std::size_t at = range.find(arrow);
    if (at == std::string::npos) return {range, {}};
    // The arrow is several bytes long in UTF-8, so the cut goes after its full size, not after one
    // char.
    const std::size_t end = at + arrow.size();
    std::size_t next = end;
    while (next < range.size() && range[next] == ' ') ++next;
    return {range.substr(0, end), range.substr(next)};
}

std::string deleteInformativeText(const std::string& title) {
    return "Removes \"" + title + "\" from the project. The source clip is unaffected.";
}

Entry makeEntry(const Project* project, const VideoItem& parent, const Subclip& subclip, Style style,
                EntryState state, const FileLookup& lookup) {
    Entry e;
    e.parentId = parent.id;
    e.subclipId = subclip.id;
    e.style = style;
    e.title = subclip_text::title(subclip);
    e.hasLabel = subclip_text::hasLabel(subclip);
    e.parentFileName = parent.fileName;
    e.range = subclip_text::range(subclip.inSeconds, subclip.outSeconds);
    e.stars = stars(subclip.rating);
    e.favorite = subclip.favorite;
    // Speech is marked on the parent clip, not the subclip; an unset mark counts as none.
    e.speech = parent.hasSpeech.value_or(false);
    e.exportMark = subclip.selectedForExport;
    e.isSelected = state.isSelected;
    e.inMultiSelection = state.inMultiSelection;
    e.deletable = state.deletable;
    e.thumbnail = subclip_thumbnail::locate(project, parent, subclip, lookup);
    return e;
}

}  // namespace dorvik::sidebar_subclip_row
