/*
 * Builds the callbacks that turn a byte count or fraction from media work into progress reports,
 * each keeping the row index current when it was made.
 */
#include "handoff/HandoffRunState.h"

namespace dorvik {

std::function<void(uint64_t)> HandoffRunState::byteCopyReporter(const std::string& fileName,
                                                                uint64_t bytesTotal) const {
    HandoffProgress report{rowIndex, total, fileName, HandoffProgress::Phase::copyingMedia, 0, bytesTotal, 0.0};
    // Captures copies rather than the state, so a late call never reads a state that is gone.
    return [context = QPointer<QObject>(context), progress = progress, report](uint64_t bytesDone) mutable {
        report.bytesDone = bytesDone;
        if (!context || !progress) return;
        // Queued to the context's thread, carrying the report as it stood at this call.
        QMetaObject::invokeMethod(
            context.data(), [progress, report] { progress(report); }, Qt::QueuedConnection);
    };
}

std::function<void(double)> HandoffRunState::exportReporter(const std::string& fileName) const {
    // Captures this, so the state must outlive the callback, which reports directly on the calling
    // thread.
    return [this, report = HandoffProgress{rowIndex, total, fileName, HandoffProgress::Phase::copyingMedia, 0, 0,
                                           0.0}](double fraction) mutable {
        report.rowProgress = fraction;
        this->report(report);
    };
}

std::function<void(double)> HandoffRunState::extractionReporter(const std::string& fileName) const {
    return [this, report = HandoffProgress{rowIndex, total, fileName, HandoffProgress::Phase::extractingSubclip, 0, 0,
                                           0.0}](double fraction) mutable {
        // Extraction spans the first 0.6 of the row: fraction 0.5 reports 0.3.
        report.rowProgress = 0.6 * fraction;
        this->report(report);
    };
}

}  // namespace dorvik
