#pragma once
// Where file panels open: the folder a flow asks for, else the last folder the user chose a file in
// (remembered across launches), else the home folder; never the process's working directory.
#include <QString>

#include <filesystem>

namespace dorvik {

class Settings;

namespace panel_folder {

inline const QString kLastFolderKey = QStringLiteral("Quivane.Dorvik.LastPanelFolder");

// `requested` when set; otherwise `lastUsed` while it is still an existing folder; otherwise `home`.
QString startFolder(const QString& requested, const QString& lastUsed, const QString& home);
// The folder that holds a file chosen in a panel.
QString folderOf(const std::filesystem::path& chosen);

// The same rules over the stored preference and the user's home folder.
QString startFolder(const Settings& settings, const QString& requested);
void remember(Settings& settings, const std::filesystem::path& chosen);

}  // namespace panel_folder
}  // namespace dorvik
