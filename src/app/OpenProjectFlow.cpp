/*
 * Leads from a picked file to one of two actions supplied by the caller. openProjectWithPanel()
 * asks for a file and hands it to openOrImportProjectFile(), which also accepts a path that is
 * already known and chooses by extension: open directly, or ask for a destination and convert.
 * Cancelling a panel, or declining to replace a file, ends the flow with neither action called.
 */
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
    // The second filter lets a file with any extension through; whatever is not a legacy file then
    // goes to the open action.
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
    // For /v/a.quivane the panel proposes "a" in /v. The new extension is left off here, since
    // withProjectExtension() completes the answer.
    r.defaultName = QString::fromStdString(legacyFile.stem().string());
    r.directory = pathText(legacyFile.parent_path());
    r.nameFilters = projectFileContentTypes();
    return r;
}

bool isLegacyProjectFile(const std::filesystem::path& file) {
    // extension() keeps its dot, hence the dot in the comparison. A file named just ".quivane" has
    // no extension by the library's rules and is not legacy.
    return text::asciiLower(file.extension().string()) == ".quivane";
}

std::filesystem::path withProjectExtension(const std::filesystem::path& chosen) {
    if (text::asciiLower(chosen.extension().string()) == ".qvdorvik") return chosen;
    std::filesystem::path out = chosen;
    // Appends instead of replacing, so that a dot inside the name survives: "take.v2" becomes
    // "take.v2.qvdorvik", not "take.qvdorvik".
    out += ".qvdorvik";
    return out;
}

QStringList projectFileContentTypes() { return {QStringLiteral("Quivane Dorvik projects (*.qvdorvik)")}; }

std::optional<std::filesystem::path> chooseProjectFileLocation(FilePanels& panels, const FilePanelRequest& request) {
    const auto chosen = panels.chooseSaveLocation(request);
    if (!chosen) return std::nullopt;
    const std::filesystem::path file = withProjectExtension(*chosen);
    // An unchanged path is the one the panel itself returned, so no second question is asked. Only
    // a completed path, such as /v/a turned into /v/a.qvdorvik, goes on to the check.
    if (file == *chosen) return file;
    // A dangling link counts as taken too: writing through it would create a file elsewhere.
    std::error_code ec;
    // The error_code overload does not throw on a failed query; it reports a type other than
    // not_found, so a path that cannot be examined also leads to the question.
    const bool taken = std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
    if (taken && !panels.confirmReplace(file)) return std::nullopt;
    return file;
}

void openProjectWithPanel(FilePanels& panels, const ProjectOpenActions& actions) {
    if (auto file = panels.chooseFileToOpen(openPanelRequest())) openOrImportProjectFile(*file, panels, actions);
}

void openOrImportProjectFile(const std::filesystem::path& file, FilePanels& panels, const ProjectOpenActions& actions) {
    // Only the extension decides; the file's content is not looked at.
    if (isLegacyProjectFile(file))
        importLegacyProjectWithPanel(file, panels, actions);
    else
        actions.open(file);
}

void importLegacyProjectWithPanel(const std::filesystem::path& legacyFile, FilePanels& panels,
                                  const ProjectOpenActions& actions) {
    if (auto file = chooseProjectFileLocation(panels, legacyImportPanelRequest(legacyFile)))
        actions.importLegacy(legacyFile, *file);
}

}  // namespace dorvik::open_flow
