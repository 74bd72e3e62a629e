/*
 * Runs one of two LogFormatDetector functions on a clip's file: both methods pass the path and
 * their detector to onOpenedAsset, which loads the asset first.
 */
#include "store/LogFormatDetectionService.h"

#include "color/engine/LogFormatDetector.h"
#include "platform/media/MediaAsset.h"

namespace dorvik {

namespace {

using Guess = ProjectStoreServices::LogFormatDetection::Guess;

template <typename Detector>
QCoro::Task<Guess> onOpenedAsset(std::filesystem::path source, Detector detector) {
    try {
        const MediaAssetLoad load = co_await MediaAsset::load(std::move(source));
        // Awaited here rather than handed on, so that `load` and its asset outlive the detector's
        // run.
        if (load.ok()) co_return co_await detector(*load.asset);
    } catch (const std::exception&) {
    }
    // Reached when the load is not ok, or when it or the detector throws a std::exception.
    co_return Guess{std::nullopt, 0.0};
}

}  // namespace

QCoro::Task<Guess> LogFormatDetectionService::detectFromMetadata(std::filesystem::path source) {
    return onOpenedAsset(std::move(source), &LogFormatDetector::detectFromMetadata);
}

QCoro::Task<Guess> LogFormatDetectionService::detectFromTransferFunction(std::filesystem::path source) {
    return onOpenedAsset(std::move(source), &LogFormatDetector::detectFromTransferFunction);
}

}  // namespace dorvik
