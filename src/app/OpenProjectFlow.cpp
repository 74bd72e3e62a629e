#include "app/OpenProjectFlow.h"

#include "platform/base/Text.h"

namespace dorvik::open_flow {
namespace {
QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
}

FilePanelRequest openPanelRequest() {
    FilePanelRequest r;
    r.title = QStringLiteral("Open Project");
    r.prompt = QStringLiteral("Open");
    r.nameFilters = {QStringLiteral("Quivane Dorvik projects (*.qvdorvik *.quivane)"), QStringLiteral("All files (*)")};
    return r;
}

FilePanelRequest legacyImportPanelRequest(const std::filesystem::path& legacyFile) {
    FilePanelRequest r;
    r.title = QStringLiteral("Import as Quivane Dorvik Project");
    r.message = QStringLiteral("Importing ") + QString::fromStdString(legacyFile.filename().string()) +
                QStringLiteral(" — choose a location for the new .qvdorvik project. The original .quivane file is not "
                               "modified.");
    r.prompt = QStringLiteral("Import");
    r.nameFieldLabel = QStringLiteral("Save As:");
    r.defaultName = QString::fromStdString(legacyFile.stem().string());
    r.directory = pathText(legacyFile.parent_path());
    r.nameFilters = {QStringLiteral("Quivane Dorvik projects (*.qvdorvik)")};
    return r;
}

bool isLegacyProjectFile(const std::filesystem::path& file) {
    return text::asciiLower(file.extension().string()) == ".quivane";
}

std::filesystem::path withProjectExtension(const std::filesystem::path& chosen) {
    if (text::asciiLower(chosen.extension().string()) == ".qvdorvik") return chosen;
    std::filesystem::path out = chosen;
    out += ".qvdorvik";
    return out;
}

void openProjectWithPanel(FilePanels& panels, const ProjectOpenActions& actions) {
    if (auto file = panels.chooseFileToOpen(openPanelRequest())) openOrImportProjectFile(*file, panels, actions);
}

void openOrImportProjectFile(const std::filesystem::path& file, FilePanels& panels, const ProjectOpenActions& actions) {
    if (isLegacyProjectFile(file))
        importLegacyProjectWithPanel(file, panels, actions);
    else
        actions.open(file);
}

void importLegacyProjectWithPanel(const std::filesystem::path& legacyFile, FilePanels& panels,
                                  const ProjectOpenActions& actions) {
    auto chosen = panels.chooseSaveLocation(legacyImportPanelRequest(legacyFile));
    if (!chosen) return;
    actions.importLegacy(legacyFile, withProjectExtension(*chosen));
}

FilePanelRequest selloTriagePanelRequest() {
    FilePanelRequest r;
    r.title = QStringLiteral("Import from Quivane Sello");
    r.message = QStringLiteral(
        "Choose the triage file from Quivane Sello (e.g. triage.qvsello.json, saved next to your footage).");
    r.prompt = QStringLiteral("Choose");
    return r;
}

FilePanelRequest selloProjectPanelRequest(const std::filesystem::path& triageFile) {
    FilePanelRequest r;
    r.title = QStringLiteral("Save Quivane Dorvik Project");
    r.message = QStringLiteral("Choose where to save the project. Your footage isn't moved — it's referenced in place.");
    r.prompt = QStringLiteral("Create");
    r.nameFieldLabel = QStringLiteral("Save As:");
    const std::filesystem::path folder = triageFile.parent_path();
    r.directory = pathText(folder);
    const std::string folderName = folder.filename().string();
    r.defaultName = folderName.empty() ? QStringLiteral("Selects") : QString::fromStdString(folderName);
    r.nameFilters = {QStringLiteral("Quivane Dorvik projects (*.qvdorvik)")};
    return r;
}

void importSelloSelectsWithPanels(
    FilePanels& panels,
    const std::function<void(const std::filesystem::path& triage, const std::filesystem::path& project)>& import) {
    const auto triage = panels.chooseFileToOpen(selloTriagePanelRequest());
    if (!triage) return;
    const auto project = panels.chooseSaveLocation(selloProjectPanelRequest(*triage));
    if (!project) return;
    import(*triage, withProjectExtension(*project));
}

}  // namespace dorvik::open_flow
