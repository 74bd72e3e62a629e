#include "store/ProjectFileIO.h"

namespace dorvik {

QCoro::Task<Project> ProjectFileIO::load(std::filesystem::path file) {
    return executor_.run([file = std::move(file)] { return ProjectFile::load(file); });
}

QCoro::Task<> ProjectFileIO::save(Project project, std::filesystem::path file, bool allowDecrease) {
    return executor_.run([project = std::move(project), file = std::move(file), allowDecrease] {
        ProjectFile::save(project, file, allowDecrease);
    });
}

QCoro::Task<std::filesystem::path> ProjectFileIO::importLegacyProject(std::filesystem::path source,
                                                                       std::filesystem::path destination) {
    return executor_.run([source = std::move(source), destination = std::move(destination)] {
        return ProjectFile::importLegacyProject(source, destination);
    });
}

QCoro::Task<> ProjectFileIO::checkDiskGuard(Project project, std::filesystem::path file) {
    return executor_.run(
        [project = std::move(project), file = std::move(file)] { ProjectFile::checkDiskGuard(project, file); });
}

}  // namespace dorvik
