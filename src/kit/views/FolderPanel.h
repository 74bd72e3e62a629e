#pragma once
// The modal chooser of one folder (new folders can be made in it), always with a title of its own: without one
// Qt's dialog shows its default caption.
#include <QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace dorvik::folder_panel {

// The folder chosen, or none when cancelled; starts in `start` (the dialog's default place without one).
std::optional<std::filesystem::path> choose(QWidget* parent, const QString& title,
                                            const std::optional<std::filesystem::path>& start);

}  // namespace dorvik::folder_panel
