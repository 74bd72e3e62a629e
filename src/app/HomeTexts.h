#pragma once
// Texts of the home screen and the shell's small screens, kept apart from the widgets.
#include <QDateTime>
#include <QString>

#include <optional>

namespace dorvik::home_text {

// "v" followed by the version, or by "—" when there is none.
QString versionLine(const std::optional<QString>& version);
// "<n> videos" (one form for every count).
QString videoCount(long long count);
// How long ago `then` was, relative to `now`: "2 hours ago", "in 3 minutes", "now".
QString relativeTime(const QDateTime& then, const QDateTime& now);
// The wizard header's project crumb tooltip.
QString projectCrumbToolTip(const QString& pageTitle);

}  // namespace dorvik::home_text
