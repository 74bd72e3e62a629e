/*
 * Turns the numbers of an import's progress and outcome into display text, bar positions and
 * result rows. The functions hold no state: each works from the ImportProgress or the counts it is
 * given. Byte amounts go through byteCountText, which picks the unit.
 */
#include "import/ImportStageTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dorvik::import_texts {

std::string progressCountText(const ImportProgress& progress) {
    return std::to_string(progress.index) + " of " + std::to_string(progress.total);
}

BarRange overallBar(const ImportProgress& progress) {
    // At least 1, so a total of 0 gives an empty bar, 0 of 1, and the clamp bounds stay in order.
    const int maximum = std::max(progress.total, 1);
    return {std::clamp(progress.index, 0, maximum), maximum};
}

bool showsByteProgress(const ImportProgress& progress) { return progress.bytesTotal != 0; }

int byteBarPerMille(const ImportProgress& progress) {
    if (progress.bytesTotal == 0) return 0;
    const uint64_t done = std::min(progress.bytesDone, progress.bytesTotal);
    // Multiplying in floating point avoids the 64-bit overflow that done * 1000 could reach; the
    // cast truncates, so 2 of 3 bytes gives 666.
    return int(static_cast<long double>(done) * 1000 / static_cast<long double>(progress.bytesTotal));
}

namespace {

// `value` with at most `decimals` places, trailing zeros dropped.
std::string trimmed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s(text);
    // Without a decimal point the zeros are significant: "100" must not become "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace

// For example, 999,960,000 bytes is 999.96 MB, which rounds to 1000.0 and so reads "1 GB", while
// 1,500,000 bytes reads "1.5 MB".
std::string byteCountText(uint64_t bytes) {
    const double megabytes = double(bytes) / 1e6;
    // Whole gigabytes start where megabytes would round to 1000.
    if (std::round(megabytes * 10) / 10 >= 1000) return trimmed(megabytes / 1000, 2) + " GB";
    return trimmed(megabytes, 1) + " MB";
}

std::string bytesProgressText(const ImportProgress& progress) {
    return byteCountText(progress.bytesDone) + " / " + byteCountText(progress.bytesTotal);
}

std::vector<CountRow> countRows(int succeeded, int sidecars, int skipped, int failed) {
    std::vector<CountRow> rows{{CountRow::Kind::succeeded, succeeded, "succeeded"}};
    if (sidecars >= 1) rows.push_back({CountRow::Kind::sidecars, sidecars, "with sidecar files"});
    rows.push_back({CountRow::Kind::skipped, skipped, "skipped"});
    rows.push_back({CountRow::Kind::failed, failed, "failed"});
    return rows;
}

}  // namespace dorvik::import_texts
