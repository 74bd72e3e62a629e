/*
 * Turns a posted command name into its own Qt signal through a fixed lookup table, then announces
 * the same name on the general signal for listeners that follow every command.
 */
#include "app/CommandBus.h"

namespace dorvik {

const std::array<QString, 8>& command::allNames() {
    static const std::array<QString, 8> names = {kNewProject, kOpenProject, kImportSelloSelects, kImport,
                                                 kExport,     kSelectsHandoff, kShowWelcomeTour, kResetTips};
    return names;
}

CommandBus::CommandBus(QObject* parent) : QObject(parent) {}

bool CommandBus::post(const QString& name) {
    using Signal = void (CommandBus::*)();
    // The array size must equal the number of rows: a spare row would hold null pointers, which
    // the loop below dereferences.
    static const std::array<std::pair<const QString*, Signal>, 8> table = {{
        {&command::kNewProject, &CommandBus::newProjectRequested},
        {&command::kOpenProject, &CommandBus::openProjectRequested},
        {&command::kImportSelloSelects, &CommandBus::importSelloSelectsRequested},
        {&command::kImport, &CommandBus::importRequested},
        {&command::kExport, &CommandBus::exportRequested},
        {&command::kSelectsHandoff, &CommandBus::selectsHandoffRequested},
        {&command::kShowWelcomeTour, &CommandBus::showWelcomeTourRequested},
        {&command::kResetTips, &CommandBus::resetTipsRequested},
    }};
    for (const auto& [known, signal] : table) {
        if (*known == name) {
            (this->*signal)();
            emit posted(name);
            return true;
        }
    }
    // A name without a row emits nothing, not even posted().
    return false;
}

}  // namespace dorvik
