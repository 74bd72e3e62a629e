#pragma once
// The review filter over clips and subclips. Made once from the filter settings (the search text is
// normalised here, once), then asked about as many clips or subclips as needed.
#include "model/ClipList.h"
#include "review/RatingFilter.h"

#include <string>
#include <string_view>
#include <vector>

namespace dorvik {

struct ReviewFilterSettings {
    bool unreviewedOnly = false;
    bool favoritesOnly = false;
    bool selectedOnly = false;
    bool speechOnly = false;
    bool includeRejects = false;
    RatingFilter rating;
    std::string searchQuery;  // as typed
};

class ClipFilter {
public:
    explicit ClipFilter(ReviewFilterSettings settings);

    // The search text trimmed of white space and line breaks, lower-cased (Unicode, locale-independent)
    // and composed; empty means no text test.
    static std::string normalizedQuery(std::string_view searchQuery);

    // Whether the query (already normalised) is in the clip's file name, notes, tags, or the label or
    // notes of any of its subclips.
    static bool clipMatchesQuery(const VideoItem& clip, std::string_view query);
    // Whether the query (already normalised) is in the parent's file name, notes or tags, or the
    // subclip's own label or notes; the parent's other subclips are not searched.
    static bool subclipMatchesQuery(const Subclip& subclip, const VideoItem& parent, std::string_view query);

    bool passes(const VideoItem& clip) const;
    // Rejects, review and speech are the parent's; favourite and select the subclip's own; the rating
    // is the subclip's when it has one, else the parent's.
    bool passes(const Subclip& subclip, const VideoItem& parent) const;

    // The clips that pass, in input order, sharing the list's values.
    std::vector<ClipList::Ptr> filteredVideos(const ClipList& clips) const;

    const std::string& query() const { return query_; }

private:
    ReviewFilterSettings settings_;
    std::string query_;
};

}  // namespace dorvik
