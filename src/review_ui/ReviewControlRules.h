#pragma once
// What the star rating, the flag pills and the tags editor show and report, apart from their widgets.
#include <QString>

#include <optional>

namespace dorvik::review_controls {

inline constexpr int kStarCount = 5;

// "Rate 1 star", "Rate 4 stars": the star's accessibility label and help text.
QString starLabel(int star);
// Clicking the star of the current rating clears it; any other star sets its rating.
int ratingAfterStarClick(int rating, int star);
inline bool isStarFilled(int rating, int star) { return star <= rating; }
// The clear button shows only while there is a rating to clear.
inline bool showsClearButton(int rating) { return rating >= 1; }
// Empty stars are faint; increased contrast makes them nearly opaque. Filled stars stay opaque.
inline double emptyStarOpacity(bool increasedContrast) { return increasedContrast ? 0.90 : 0.55; }

inline const QString kClearRatingLabel = QStringLiteral("Clear rating");
inline const QString kClearRatingHelp = QStringLiteral("Clear rating (0 key)");

// "Favorite (F)", or the title alone without a shortcut.
QString flagHelp(const QString& title, const std::optional<QString>& shortcut);

// The tag a submit of the add field reports: the text trimmed of white space and line breaks at both ends,
// or nothing when only blanks were typed (the field then keeps its text).
std::optional<QString> tagToAdd(const QString& typed);

}  // namespace dorvik::review_controls
