/*
 * Picks the folder a file panel starts in and stores the folder of a chosen file. remember()
 * writes the key that the Settings overload of startFolder() reads back before it applies the
 * plain overload's order.
 */
#include "app/PanelFolders.h"

#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace dorvik::panel_folder {

QString startFolder(const QString& requested, const QString& lastUsed, const QString& home) {
    // Taken without checking that it exists, unlike the last used folder.
    if (!requested.isEmpty()) return requested;
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir()) return lastUsed;
    return home;
}

QString folderOf(const std::filesystem::path& chosen) {
    return QString::fromStdString(chosen.parent_path().string());
}

QString startFolder(const Settings& settings, const QString& requested) {
    return startFolder(requested, settings.value(kLastFolderKey).toString(), QDir::homePath());
}

void remember(Settings& settings, const std::filesystem::path& chosen) {
    const QString folder = folderOf(chosen);
    // A bare file name has no parent folder; the one stored earlier is then kept.
    if (!folder.isEmpty()) settings.setValue(kLastFolderKey, folder);
}

}  // namespace dorvik::panel_folder
