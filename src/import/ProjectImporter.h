#pragma once
// Makes a new open project from another program's file: the triage application's selects file, or a
// project of the legacy format. Works through the store; failures go to the store's lastError and none
// throws.
#include "store/MetadataRefresh.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <filesystem>
#include <utility>

namespace dorvik {

class ProjectStore;
class SelloSelectsImporter;

class ProjectImporter {
public:
    ProjectImporter(ProjectStore& store, MetadataRefresh refresh) : store_(store), refresh_(std::move(refresh)) {}

    // Writes a project of the selects file's clips at `projectFile`, opens it, approves the selects
    // file's folder for it and reads the clips' media facts, showing the summary of the import.
    QCoro::Task<> importSelloSelects(std::filesystem::path selectsFile, std::filesystem::path projectFile);
    // Converts the legacy project into a new file at `projectFile` and opens that.
    QCoro::Task<> importLegacyProject(std::filesystem::path legacyFile, std::filesystem::path projectFile);

private:
    ProjectStore& store_;
    MetadataRefresh refresh_;
};

}  // namespace dorvik
