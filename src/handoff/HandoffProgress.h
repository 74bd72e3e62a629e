#pragma once
// One progress report of a hand-off run. The screen keeps the latest and takes a new one only when it differs.
#include "model/Hasher.h"
#include "model/StringEnum.h"

#include <cstdint>
#include <string>

namespace dorvik {

struct HandoffProgress {
    enum class Phase {
        starting,
        copyingMedia,
        extractingSubclip,
        generatingThumbnail,
        generatingFilmstrip,
        copyingHD,
        writingProject,
        done
    };

    int64_t index = 0;  // the row's 0-based position; equal to total in the final report
    int64_t total = 0;
    std::string currentFilename;  // the media file being made, or the project file in the final report
    Phase phase = Phase::starting;
    uint64_t bytesDone = 0;   // during a whole clip's byte copy
    uint64_t bytesTotal = 0;  // the clip's file size, in a whole-clip row's first and byte-copy reports
    double rowProgress = 0;   // 0…1 of the current row

    friend bool operator==(const HandoffProgress&, const HandoffProgress&) = default;
};

template <>
struct EnumStrings<HandoffProgress::Phase> {
    using E = HandoffProgress::Phase;
    static constexpr std::string_view name = "HandoffProgress.Phase";
    static constexpr std::array table{
        std::pair{E::starting, std::string_view("starting")},
        std::pair{E::copyingMedia, std::string_view("copyingMedia")},
        std::pair{E::extractingSubclip, std::string_view("extractingSubclip")},
        std::pair{E::generatingThumbnail, std::string_view("generatingThumbnail")},
        std::pair{E::generatingFilmstrip, std::string_view("generatingFilmstrip")},
        std::pair{E::copyingHD, std::string_view("copyingHD")},
        std::pair{E::writingProject, std::string_view("writingProject")},
        std::pair{E::done, std::string_view("done")},
    };
};

BOOST_DESCRIBE_STRUCT(HandoffProgress, (), (index, total, currentFilename, phase, bytesDone, bytesTotal, rowProgress))

}  // namespace dorvik

template <>
struct std::hash<dorvik::HandoffProgress> : dorvik::DescribedHash<dorvik::HandoffProgress> {};
