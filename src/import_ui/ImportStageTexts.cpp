/*
 * Turns the import's progress and final counts into bar values and sentences. Each function
 * depends on its arguments alone, so the stages can call them again on every change.
 */
#include "import_ui/ImportStageTexts.h"

#include "platform/base/NumberFormat.h"

#include <algorithm>

namespace dorvik::import_texts {

std::string progressCountText(const ImportProgress& progress) {
    return std::to_string(progress.index) + " of " + std::to_string(progress.total);
}

// A total of 0 gives 0 of 1, an empty bar, where a Qt progress bar with the range 0 to 0 would
// show a busy animation. The raised maximum also keeps clamp's bounds in order. Index 5 of 3 gives
// 3 of 3.
BarRange overallBar(const ImportProgress& progress) {
    const int maximum = std::max(progress.total, 1);
    return {std::clamp(progress.index, 0, maximum), maximum};
}

bool showsByteProgress(const ImportProgress& progress) { return progress.bytesTotal != 0; }

int byteBarPerMille(const ImportProgress& progress) {
    if (progress.bytesTotal == 0) return 0;
    // Keeps the bar at 1000 or below if more bytes are reported than the total.
    const uint64_t done = std::min(progress.bytesDone, progress.bytesTotal);
    // Converted before multiplying, since a large count times 1000 could overflow 64 bits. 1500 of
    // 4000 bytes gives 375; the fraction is dropped, so 1000 appears only at the end.
    return int(static_cast<long double>(done) * 1000 / static_cast<long double>(progress.bytesTotal));
}

std::string bytesProgressText(const ImportProgress& progress) {
    return numfmt::byteCount(progress.bytesDone) + " / " + numfmt::byteCount(progress.bytesTotal);
}

// Succeeded, skipped and failed are listed even at zero.
std::vector<CountRow> countRows(int succeeded, int sidecars, int skipped, int failed) {
    std::vector<CountRow> rows{{CountRow::Kind::succeeded, succeeded, "succeeded"}};
    if (sidecars >= 1) rows.push_back({CountRow::Kind::sidecars, sidecars, "with sidecar files"});
    rows.push_back({CountRow::Kind::skipped, skipped, "skipped"});
    rows.push_back({CountRow::Kind::failed, failed, "failed"});
    return rows;
}

std::string refusedSidecarsText(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    constexpr std::size_t kNamed = 5;
    std::string text = names.size() == 1
                           ? "1 sidecar file was not attached because it is not camera metadata naming its clip: "
                           : std::to_string(names.size()) +
                                 " sidecar files were not attached because they are not camera metadata naming "
                                 "their clip: ";
    // Names at most five files so the line stays bounded: seven names give the first five and "
    // and 2 more".
    for (std::size_t i = 0; i < std::min(names.size(), kNamed); ++i) text += (i ? ", " : "") + names[i];
    if (names.size() > kNamed) text += " and " + std::to_string(names.size() - kNamed) + " more";
    return text + ".";
}

std::string unreadableHeading(int count) {
    return std::to_string(count) + (count == 1 ? " file could not be read" : " files could not be read");
}

std::string unreadableNote(int count) {
    return count == 1 ? "Its clip was added, but it cannot be played: the file may be damaged or incomplete."
                      : "Their clips were added, but they cannot be played: the files may be damaged or incomplete.";
}

}  // namespace dorvik::import_texts
