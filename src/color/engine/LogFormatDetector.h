#pragma once
// Guesses the camera log curve a clip was recorded in, from its media file alone: first from log names in
// the container's metadata, then from the transfer function of the first video track. Stateless and
// reentrant; nothing here throws, and every failure to read counts as nothing found.
#include "model/DetectedLogFormat.h"

#include <QCoro/QCoroTask>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvik {

class MediaAsset;
struct MediaMetadataItem;

namespace LogFormatDetector {

// A format (absent when nothing was found) and its confidence in 0...1.
using Finding = std::pair<std::optional<DetectedLogFormat>, double>;
// The combined result: always a format.
using Detection = std::pair<DetectedLogFormat, double>;

inline constexpr double kMetadataConfidence = 0.95;
inline constexpr double kRec709Confidence = 0.9;
inline constexpr double kOtherTransferConfidence = 0.6;

// Log names as lower-case substrings; the first row that occurs in the text wins, so the order matters
// ("s-log3" must win over "clog2" in a text that holds both).
inline constexpr std::array<std::pair<std::string_view, DetectedLogFormat>, 12> kPatterns{{
    {"s-log3", DetectedLogFormat::sonySLog3},
    {"slog3", DetectedLogFormat::sonySLog3},
    {"s-log2", DetectedLogFormat::sonySLog2},
    {"slog2", DetectedLogFormat::sonySLog2},
    {"v-log", DetectedLogFormat::panasonicVLog},
    {"vlog", DetectedLogFormat::panasonicVLog},
    {"canon log 2", DetectedLogFormat::canonCLog2},
    {"clog2", DetectedLogFormat::canonCLog2},
    {"c-log2", DetectedLogFormat::canonCLog2},
    {"canon log 3", DetectedLogFormat::canonCLog3},
    {"clog3", DetectedLogFormat::canonCLog3},
    {"c-log3", DetectedLogFormat::canonCLog3},
}};

// Looks for log names in the metadata of an opened asset.
QCoro::Task<Finding> detectFromMetadata(MediaAsset asset);
// Reads the transfer function of the asset's first video track: Rec. 709 or some other declared curve.
QCoro::Task<Finding> detectFromTransferFunction(MediaAsset asset);
// Opens the file off the calling thread and runs the metadata detector, then the transfer-function
// detector; (unknown, 0) when neither finds anything.
QCoro::Task<Detection> detect(std::filesystem::path file);
// The same for an asset opened already, on the calling thread.
Detection detectIn(const MediaAsset& asset);

// The searched text: for each item, common items first and then all items (so an item can appear twice),
// a blank and its lower-cased string value when it has one, then a blank and its lower-cased common key.
std::string metadataText(const std::vector<MediaMetadataItem>& common, const std::vector<MediaMetadataItem>& all);
// The first pattern row found in an already lower-cased text.
std::optional<DetectedLogFormat> matchLogName(std::string_view lowerText);
// The finding for a declared transfer function (absent when the track declares none).
Finding transferFunctionFinding(const std::optional<std::string>& transferFunction);

}  // namespace LogFormatDetector

}  // namespace dorvik
