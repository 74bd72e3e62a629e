/*
 * Words the warning shown before opening a project file that other processes may hold. prompt()
 * takes the named records out of an inspection and follows one of two routes: two or more are
 * phrased by instance() and joined by listed(), while one or none becomes a single sentence. Both
 * routes draw host and user wording from the same helpers and end with the same two button labels.
 * The code only builds text from its arguments; it opens nothing and changes no lock.
 */
#include "app/LockedProjectPrompt.h"

#include <QStringList>

namespace dorvik::locked_project {
namespace {

// The quotation marks belong to the returned text, so callers add none. An empty host gives a bare
// phrase that still fits after "on another machine, ".
QString hostOf(const ProjectLockHolder& holder) {
    return holder.host.empty() ? QStringLiteral("an unnamed machine")
                               : QStringLiteral("“%1”").arg(QString::fromStdString(holder.host));
}

// Brings its own leading space and brackets, which is why the callers' patterns put its place
// holder directly after the host's. Without a user it adds nothing, so no stray gap is left.
QString userOf(const ProjectLockHolder& holder) {
    return holder.user.empty() ? QString() : QStringLiteral(" (user “%1”)").arg(QString::fromStdString(holder.user));
}

// "as process 12 on this machine, “studio-2” (user “ana”)": one instance among several.
QString instance(const ProjectLockRecord& record) {
    const QString pid = QString::number(record.holder.pid);
    // Every state other than otherMachine gets the "this machine" wording. The three-part arg()
    // fills all place holders in one pass, so a host holding "%3" stays as it is.
    return record.state == ProjectLockState::otherMachine ? QStringLiteral("as process %1 on another machine, %2%3")
                                                                .arg(pid, hostOf(record.holder), userOf(record.holder))
                                                          : QStringLiteral("as process %1 on this machine, %2%3")
                                                                .arg(pid, hostOf(record.holder), userOf(record.holder));
}

// "a and b", "a; b; and c": each part holds commas of its own.
QString listed(const QStringList& parts) {
    // One part comes back unchanged, two are joined by "and", and an empty list gives an empty
    // string.
    if (parts.size() < 3) return parts.join(QStringLiteral(" and "));
    // With parts a, b and c, mid(0, 2) joins to "a; b" and the last part is added as "; and c".
    // The early return guarantees that back() has an element.
    return parts.mid(0, parts.size() - 1).join(QStringLiteral("; ")) + QStringLiteral("; and ") + parts.back();
}

}  // namespace

LockedProjectPrompt prompt(const std::filesystem::path& projectFile, const ProjectLockInspection& found) {
    const QString name = QString::fromStdString(projectFile.filename().string());
    const std::vector<ProjectLockRecord> named = project_lock::namedBy(found);
    if (named.size() > 1) {
        QStringList instances;
        bool elsewhere = false;
        for (const ProjectLockRecord& record : named) {
            instances.push_back(instance(record));
            // One record from another machine is enough to add the caveat for the whole list;
            // later local records do not clear the flag.
            elsewhere = elsewhere || record.state == ProjectLockState::otherMachine;
        }
        const QString unchecked =
            elsewhere
                ? QStringLiteral(" Whether a process on another machine is still running cannot be checked from here.")
                : QString();
        // The file name is joined with + and never passes through arg(), so a "%1" in it stays
        // literal. Only the count, such as 3 for three named records, is filled in.
        return {QStringLiteral("This project is open in %1 other instances of Quivane Dorvik.").arg(named.size()),
                QStringLiteral("“") + name + QStringLiteral("” is open in Quivane Dorvik ") + listed(instances) +
                    QStringLiteral(".") + unchecked +
                    QStringLiteral(" Changes made in several instances at once can be lost. Open it anyway?"),
                kOpenAnyway, kCancel};
    }
    // With no named record the inspection's own holder and state are used, and a missing holder
    // becomes a default-constructed one so that the sentence can still be built. This line and the
    // next must branch on the same test, or the state could describe a different holder.
    const ProjectLockHolder holder = named.empty() ? found.holder.value_or(ProjectLockHolder{}) : named.front().holder;
    const ProjectLockState state = named.empty() ? found.state : named.front().state;
    const QString pid = QString::number(holder.pid);
    // One arg() call for all the parts, so that a name holding "%2" is never read as a place holder.
    const QString where =
        state == ProjectLockState::otherMachine
            ? QStringLiteral(
                  "“%1” is open in Quivane Dorvik on another machine, %2%3, as process %4. Whether that "
                  "process is still running cannot be checked from here.")
                  .arg(name, hostOf(holder), userOf(holder), pid)
            : QStringLiteral("“%1” is open in Quivane Dorvik process %2 on this machine, %3%4.")
                  .arg(name, pid, hostOf(holder), userOf(holder));
    return {QStringLiteral("This project is open in another instance of Quivane Dorvik."),
            where + QStringLiteral(" Changes made in both at once can be lost. Open it anyway?"), kOpenAnyway, kCancel};
}

}  // namespace dorvik::locked_project
