#pragma once
// What the shell needs of the project store, behind one small interface: the screens and the menu
// route on it, and tests drive them with a fake. ProjectStoreShell adapts the real store.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct Project;

struct RecentProjectRow {
    QString id;
    QString name;
    QString filePath;
    QDateTime lastOpenedAt;
    qint64 videoCount = 0;
};

class ShellStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The open project, or null.
    virtual const Project* project() const = 0;
    virtual bool isDirty() const = 0;
    // Changes with every open, creation and close, so an edit of the open project is told apart from
    // another project taking its place.
    virtual std::uint64_t session() const = 0;
    // The full sentence of the store's last error, if any, and whether it is a failed save.
    virtual std::optional<QString> lastErrorText() const = 0;
    virtual bool lastErrorIsSaveFailure() const = 0;
    // Whether the unsaved edits are safe in a copy that the last save wrote instead of the project file.
    virtual bool editsKeptAside() const { return false; }
    virtual void clearLastError() = 0;
    // Records a creation that failed before the store was asked to write anything.
    virtual void setCreateFailed(const QString& reason) = 0;
    virtual void setPendingImportOnLoad(bool pending) = 0;
    // Whom opening, saving or closing the project waits for while its wait for the project's turn lasts.
    virtual std::optional<QString> turnWaitText() const { return std::nullopt; }
    // The open project's edit history, as the Edit menu offers it.
    virtual bool canUndo() const = 0;
    virtual bool canRedo() const = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;

    virtual QCoro::Task<> open(std::filesystem::path file) = 0;
    virtual QCoro::Task<> flushAndSave() = 0;
    virtual QCoro::Task<> close() = 0;
    virtual QCoro::Task<bool> createProject(Project project, std::filesystem::path file) = 0;
    virtual QCoro::Task<> importLegacyProject(std::filesystem::path legacy, std::filesystem::path target) = 0;
    virtual QCoro::Task<> importSelloSelects(std::filesystem::path triage, std::filesystem::path target) = 0;
    virtual QCoro::Task<> forgetRecentProject(std::string filePath) = 0;
    // The recent projects, newest first.
    virtual QCoro::Task<std::vector<RecentProjectRow>> recentProjects() = 0;

signals:
    void projectChanged();
    void lastErrorChanged();
    void recentProjectsChanged();
    // canUndo or canRedo may have changed.
    void historyChanged();
    void turnWaitChanged();
};

}  // namespace dorvik
