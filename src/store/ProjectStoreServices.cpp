/*
 * Supplies the default behaviour of services that implement only the basic calls. Loading and the
 * folder-bound writes fall back on the plain load, save and backup, and a clip reading runs the
 * probe and then the detection.
 */
#include "store/ProjectStoreServices.h"

#include "model/DetectedLogFormat.h"
#include "model/ProjectFile.h"

namespace dorvik {

QCoro::Task<LoadedProject> ProjectStoreServices::FileIO::loadWithRepairs(std::filesystem::path file) {
    QCoro::Task<Project> loading = load(std::move(file));
    LoadedProject loaded;
    loaded.project = co_await std::move(loading);
    // Version and path are taken from the project as loaded, so they reflect whatever `load` left
    // in it.
    loaded.fileSchemaVersion = loaded.project.schemaVersion;
    loaded.storedFilePath = loaded.project.filePath;
    co_return loaded;
}

QCoro::Task<ProjectStoreServices::MetadataProbe::Reading> ProjectStoreServices::MetadataProbe::read(
    std::string videoId, std::filesystem::path source, std::filesystem::path cacheFolder,
    std::shared_ptr<LogFormatDetection> detection) {
    // Whatever either service throws all the same counts as nothing found.
    Reading out{{}, {DetectedLogFormat::unknown, 0.0}};
    // Set before the probe, and from a copy, so a probe that throws still leaves facts carrying
    // the id.
    out.facts.videoId = videoId;
    try {
        // `source` is copied here because the detection below still needs it.
        QCoro::Task<Outcome> probing = process(std::move(videoId), source, std::move(cacheFolder));
        out.facts = co_await std::move(probing);
    } catch (const std::exception&) {
    }
    try {
        if (detection) {
            QCoro::Task<LogFormatDetection::Guess> detecting = detection->detect(std::move(source));
            out.guess = co_await std::move(detecting);
        }
    } catch (const std::exception&) {
    }
    co_return out;
}

QCoro::Task<> ProjectStoreServices::FileIO::saveInFolder(Project project, std::filesystem::path file,
                                                         bool allowDecrease, OpenFolder) {
    // The folder is dropped and the task of `save` is handed on directly.
    return save(std::move(project), std::move(file), allowDecrease);
}

QCoro::Task<std::filesystem::path> ProjectStoreServices::Backups::writeBackupInFolder(Project project, OpenFolder) {
    return writeBackup(std::move(project));
}

}  // namespace dorvik
