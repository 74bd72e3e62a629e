/*
 * Builds short display strings from the values passed in and keeps no state; the relative time is
 * the one with rules, picking the largest unit that fits.
 */
#include "app/HomeTexts.h"

#include <cstdlib>

namespace dorvik::home_text {

QString versionLine(const std::optional<QString>& version) {
    // An empty version counts as missing, so the label never shrinks to a bare "v".
    return QStringLiteral("v") + (version && !version->isEmpty() ? *version : QStringLiteral("—"));
}

QString videoCount(long long count) { return QString::number(count) + QStringLiteral(" videos"); }

QString relativeTime(const QDateTime& then, const QDateTime& now) {
    const qint64 seconds = then.secsTo(now);
    const qint64 magnitude = std::llabs(seconds);
    if (magnitude < 1) return QStringLiteral("now");
    struct Unit {
        qint64 seconds;
        const char* one;
        const char* many;
    };
    // Largest first, because the loop stops at the first unit that fits; a month counts as 30 days
    // and a year as 365.
    static const Unit units[] = {{365 * 86400, "year", "years"}, {30 * 86400, "month", "months"},
                                 {7 * 86400, "week", "weeks"},   {86400, "day", "days"},
                                 {3600, "hour", "hours"},        {60, "minute", "minutes"},
                                 {1, "second", "seconds"}};
    for (const Unit& unit : units) {
        if (magnitude < unit.seconds) continue;
        // Rounds down: 5400 seconds give 1 hour.
        const qint64 n = magnitude / unit.seconds;
        const QString amount = QString::number(n) + u' ' + QString::fromLatin1(n == 1 ? unit.one : unit.many);
        // The difference is positive when `then` lies before `now`.
        return seconds >= 0 ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
    }
    return QStringLiteral("now");
}

QString projectCrumbToolTip(const QString& pageTitle) {
    return QStringLiteral("Dismiss ") + pageTitle.toLower() + QStringLiteral(" and return to the project");
}

}  // namespace dorvik::home_text
