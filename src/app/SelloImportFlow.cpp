#include "app/SelloImportFlow.h"

#include "app/OpenProjectFlow.h"
#include "app/ShellStore.h"
#include "platform/Background.h"

namespace dorvik::sello_flow {

QStringList selloSelectsContentTypes() {
    return {QStringLiteral("All files (*)"), QStringLiteral("JSON files (*.json)")};
}

FilePanelRequest selloSelectsPanelRequest() {
    FilePanelRequest r;
    r.title = QStringLiteral("Import from Quivane Sello");
    r.message = QStringLiteral(
        "Choose the triage file from Quivane Sello (e.g. triage.qvsello.json, saved next to your footage).");
    r.prompt = QStringLiteral("Choose");
    r.nameFilters = selloSelectsContentTypes();
    return r;
}

FilePanelRequest selloProjectPanelRequest(const std::filesystem::path& triageFile) {
    FilePanelRequest r;
    r.title = QStringLiteral("Save Quivane Dorvik Project");
    r.message = QStringLiteral("Choose where to save the project. Your footage isn't moved — it's referenced in place.");
    r.prompt = QStringLiteral("Create");
    r.nameFieldLabel = QStringLiteral("Save As:");
    const std::filesystem::path folder = triageFile.parent_path();
    r.directory = QString::fromStdString(folder.string());
    const std::string folderName = folder.filename().string();
    r.defaultName = folderName.empty() ? QStringLiteral("Selects") : QString::fromStdString(folderName);
    r.nameFilters = open_flow::projectFileContentTypes();
    r.defaultSuffix = QStringLiteral("qvdorvik");
    return r;
}

void chooseSelloSelectsFile(FilePanels& panels, ShellStore& store) {
    if (const auto triage = panels.chooseFileToOpen(selloSelectsPanelRequest()))
        chooseSelloProjectDestination(*triage, panels, store);
}

void chooseSelloProjectDestination(const std::filesystem::path& triageFile, FilePanels& panels, ShellStore& store) {
    const auto project = open_flow::chooseProjectFileLocation(panels, selloProjectPanelRequest(triageFile));
    if (!project) return;
    background::detach(store.importSelloSelects(triageFile, *project), "SelloImportFlow");
}

}  // namespace dorvik::sello_flow
