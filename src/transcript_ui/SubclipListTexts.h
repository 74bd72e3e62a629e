#pragma once
// The fixed texts of the transcript screen's subclip list, trim editor, padding popover and Make Subclip, and
// the few built from values (names, ranges, confirmations).
#include "model/Subclip.h"

#include <QString>

namespace dorvik::subclip_list_texts {

inline const QString kHeader = QStringLiteral("Subclips");
inline const QString kPaddingHelp = QStringLiteral("Edit text-to-subclip padding (lead/tail seconds).");
inline const QString kEmpty = QStringLiteral("No subclips yet. Select transcript text and click Make Subclip.");
inline const QString kIn = QStringLiteral("In");
inline const QString kOut = QStringLiteral("Out");
inline const QString kInEarlierHelp = QStringLiteral("In \u22120.5s");
inline const QString kInLaterHelp = QStringLiteral("In +0.5s");
inline const QString kOutEarlierHelp = QStringLiteral("Out \u22120.5s");
inline const QString kOutLaterHelp = QStringLiteral("Out +0.5s");
inline const QString kDeleteHelp = QStringLiteral("Delete this subclip.");
inline const QString kEditing = QStringLiteral("Editing");
inline const QString kInHere = QStringLiteral("In \u2190 here");
inline const QString kOutHere = QStringLiteral("Out \u2190 here");
inline const QString kApply = QStringLiteral("Apply");
inline const QString kDeleteOneTitle = QStringLiteral("Delete subclip?");
inline const QString kDeleteButton = QStringLiteral("Delete");
inline const QString kCancelButton = QStringLiteral("Cancel");
inline const QString kUndoHint = QStringLiteral(" Ctrl+Z to undo.");
inline const QString kMakeSubclipKey = QStringLiteral("Ctrl+K");
inline const QString kMakeSubclipHelp =
    QStringLiteral("Create a subclip from the selected words. Press Enter while text is selected for the same effect.");
inline const QString kNoWordTimingHelp = QStringLiteral("Word-level timing is not available for this selection.");
inline const QString kPaddingTitle = QStringLiteral("Text-to-subclip padding");
inline const QString kLead = QStringLiteral("Lead");
inline const QString kTail = QStringLiteral("Tail");
inline const QString kLeadPlaceholder = QStringLiteral("0.20");
inline const QString kTailPlaceholder = QStringLiteral("0.35");
inline const QString kSecondsUnit = QStringLiteral("s");
inline const QString kPaddingNote =
    QStringLiteral("Defaults: 0.20s lead, 0.35s tail. Whisper word boundaries are approximate; padding prevents "
                   "cutting off the start/end of a word.");

// The label when one is set, else "Subclip <creation index>".
QString displayName(const Subclip& subclip);
// "1.00s – 2.35s": the stored range of a row.
QString storedRange(const Subclip& subclip);
// "in 1.00s · out 2.35s": the trim editor's effective range.
QString draftRange(double in, double out);
// The informative text of a one-subclip delete; the Delete key's adds the undo hint.
QString deleteOneInformative(const Subclip& subclip, bool undoHint);
// "Delete 3 subclips?" and its informative text.
QString deleteSelectedTitle(int count);
QString deleteSelectedInformative(int count);

}  // namespace dorvik::subclip_list_texts
