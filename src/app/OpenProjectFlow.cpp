#include "app/OpenProjectFlow.h"

#include "platform/base/Text.h"

namespace dorvik::openflow {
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

}  // namespace dorvik::openflow
