/*
 * Formats subclip names, time ranges and delete confirmations anew on each call, from the
 * arguments and the header's fixed texts alone.
 */
#include "transcript_ui/SubclipListTexts.h"

#include <fmt/format.h>

namespace dorvik::subclip_list_texts {

QString displayName(const Subclip& subclip) {
    // Tests only whether a label is set, so a label that is set but empty gives an empty name, not
    // the numbered one.
    if (subclip.label) return QString::fromStdString(*subclip.label);
    return QStringLiteral("Subclip %1").arg(subclip.creationIndex);
}

QString storedRange(const Subclip& subclip) {
    return QString::fromStdString(fmt::format("{:.2f}s \u2013 {:.2f}s", subclip.inSeconds, subclip.outSeconds));
}

QString draftRange(double in, double out) {
    return QString::fromStdString(fmt::format("in {:.2f}s \u00b7 out {:.2f}s", in, out));
}

QString deleteOneInformative(const Subclip& subclip, bool undoHint) {
    QString text = QStringLiteral("Removes \"%1\" from the project. The source clip is unaffected.").arg(displayName(subclip));
    // The hint starts with its own space, so it joins straight on to the sentence.
    if (undoHint) text += kUndoHint;
    return text;
}

QString deleteSelectedTitle(int count) {
    // Only a count of exactly 1 drops the "s": 0 gives "Delete 0 subclips?".
    return QStringLiteral("Delete %1 subclip%2?").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QString deleteSelectedInformative(int count) {
    return QStringLiteral("Removes the selected subclip%1 from this clip. The source clip is unaffected.")
               .arg(count == 1 ? QString() : QStringLiteral("s")) +
           kUndoHint;
}

}  // namespace dorvik::subclip_list_texts
