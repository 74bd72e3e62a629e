#pragma once
// One finished export run as the project records it: its settings, naming options and outcome counts.
#include "model/DescribedRecord.h"
#include "model/ExportNamingOptions.h"
#include "model/Iso8601Date.h"
#include "model/OutputMode.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace dorvik {

struct ExportBatch {
    // How media are produced (also the mode of a hand-off).
    enum class Mode { fastCopy, accurateTranscode };

    std::string id;  // upper-case UUID made when the run starts; names the run's manifest
    std::string outputFolder;
    Mode mode = Mode::fastCopy;
    bool includeWholeVideoSelects = true;
    bool includeSubclipSelects = true;
    double subclipHandleSeconds = 0;
    ExportNamingOptions namingOptions;
    Date createdAt{};
    std::optional<Date> completedAt;
    int64_t succeededCount = 0;
    int64_t failedCount = 0;     // failed for a reason other than cancellation
    int64_t cancelledCount = 0;  // not exported because the run was cancelled
    bool cancelled = false;
    std::optional<OutputMode> outputMode;

    friend bool operator==(const ExportBatch&, const ExportBatch&) = default;
};

BOOST_DESCRIBE_STRUCT(ExportBatch, (),
                      (id, outputFolder, mode, includeWholeVideoSelects, includeSubclipSelects, subclipHandleSeconds,
                       namingOptions, createdAt, completedAt, succeededCount, failedCount, cancelledCount, cancelled,
                       outputMode))

template <>
struct EnumStrings<ExportBatch::Mode> {
    static constexpr std::string_view name = "ExportBatch.Mode";
    static constexpr std::array table{
        std::pair{ExportBatch::Mode::fastCopy, std::string_view("fast-copy")},
        std::pair{ExportBatch::Mode::accurateTranscode, std::string_view("accurate-transcode")},
    };
};

}  // namespace dorvik
