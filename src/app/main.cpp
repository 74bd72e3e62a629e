#include "app/ShellStore.h"
#include "model/Project.h"
#include "app/views/MainWindow.h"
#include "app/views/QtFilePanels.h"
#include "platform/Settings.h"
#include "platform/update/UpdaterController.h"

#include <QApplication>

namespace {

// Stands in for the project store until its file services are wired: no project can be opened yet.
class NoProjectStore : public dorvik::ShellStore {
public:
    const dorvik::Project* project() const override { return nullptr; }
    bool isDirty() const override { return false; }
    std::optional<QString> lastErrorText() const override { return error_; }
    bool lastErrorIsSaveFailure() const override { return false; }
    void clearLastError() override {
        error_.reset();
        emit lastErrorChanged();
    }
    void setCreateFailed(const QString& reason) override { fail(QStringLiteral("Create failed: ") + reason); }
    void setPendingImportOnLoad(bool) override {}
    QCoro::Task<> open(std::filesystem::path) override {
        fail(QStringLiteral("Open failed: Projects cannot be opened in this build yet."));
        co_return;
    }
    QCoro::Task<> flushAndSave() override { co_return; }
    QCoro::Task<> close() override { co_return; }
    QCoro::Task<bool> createProject(dorvik::Project, std::filesystem::path) override {
        fail(QStringLiteral("Create failed: Projects cannot be created in this build yet."));
        co_return false;
    }
    QCoro::Task<> importLegacyProject(std::filesystem::path, std::filesystem::path) override { return open({}); }
    QCoro::Task<> importSelloSelects(std::filesystem::path, std::filesystem::path) override { return open({}); }
    QCoro::Task<> forgetRecentProject(std::string) override { co_return; }
    QCoro::Task<std::vector<dorvik::RecentProjectRow>> recentProjects() override { co_return {}; }

private:
    void fail(const QString& text) {
        error_ = text;
        emit lastErrorChanged();
    }
    std::optional<QString> error_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quivane"));
    QApplication::setApplicationName(QStringLiteral("Quivane Dorvik"));
    QApplication::setApplicationVersion(QStringLiteral(DORVIK_VERSION));
    // The main window decides when the application may end (unsaved changes are saved first).
    QApplication::setQuitOnLastWindowClosed(false);

    dorvik::UpdaterController updater;
    dorvik::Settings settings;
    NoProjectStore store;
    dorvik::QtFilePanels panels;
    dorvik::MainWindow window(store, updater, settings, panels);
    panels.setParent(&window);
    QObject::connect(&window, &dorvik::MainWindow::quitApproved, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}
