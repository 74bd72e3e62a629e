#pragma once
// What the open project's header bar says: the application's name (which closes the project), the open
// project's name, and the names and tooltips of its two buttons.
#include <QString>

#include <optional>

namespace dorvik {

struct Project;

namespace project_header {

inline const QString kTitle = QStringLiteral("Quivane Dorvik");
inline const QString kTitleToolTip = QStringLiteral("Close project and return to Home");
inline const QString kSeparator = QStringLiteral("/");
inline const QString kShortcutsLabel = QStringLiteral("Keyboard shortcuts");
inline const QString kShortcutsToolTip = QStringLiteral("Keyboard shortcuts (?)");
inline const QString kUserGuideLabel = QStringLiteral("User Guide");
inline const QString kUserGuideToolTip = QStringLiteral("Open Quivane Dorvik User Guide (Ctrl+?)");

inline const QString kAppSymbol = QStringLiteral("play.rectangle.fill");
inline const QString kShortcutsSymbol = QStringLiteral("questionmark.circle");
inline const QString kUserGuideSymbol = QStringLiteral("book.fill");

// The project name shown after the separator; none while no project is open (the separator stays).
std::optional<QString> projectName(const Project* project);

}  // namespace project_header
}  // namespace dorvik
