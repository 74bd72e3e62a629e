/*
 * Small stateless rules that turn ratings, flag titles and typed tags into what the review widgets
 * show or report.
 */
#include "review_ui/ReviewControlRules.h"

namespace dorvik::review_controls {

QString starLabel(int star) {
    return QStringLiteral("Rate %1 %2").arg(star).arg(star == 1 ? QStringLiteral("star") : QStringLiteral("stars"));
}

// With rating 3, clicking star 3 gives 0 and clicking star 2 gives 2.
int ratingAfterStarClick(int rating, int star) { return star == rating ? 0 : star; }

QString flagHelp(const QString& title, const std::optional<QString>& shortcut) {
    if (!shortcut) return title;
    return title + QStringLiteral(" (") + *shortcut + QStringLiteral(")");
}

std::optional<QString> tagToAdd(const QString& typed) {
    // QString::trimmed drops white space and line breaks alike.
    QString tag = typed.trimmed();
    if (tag.isEmpty()) return std::nullopt;
    return tag;
}

}  // namespace dorvik::review_controls
