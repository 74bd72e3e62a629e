#include "app/QuitGuard.h"

namespace dorvik::quit_guard {

QCoro::Task<bool> shouldQuit(QuitHooks hooks) {
    if (!hooks.isDirty || !hooks.isDirty()) co_return true;
    co_await hooks.flushAndSave();
    const std::optional<QString> error = hooks.saveError ? hooks.saveError() : std::nullopt;
    if (!error && (!hooks.isDirty() || (hooks.editsKeptAside && hooks.editsKeptAside()))) co_return true;
    const QString message =
        (error ? *error : QStringLiteral("The latest changes are not saved.")) +
        QStringLiteral("\n\nIf you quit now, the project file keeps what it held at its last successful save.");
    co_return hooks.confirmQuitAfterFailure && hooks.confirmQuitAfterFailure(message);
}

}  // namespace dorvik::quit_guard
