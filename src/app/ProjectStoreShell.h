#pragma once
// The shell's view of the application's ProjectStore.
#include "app/ShellStore.h"

namespace dorvik {

class ProjectStore;
class ProjectImporter;

class ProjectStoreShell : public ShellStore {
    Q_OBJECT
public:
    ProjectStoreShell(ProjectStore& store, ProjectImporter& importer, QObject* parent = nullptr);

    ProjectStore& store() const { return store_; }

    const Project* project() const override;
    bool isDirty() const override;
    std::uint64_t session() const override;
    std::optional<QString> lastErrorText() const override;
    bool lastErrorIsSaveFailure() const override;
    bool editsKeptAside() const override;
    void clearLastError() override;
    void setCreateFailed(const QString& reason) override;
    void setPendingImportOnLoad(bool pending) override;
    std::optional<QString> turnWaitText() const override;
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;

    QCoro::Task<> open(std::filesystem::path file) override;
    QCoro::Task<> flushAndSave() override;
    QCoro::Task<> close() override;
    QCoro::Task<bool> createProject(Project project, std::filesystem::path file) override;
    QCoro::Task<> importLegacyProject(std::filesystem::path legacy, std::filesystem::path target) override;
    QCoro::Task<> importSelloSelects(std::filesystem::path triage, std::filesystem::path target) override;
    QCoro::Task<> forgetRecentProject(std::string filePath) override;
    QCoro::Task<std::vector<RecentProjectRow>> recentProjects() override;

private:
    ProjectStore& store_;
    ProjectImporter& importer_;
};

}  // namespace dorvik
