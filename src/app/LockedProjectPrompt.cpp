#include "app/LockedProjectPrompt.h"

namespace dorvik::locked_project {

LockedProjectPrompt prompt(const std::filesystem::path& projectFile, const ProjectLockInspection& found) {
    const ProjectLockHolder holder = found.holder.value_or(ProjectLockHolder{});
    const QString name = QString::fromStdString(projectFile.filename().string());
    const QString host = holder.host.empty() ? QStringLiteral("an unnamed machine")
                                             : QStringLiteral("“%1”").arg(QString::fromStdString(holder.host));
    const QString user =
        holder.user.empty() ? QString() : QStringLiteral(" (user “%1”)").arg(QString::fromStdString(holder.user));
    const QString pid = QString::number(holder.pid);
    // One arg() call for all the parts, so that a name holding "%2" is never read as a place holder.
    const QString where =
        found.state == ProjectLockState::otherMachine
            ? QStringLiteral("“%1” is open in Quivane Dorvik on another machine, %2%3, as process %4. Whether that "
                             "process is still running cannot be checked from here.")
                  .arg(name, host, user, pid)
            : QStringLiteral("“%1” is open in Quivane Dorvik process %2 on this machine, %3%4.").arg(name, pid, host, user);
    return {QStringLiteral("This project is open in another instance of Quivane Dorvik."),
            where + QStringLiteral(" Changes made in both at once can be lost. Open it anyway?"), kOpenAnyway, kCancel};
}

}  // namespace dorvik::locked_project
