#pragma once
// One progress report of an export run. Screens keep the last report and take a new one only when it differs.
#include "export/ExportRowKind.h"
#include "model/Hasher.h"
#include "model/StringEnum.h"

#include <cstdint>
#include <string>

namespace dorvik {

struct ExportProgress {
    enum class Phase { starting, inProgress, hdEncoding, done };

    int64_t index = 0;  // the row's position while it runs, one more once it is done
    int64_t total = 0;
    std::string currentFilename;
    std::string currentMode;  // "fast-copy", "accurate-transcode" or "hd"
    ExportRowKind kind = ExportRowKind::wholeClip;
    Phase phase = Phase::starting;
    uint64_t bytesDone = 0;   // during a byte copy
    uint64_t bytesTotal = 0;  // not filled in by the engine
    double rowProgress = 0;   // fraction of the current media export

    friend bool operator==(const ExportProgress&, const ExportProgress&) = default;
};

template <>
struct EnumStrings<ExportProgress::Phase> {
    using E = ExportProgress::Phase;
    static constexpr std::string_view name = "ExportProgress.Phase";
    static constexpr std::array table{
        std::pair{E::starting, std::string_view("starting")},
        std::pair{E::inProgress, std::string_view("in-progress")},
        std::pair{E::hdEncoding, std::string_view("hd-encoding")},
        std::pair{E::done, std::string_view("done")},
    };
};

BOOST_DESCRIBE_STRUCT(ExportProgress, (),
                      (index, total, currentFilename, currentMode, kind, phase, bytesDone, bytesTotal, rowProgress))

}  // namespace dorvik

template <>
struct std::hash<dorvik::ExportProgress> : dorvik::DescribedHash<dorvik::ExportProgress> {};
