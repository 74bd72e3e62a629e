/*
 * Decides which clips and subclips stay in the review list, by flags, rating and search text. The
 * query is normalised once at construction, and the static match functions expect it in that form,
 * since they fold only the field's side. Clips and subclips share the same field tests but differ
 * in whose flags and texts are read. An empty query skips the text test.
 */
#include "review/ClipFilter.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <utility>

namespace dorvik {
namespace {

bool isAscii(std::string_view s) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass as below 0x80 without
    // the cast.
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the lower-cased, composed field holds the query. ASCII fields, nearly all file names and
// tags, are searched in place without a copy.
bool fieldContains(std::string_view field, std::string_view query) {
    if (isAscii(field)) {
        if (query.size() > field.size()) return false;
        const auto hit = std::search(field.begin(), field.end(), query.begin(), query.end(),
                                     [](char f, char q) { return asciiLower(f) == q; });
        // An empty query in an empty field makes the search return the end, so it is counted as a
        // hit separately.
        return hit != field.end() || query.empty();
    }
    // Lowered and then composed, in the same order as normalizedQuery, so an accented letter typed
    // as one character also matches one stored as letter plus mark.
    return text::nfc(text::lowered(field)).find(query) != std::string::npos;
}

bool optionalContains(const std::optional<std::string>& field, std::string_view query) {
    return field && fieldContains(*field, query);
}

// The query must lie whole within one field; words spread over the name and a tag do not match.
bool parentMatches(const VideoItem& clip, std::string_view query) {
    if (fieldContains(clip.fileName, query) || optionalContains(clip.notes, query)) return true;
    return std::any_of(clip.tags.begin(), clip.tags.end(),
                       [query](const std::string& tag) { return fieldContains(tag, query); });
}

bool ownMatches(const Subclip& subclip, std::string_view query) {
    return optionalContains(subclip.label, query) || optionalContains(subclip.notes, query);
}

}  // namespace

ClipFilter::ClipFilter(ReviewFilterSettings settings)
    : settings_(std::move(settings)), query_(normalizedQuery(settings_.searchQuery)) {}

std::string ClipFilter::normalizedQuery(std::string_view searchQuery) {
    return text::nfc(text::lowered(text::trimmed(searchQuery)));
}

bool ClipFilter::clipMatchesQuery(const VideoItem& clip, std::string_view query) {
    if (parentMatches(clip, query)) return true;
    return std::any_of(clip.subclips.begin(), clip.subclips.end(),
                       [query](const Subclip& subclip) { return ownMatches(subclip, query); });
}

bool ClipFilter::subclipMatchesQuery(const Subclip& subclip, const VideoItem& parent, std::string_view query) {
    return parentMatches(parent, query) || ownMatches(subclip, query);
}

bool ClipFilter::passes(const VideoItem& clip) const {
    const ReviewFilterSettings& s = settings_;
    // Speech not yet determined counts as none. The text search stands last, so a clip failing a
    // cheaper test is never searched.
    return (s.includeRejects || !clip.rejected) && (!s.unreviewedOnly || !clip.reviewed) &&
           (!s.favoritesOnly || clip.favorite) && (!s.selectedOnly || clip.selectedForExport) &&
           (!s.speechOnly || clip.hasSpeech.value_or(false)) && s.rating.passes(clip.rating) &&
           (query_.empty() || clipMatchesQuery(clip, query_));
}

bool ClipFilter::passes(const Subclip& subclip, const VideoItem& parent) const {
    const ReviewFilterSettings& s = settings_;
    // A subclip rated below 1 takes its parent's rating: 0 under a parent rated 4 is tested as 4,
    // while its own 2 is tested as 2.
    const int64_t rating = subclip.rating >= 1 ? subclip.rating : parent.rating;
    return (s.includeRejects || !parent.rejected) && (!s.unreviewedOnly || !parent.reviewed) &&
           (!s.favoritesOnly || subclip.favorite) && (!s.selectedOnly || subclip.selectedForExport) &&
           (!s.speechOnly || parent.hasSpeech.value_or(false)) && s.rating.passes(rating) &&
           (query_.empty() || subclipMatchesQuery(subclip, parent, query_));
}

std::vector<ClipList::Ptr> ClipFilter::filteredVideos(const ClipList& clips) const {
    std::vector<ClipList::Ptr> kept;
    for (auto it = clips.begin(); it != clips.end(); ++it)
        if (passes(*it)) kept.push_back(it.shared());
    return kept;
}

}  // namespace dorvik
