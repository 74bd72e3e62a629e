/*
 * Builds the sentence shown while a project waits: who holds it, the file's name without its
 * folders and, only when wait.unseen is set, how long a turn left behind can stand.
 */
#include "store/TurnWaitText.h"

#include <chrono>

namespace dorvik {

QString turnWaitText(const TurnWait& wait, const std::filesystem::path& projectFile) {
    const QString name = QString::fromStdString(projectFile.filename().string());
    QString who = QStringLiteral("another instance of Quivane Dorvik");
    // A user is named only together with a host; with an empty host the general wording stands,
    // even if a user is known.
    if (!wait.host.empty()) {
        who = QStringLiteral("Quivane Dorvik on “") + QString::fromStdString(wait.host) + QStringLiteral("”");
        if (!wait.user.empty())
            who += QStringLiteral(" (user “") + QString::fromStdString(wait.user) + QStringLiteral("”)");
    }
    QString text =
        QStringLiteral("Waiting for ") + who + QStringLiteral(" to finish with “") + name + QStringLiteral("”.");
    if (!wait.unseen) return text;
    // A holder whose end this machine cannot see: a turn it left stands until it has outlived any holder.
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(wait.outlived).count();
    // Whole minutes read as minutes, the rest as seconds: 59.2 s was rounded up to 60 and gives "1
    // minute", 90 gives "90 seconds", 0 gives "0 seconds".
    const QString stands =
        seconds % 60 == 0 && seconds >= 60
            ? (seconds == 60 ? QStringLiteral("1 minute") : QString::number(seconds / 60) + QStringLiteral(" minutes"))
            : (seconds == 1 ? QStringLiteral("1 second") : QString::number(seconds) + QStringLiteral(" seconds"));
    return text + QStringLiteral(" If it stopped while it held the project, the project is free again within ") +
           stands + QStringLiteral(".");
}

}  // namespace dorvik
