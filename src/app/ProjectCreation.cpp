#include "app/ProjectCreation.h"

#include "platform/base/Uuid.h"
#include "app/ShellStore.h"

#include <system_error>

namespace dorvik::project_creation {
namespace {
std::optional<std::string> utf8(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return text->toStdString();
}
}  // namespace

FilePanelRequest savePanelRequest(const QString& name, bool createProjectFolder) {
    FilePanelRequest r;
    if (createProjectFolder) {
        r.defaultName = name;
        r.message = QStringLiteral("Choose where to create the \"") + name + QStringLiteral("\" project folder.");
        r.nameFieldLabel = QStringLiteral("Folder name:");
    } else {
        r.defaultName = name + QStringLiteral(".qvdorvik");
        r.message = QStringLiteral("Choose where to save the .qvdorvik file.");
        r.nameFilters = {QStringLiteral("Quivane Dorvik projects (*.qvdorvik)")};
    }
    return r;
}

Project initialProject(const NewProjectDetails& d, const std::filesystem::path& file, Date now, std::string id) {
    Project p;
    p.id = std::move(id);
    p.name = d.name.toStdString();
    p.filePath = file.string();
    p.projectName = p.name;
    p.shootDate = utf8(d.shootDate);
    p.clientOrSeries = utf8(d.clientOrSeries);
    p.location = utf8(d.location);
    p.notes = utf8(d.notes);
    p.createdAt = now;
    p.updatedAt = now;
    p.schemaVersion = Project::kCurrentSchemaVersion;
    return p;
}

QCoro::Task<bool> createProject(NewProjectForm& form, FilePanels& panels, ShellStore& store,
                                std::function<void(bool)> setCreating) {
    if (!form.canCreate()) co_return false;
    const QString name = form.trimmedName();
    const bool folder = form.createProjectFolder;
    const auto chosen = panels.chooseSaveLocation(savePanelRequest(name, folder));
    if (!chosen) co_return false;
    const auto file = NewProjectForm::projectFileLocation(*chosen, folder, name);
    // The panel confirmed replacing what it showed; a project file inside an existing folder it never saw.
    std::error_code taken;
    if (file != *chosen &&
        std::filesystem::symlink_status(file, taken).type() != std::filesystem::file_type::not_found &&
        !panels.confirmReplace(file))
        co_return false;
    setCreating(true);
    const NewProjectDetails details = form.details();
    store.setPendingImportOnLoad(true);
    store.clearLastError();

    bool created = false;
    std::error_code ec;
    if (folder && !std::filesystem::create_directories(*chosen, ec) && !std::filesystem::is_directory(*chosen)) {
        const std::string reason = ec ? ec.message() : std::string("a file of that name is in the way");
        store.setCreateFailed(QString::fromStdString("The folder " + chosen->string() + " could not be created: " +
                                                     reason + "."));
    } else {
        // One instant for createdAt, updatedAt and the store's last-save time.
        Project first = initialProject(details, file, std::chrono::system_clock::now(), newUuidString());
        created = co_await store.createProject(std::move(first), file);
        created = created && store.project() != nullptr;
    }
    // The workspace opens the footage import when a new project is first shown, and only then.
    store.setPendingImportOnLoad(created);
    setCreating(false);
    co_return created;
}

}  // namespace dorvik::project_creation
