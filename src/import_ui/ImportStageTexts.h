#pragma once
// What the importing and done stages of the import sheet say and measure, apart from their widgets.
#include "import/ImportPreviewRow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dorvik::import_texts {

// "3 of 12": the file (or, while metadata is read, the new clip) among all of them.
std::string progressCountText(const ImportProgress& progress);

// The overall bar's value and maximum: a total below 1 counts as 1 and the value stays within it.
struct BarRange {
    int value = 0;
    int maximum = 1;
    friend bool operator==(const BarRange&, const BarRange&) = default;
};
BarRange overallBar(const ImportProgress& progress);

// Whether the current file shows a byte bar and its text (else a small spinner: nothing to count).
bool showsByteProgress(const ImportProgress& progress);
// The byte bar in per-mille, so that counts beyond int range still fit the bar.
int byteBarPerMille(const ImportProgress& progress);

// "12.3 MB / 40 MB".
std::string bytesProgressText(const ImportProgress& progress);

// The count rows of the done stage, top to bottom.
struct CountRow {
    enum class Kind { succeeded, sidecars, skipped, failed };
    Kind kind;
    int count = 0;
    std::string label;
    friend bool operator==(const CountRow&, const CountRow&) = default;
};
// The sidecar row appears, second, only when at least one clip brought its sidecar.
std::vector<CountRow> countRows(int succeeded, int sidecars, int skipped, int failed);

// The line about the sidecars that were not attached (file names), empty when there are none.
std::string refusedSidecarsText(const std::vector<std::string>& names);
// The done stage's section on files that could not be read as media: "1 file could not be read", and
// under it what became of their clips.
std::string unreadableHeading(int count);
std::string unreadableNote(int count);

}  // namespace dorvik::import_texts
