#pragma once
// Holds a quit back while the open project has unsaved changes until the store has saved. A save
// that fails does not end the application silently: the user sees why and chooses to quit anyway
// or to stay. Edits already safe in a copy, whose report the user has seen, hold nothing back.
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace dorvik {

struct QuitHooks {
    std::function<bool()> isDirty;
    std::function<QCoro::Task<void>()> flushAndSave;
    // The store's error after the save, as a sentence; none when it saved.
    std::function<std::optional<QString>()> saveError;
    // Shows the failure; true when the user chooses to quit anyway.
    std::function<bool(const QString& message)> confirmQuitAfterFailure;
    // Whether the edits that the save could not write into the project file are safe in a copy reported before.
    std::function<bool()> editsKeptAside;
};

namespace quit_guard {
inline const QString kFailureTitle = QStringLiteral("The project could not be saved");
inline const QString kQuitAnyway = QStringLiteral("Quit Anyway");
inline const QString kStay = QStringLiteral("Don't Quit");

// True when the application may terminate. Without a store (hooks unset) it terminates at once.
QCoro::Task<bool> shouldQuit(QuitHooks hooks);
}  // namespace quit_guard

}  // namespace dorvik
