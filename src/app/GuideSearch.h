#pragma once
// Search over the guide's blocks: hits counted on the stored block texts, one active hit that steps
// with wrap-around, and the occurrences to highlight in a block's displayed text.
#include "app/GuideChunk.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace dorvik {

struct GuideMatch {
    int chunkIndex = 0;
    int occurrenceWithinChunk = 0;
    bool operator==(const GuideMatch&) const = default;
};

// Start and length of every non-overlapping occurrence of `query` in `text`, case-insensitive and
// with canonically equivalent sequences equal. Positions refer to the NFC form of `text`.
std::vector<std::pair<qsizetype, qsizetype>> guideOccurrences(const QString& text, const QString& query);

class GuideSearch {
public:
    // Every edit of the query rebuilds the hits over `chunks` and makes the first one active.
    void setQuery(const QString& query, const std::vector<GuideChunk>& chunks);
    void step(int delta);
    void clear();

    const QString& query() const { return query_; }
    // The query without surrounding white space and newlines, composed (NFC).
    QString normalizedQuery() const;
    const std::vector<GuideMatch>& matches() const { return matches_; }
    int activeMatchIndex() const { return active_; }
    std::optional<GuideMatch> activeMatch() const;

    // "0 of 0", or the active hit's number and the count.
    QString counterText() const;
    bool showsCounter() const { return !query_.isEmpty(); }
    bool showsClearButton() const { return !query_.isEmpty(); }
    bool canStep() const { return !matches_.empty(); }

    // The active hit's occurrence number when it lies in this block.
    std::optional<int> activeOccurrence(int chunkIndex) const;

private:
    QString query_;
    std::vector<GuideMatch> matches_;
    int active_ = 0;
};

}  // namespace dorvik
