/*
 * Keeps the workspace's wording in one place as inline constants, so the sources that include it
 * share one object per text, and builds the one text that varies, the reject confirmation, from a
 * file name. QStringLiteral lays the characters out at compile time, so the constants need no
 * allocation at start-up.
 */
#pragma once
// The transcript workspace's fixed texts.
#include <QString>

namespace dorvik::transcript_texts {

inline const QString kPlaceholderTitle = QStringLiteral("Select a clip to transcribe");
inline const QString kPlaceholderBody =
    QStringLiteral("Switch to Review and pick a clip; the Transcript surface will load it here.");
inline const QString kNoTranscriptTitle = QStringLiteral("No transcript yet");
inline const QString kSearchPlaceholder = QStringLiteral("Search transcript");
inline const QString kPreviousMatchHelp = QStringLiteral("Previous match (Shift+Enter)");
inline const QString kNextMatchHelp = QStringLiteral("Next match (Enter)");
inline const QString kClearSearchHelp = QStringLiteral("Clear search (Esc)");
inline const QString kNoHits = QStringLiteral("0 hits");
// The escape is the single ellipsis character, so comparing with three typed dots does not match.
inline const QString kExportButton = QStringLiteral("Export transcript\u2026");
inline const QString kExportHelp = QStringLiteral("Save the transcript as plain text, SRT subtitles, or JSON.");
inline const QString kExportPanelTitle = QStringLiteral("Export Transcript");
inline const QString kExportFailed = QStringLiteral("Export failed");
inline const QString kMakeSubclip = QStringLiteral("Make Subclip");
inline const QString kRejectTitle = QStringLiteral("Reject this clip?");
inline const QString kRejectButton = QStringLiteral("Reject");
inline const QString kCancelButton = QStringLiteral("Cancel");
inline const QString kFocusSearchKey = QStringLiteral("Ctrl+F");

// The informative text of the reject confirmation for a clip of that file name.
inline QString rejectInformative(const QString& fileName) {
    // The quotes belong to the text: a clip a.mov reads "a.mov" will be marked rejected. The name
    // goes in by one arg call, so a %1 inside a file name stays as it is.
    return QStringLiteral("\"%1\" will be marked rejected and will disappear from the Transcript dropdown (and from "
                          "the Review All filter). Toggle the 'Show rejects' pill in Review or press X on the clip "
                          "to un-reject. Ctrl+Z to undo.")
        .arg(fileName);
}

}  // namespace dorvik::transcript_texts
