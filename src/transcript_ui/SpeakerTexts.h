/*
 * Holds the wording as inline constants and as small functions that put a speaker's display name
 * into a sentence. The chip helps and the bar texts come in variants for the states of the speaker
 * filter, and SpeakersPanelModel picks among them, so their wording has to agree with its click
 * cycle. Colour titles are not stored but derived from the token.
 */
#pragma once
// The fixed texts of the speakers panel, its chip menu, the "Assign…" menu and the speaker-filter bar.
#include <QString>

#include <string_view>

namespace dorvik::speaker_texts {

// Being inline, each constant is one object shared by all sources that include this header.
inline const QString kCaption = QStringLiteral("Speakers");
inline const QString kAdd = QStringLiteral("Add");
inline const QString kAddHelp = QStringLiteral("Add a new speaker (auto-named, auto-colored).");
inline const QString kClearAll = QStringLiteral("Clear all");
inline const QString kShowAllSpeakers = QStringLiteral("Show all speakers");
inline const QString kRenameItem = QStringLiteral("Rename\u2026");
inline const QString kColorMenu = QStringLiteral("Color");
inline const QString kDeleteSpeaker = QStringLiteral("Delete speaker");
inline const QString kRenameTitle = QStringLiteral("Rename Speaker");
// True without touching a cue: cues refer to a speaker by id, and a rename changes only the
// display name in the speaker list.
inline const QString kRenameInformative =
    QStringLiteral("Choose a label for this speaker. Affects every cue assigned to them.");
inline const QString kSave = QStringLiteral("Save");
inline const QString kCancel = QStringLiteral("Cancel");
inline const QString kAssign = QStringLiteral("Assign\u2026");
inline const QString kAssignHelp = QStringLiteral("Assign a speaker to the cues that intersect the current text selection.");
inline const QString kNewSpeaker = QStringLiteral("New speaker\u2026");
inline const QString kClearSpeaker = QStringLiteral("Clear speaker");
inline const QString kSubclipAllTurns = QStringLiteral("Subclip all turns");
inline const QString kShowAll = QStringLiteral("Show all");
// A speaker edit whose sidecar could not be written: the edit stays on screen only.
inline const QString kSaveFailed = QStringLiteral("Speaker change not saved");

inline QString menuHelp(const QString& name) {
    return QStringLiteral("Bulk actions for %1 \u2014 highlight, show only, subclip every turn, rename, recolor, delete.").arg(name);
}
inline QString highlightItem(const QString& name) { return QStringLiteral("Highlight %1 \u2014 fade others").arg(name); }
inline QString showOnlyItem(const QString& name) { return QStringLiteral("Show only %1").arg(name); }
inline QString subclipTurnsItem(const QString& name) { return QStringLiteral("Subclip every turn of %1").arg(name); }

// Shown for a chip in any filter state while text is selected, because a click then assigns and
// leaves the filter alone.
inline QString assignChipHelp(const QString& name) { return QStringLiteral("Click to assign %1 to the selected cues.").arg(name); }
// Describes the whole cycle of SpeakersPanelModel::nextSpeakerFilter from its start; a change
// there needs new words here and in the two helps below. One arg() call fills every %1, so the
// name is passed once.
inline QString plainChipHelp(const QString& name) {
    return QStringLiteral("Click to highlight %1 (others fade). Click again to show only %1. Once more to clear.").arg(name);
}
inline QString highlightedChipHelp(const QString& name) {
    return QStringLiteral("Highlighting %1. Click to show only %1. Click again to clear.").arg(name);
}
// The last step of the cycle: the next click on this chip leaves no filter at all.
inline QString shownOnlyChipHelp(const QString& name) {
    return QStringLiteral("Showing only %1. Click to clear and show every speaker again.").arg(name);
}

inline QString barShowingOnly(const QString& name) { return QStringLiteral("Showing only %1").arg(name); }
inline QString barHighlighting(const QString& name) { return QStringLiteral("Highlighting %1 \u2014 others faded").arg(name); }
inline QString subclipAllTurnsHelp(const QString& name) {
    return QStringLiteral("Create one subclip per contiguous run of %1's cues. Same action as the chip's \u2026 menu \u2014 "
                          "surfaced here while a filter is active.")
        .arg(name);
}

// A colour token's menu title: without "speaker.", first letter upper-cased ("speaker.rose" → "Rose").
inline QString colorTitle(std::string_view token) {
    constexpr std::string_view prefix = "speaker.";
    // Shortens only the local view, not the caller's string. substr stops at the end of a token
    // shorter than the prefix, so such a token compares unequal and is kept whole: "rose" also
    // gives "Rose".
    if (token.substr(0, prefix.size()) == prefix) token.remove_prefix(prefix.size());
    QString title = QString::fromUtf8(token.data(), qsizetype(token.size()));
    // A token of just "speaker." is empty by now and has no first character to change; its title
    // stays empty.
    if (!title.isEmpty()) title[0] = title[0].toUpper();
    return title;
}

}  // namespace dorvik::speaker_texts
