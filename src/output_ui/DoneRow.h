#pragma once
// One row of a done screen's lists: a file the run wrote, or one it failed or cancelled, with what its row
// shows and the file its Reveal button shows (none: the row has no button).
#include "output_ui/ExportDoneTexts.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace dorvik {

struct DoneRow {
    enum class Mark { succeeded, failed, cancelled };

    std::string key;    // unique in its list: the position in the result and the row's id
    std::string rowId;  // the export row's id, or the hand-off clip's
    Mark mark = Mark::succeeded;
    QString name;       // a file name: monospaced, shortened in the middle
    export_done::HdBadge badge = export_done::HdBadge::none;
    // Under the name, at most two lines: why a failed or cancelled row has no file, or why a written one has no HD
    // copy.
    QString error;
    std::optional<std::filesystem::path> reveal;

    bool operator==(const DoneRow&) const = default;
};

struct DoneRowKey {
    const std::string& operator()(const DoneRow& row) const { return row.key; }
};

}  // namespace dorvik
