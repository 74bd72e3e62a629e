#pragma once
// The file-naming choices of an export or a hand-off. How the parts become a file name is the export
// engine's affair; this is only the stored form (also embedded in the export manifest).
#include "model/DescribedRecord.h"
#include "model/StringEnum.h"

#include <cstddef>
#include <optional>
#include <string>

namespace dorvik {

struct ExportNamingOptions {
    enum class NumberingMode { off, originalFileNumber, sequential };

    bool keepOriginalForWholeVideos = true;
    std::optional<std::string> baseName;  // empty after trimming counts as absent when naming
    bool includeShootDate = false;
    bool includeOriginalFilename = true;
    bool includeOriginalFileNumber = false;
    NumberingMode numberingMode = NumberingMode::off;
    bool includeSubclipLabel = true;
    bool includeSelectType = false;

    // What a new export or hand-off starts from (the member initialisers above).
    static ExportNamingOptions startingValues() { return {}; }

    friend bool operator==(const ExportNamingOptions&, const ExportNamingOptions&) = default;
};

BOOST_DESCRIBE_STRUCT(ExportNamingOptions, (),
                      (keepOriginalForWholeVideos, baseName, includeShootDate, includeOriginalFilename,
                       includeOriginalFileNumber, numberingMode, includeSubclipLabel, includeSelectType))

template <>
struct EnumStrings<ExportNamingOptions::NumberingMode> {
    using E = ExportNamingOptions::NumberingMode;
    static constexpr std::string_view name = "NumberingMode";
    static constexpr std::array table{
        std::pair{E::off, std::string_view("off")},
        std::pair{E::originalFileNumber, std::string_view("original-file-number")},
        std::pair{E::sequential, std::string_view("sequential")},
    };
};

}  // namespace dorvik
