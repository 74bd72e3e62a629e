/*
 * Turns a clip's metadata and the transfer function of its first video track into one format
 * guess. detect opens the file and passes the asset to detectIn, which tries metadataFinding first
 * and transferFinding only when that gave no format. metadataFinding joins the metadata into one
 * lower-cased text and searches it for the rows of kPatterns. The two single-step coroutines use
 * the same helpers on an asset that is open already.
 */
#include "color/engine/LogFormatDetector.h"

#include "platform/media/MediaAsset.h"

#include <QString>

namespace dorvik::LogFormatDetector {

namespace {

// Unicode lower case without the user's locale: a Turkish locale must not change what "S-LOG3" reads as.
std::string lowered(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

// The leading blank keeps neighbouring values apart: the items "s-log" and "3" give " s-log 3",
// which does not match "s-log3".
void appendItem(std::string& text, const MediaMetadataItem& item) {
    if (item.stringValue) text += ' ' + lowered(*item.stringValue);
    if (item.commonKey) text += ' ' + lowered(*item.commonKey);
}

}  // namespace

std::string metadataText(const std::vector<MediaMetadataItem>& common, const std::vector<MediaMetadataItem>& all) {
    std::string text;
    for (const MediaMetadataItem& item : common) appendItem(text, item);
    for (const MediaMetadataItem& item : all) appendItem(text, item);
    return text;
}

std::optional<DetectedLogFormat> matchLogName(std::string_view lowerText) {
    if (lowerText.empty()) return std::nullopt;
    for (const auto& [pattern, format] : kPatterns)
        if (lowerText.find(pattern) != std::string_view::npos) return format;
    return std::nullopt;
}

Finding transferFunctionFinding(const std::optional<std::string>& transferFunction) {
    if (!transferFunction) return {std::nullopt, 0.0};
    if (*transferFunction == transfer_function::kITU_R_709_2)
        return {DetectedLogFormat::rec709Standard, kRec709Confidence};
    // Another declared curve is still a finding: the format is present with the value unknown, at
    // 0.6, so detectIn returns it instead of falling through to (unknown, 0.0).
    return {DetectedLogFormat::unknown, kOtherTransferConfidence};
}

namespace {

// An exception while the metadata is read or matched counts as no finding, so detectIn still goes
// on to the transfer function.
Finding metadataFinding(const MediaAsset& asset) {
    try {
        if (auto format = matchLogName(metadataText(asset.commonMetadata(), asset.metadata())))
            return Finding{*format, kMetadataConfidence};
    } catch (const std::exception&) {
    }
    return Finding{std::nullopt, 0.0};
}

Finding transferFinding(const MediaAsset& asset) {
    const MediaTrack* video = asset.firstVideoTrack();
    if (!video) return Finding{std::nullopt, 0.0};
    return transferFunctionFinding(video->transferFunction);
}

}  // namespace

QCoro::Task<Finding> detectFromMetadata(MediaAsset asset) {
    // The asset holds its metadata already; the coroutine form keeps callers free to await it anywhere.
    co_return metadataFinding(asset);
}

QCoro::Task<Finding> detectFromTransferFunction(MediaAsset asset) { co_return transferFinding(asset); }

Detection detectIn(const MediaAsset& asset) {
    Finding finding = metadataFinding(asset);
    if (!finding.first) finding = transferFinding(asset);
    if (finding.first) return Detection{*finding.first, finding.second};
    return Detection{DetectedLogFormat::unknown, 0.0};
}

QCoro::Task<Detection> detect(std::filesystem::path file) {
    try {
        const MediaAsset asset = co_await MediaAsset::load(std::move(file));
        co_return detectIn(asset);
    } catch (const std::exception&) {
        // An unreadable file is simply a clip without a recognisable curve.
    }
    co_return Detection{DetectedLogFormat::unknown, 0.0};
}

}  // namespace dorvik::LogFormatDetector
