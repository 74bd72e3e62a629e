#pragma once
// One planned output row of an export: a whole clip or a subclip, with every path absolute and its file names
// already chosen.
#include "export/ExportRowKind.h"
#include "model/ColorAdjustment.h"
#include "model/Hasher.h"

#include <optional>
#include <string>

namespace dorvik {

struct ExportRowJob {
    std::string id;  // "whole:" + clip id, or "sub:" + clip id + ":" + subclip id
    ExportRowKind kind = ExportRowKind::wholeClip;
    std::string sourcePath;
    std::string destinationPath;  // in hd-only output, the 1080p file
    std::optional<double> inSeconds;   // subclips, handles applied
    std::optional<double> outSeconds;  // subclips
    std::optional<std::string> sidecarSource;
    std::optional<std::string> sidecarDestination;
    std::string parentVideoId;
    std::optional<std::string> subclipId;
    std::optional<std::string> hdDestinationPath;
    std::string originalFilename;
    std::string proposedName;  // shown in progress and used as the clip's name in source-guard messages
    std::optional<ColorAdjustment> colorAdjustment;
    // The file the clip was copied from on import, when there is one: the sidecar may name the clip by it.
    std::optional<std::string> originalSourcePath = {};
    // The clip's file is known not to be its own (ClipFileResolver): the row is refused unread.
    bool sourceIsForeign = false;

    friend bool operator==(const ExportRowJob&, const ExportRowJob&) = default;
};

BOOST_DESCRIBE_STRUCT(ExportRowJob, (),
                      (id, kind, sourcePath, destinationPath, inSeconds, outSeconds, sidecarSource, sidecarDestination,
                       parentVideoId, subclipId, hdDestinationPath, originalFilename, proposedName, colorAdjustment,
                       originalSourcePath, sourceIsForeign))

}  // namespace dorvik

template <>
struct std::hash<dorvik::ExportRowJob> : dorvik::DescribedHash<dorvik::ExportRowJob> {};
