/*
 * Finds a query in the guide's blocks and keeps a flat list of hits in reading order, one of them
 * active. Setting the query rebuilds that list; stepping and the counter then work on it alone.
 * Hits name blocks by index, so a changed chunk list needs the query set again.
 */
#include "app/GuideSearch.h"

namespace dorvik {

std::vector<std::pair<qsizetype, qsizetype>> guideOccurrences(const QString& text, const QString& query) {
    std::vector<std::pair<qsizetype, qsizetype>> found;
    const QString q = query.normalized(QString::NormalizationForm_C);
    // An empty query would match at every position without moving the search forward, so the loop
    // would not end.
    if (q.isEmpty()) return found;
    const QString t = text.normalized(QString::NormalizationForm_C);
    qsizetype from = 0;
    while (true) {
        const qsizetype at = t.indexOf(q, from, Qt::CaseInsensitive);
        if (at < 0) break;
        found.emplace_back(at, q.size());
        // Resuming past the hit prevents overlaps: "aa" in "aaaa" is found at 0 and 2.
        from = at + q.size();
    }
    return found;
}

QString GuideSearch::normalizedQuery() const { return query_.trimmed().normalized(QString::NormalizationForm_C); }

void GuideSearch::setQuery(const QString& query, const std::vector<GuideChunk>& chunks) {
    query_ = query;
    matches_.clear();
    active_ = 0;
    const QString q = normalizedQuery();
    if (q.isEmpty()) return;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        const auto hits = guideOccurrences(chunks[i].text, q);
        for (std::size_t k = 0; k < hits.size(); ++k)
            matches_.push_back({static_cast<int>(i), static_cast<int>(k)});
    }
}

void GuideSearch::step(int delta) {
    if (matches_.empty()) return;
    const int n = static_cast<int>(matches_.size());
    // A C++ remainder can be negative, so n is added: with 3 hits, -1 from index 0 gives 2.
    active_ = ((active_ + delta) % n + n) % n;
}

void GuideSearch::clear() {
    query_.clear();
    matches_.clear();
    active_ = 0;
}

std::optional<GuideMatch> GuideSearch::activeMatch() const {
    if (active_ < 0 || active_ >= static_cast<int>(matches_.size())) return std::nullopt;
    return matches_[static_cast<std::size_t>(active_)];
}

QString GuideSearch::counterText() const {
    if (matches_.empty()) return QStringLiteral("0 of 0");
    return QStringLiteral("%1 of %2").arg(active_ + 1).arg(matches_.size());
}

std::optional<int> GuideSearch::activeOccurrence(int chunkIndex) const {
    const auto match = activeMatch();
    if (!match || match->chunkIndex != chunkIndex) return std::nullopt;
    return match->occurrenceWithinChunk;
}

}  // namespace dorvik
