/*
 * Formats one progress report for the running screen, without keeping anything between reports.
 * The percentage is built on overallFraction, so text and bar agree when both use it. A byte total
 * of zero means the step counts no bytes, which switches the fraction to the reported row progress
 * and leaves out the byte text.
 */
#include "output_ui/HandoffRunningTexts.h"

#include "output_ui/ExportRunningTexts.h"
#include "platform/base/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace dorvik::handoff_running {

QString positionText(const HandoffProgress& progress) {
    // The index counts from 0: index 2 of 12 shows "3 of 12", while index 12 is held at "12 of
    // 12".
    const auto row = std::min<long long>(static_cast<long long>(progress.index) + 1, progress.total);
    // The file name is filled in last, so a "%1" in it is not replaced.
    return QStringLiteral("%1 of %2: %3")
        .arg(row)
        .arg(static_cast<long long>(progress.total))
        .arg(QString::fromStdString(progress.currentFilename));
}

double overallFraction(const HandoffProgress& progress) {
    if (progress.total < 1) return 0;
    // With index 2 of 4 rows and 50 of 100 bytes done, the result is (2 + 0.5) / 4 = 0.625.
    const double row = progress.bytesTotal != 0
                           ? std::min(static_cast<double>(progress.bytesDone) / static_cast<double>(progress.bytesTotal), 1.0)
                           : progress.rowProgress;
    return (static_cast<double>(progress.index) + row) / static_cast<double>(progress.total);
}

QString percentText(const HandoffProgress& progress) { return export_running::percentText(overallFraction(progress)); }

QString phaseLabel(HandoffProgress::Phase phase) {
    using Phase = HandoffProgress::Phase;
    // Without a default case, compilers can warn when a new phase has no label.
    switch (phase) {
    case Phase::starting: return QStringLiteral("Starting…");
    case Phase::copyingMedia: return QStringLiteral("Copying media");
    case Phase::extractingSubclip: return QStringLiteral("Extracting subclip");
    case Phase::generatingThumbnail: return QStringLiteral("Generating thumbnail");
    case Phase::generatingFilmstrip: return QStringLiteral("Generating filmstrip");
    case Phase::copyingHD: return QStringLiteral("Encoding HD copy");
    case Phase::writingProject: return QStringLiteral("Writing project file");
    case Phase::done: return QStringLiteral("Row done");
    }
    return {};
}

std::optional<QString> bytesText(const HandoffProgress& progress) {
    if (progress.bytesTotal == 0) return std::nullopt;
    return QString::fromStdString(numfmt::byteCount(progress.bytesDone) + " / " + numfmt::byteCount(progress.bytesTotal));
}

}  // namespace dorvik::handoff_running
