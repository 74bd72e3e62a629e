#pragma once
// Opens the ready-made sample project: the application's "SampleProject" resource is staged once into
// the application-support folder, its clips are pointed at the staged media, and the store opens it
// with the staged media folder approved.
#include "platform/base/KindedError.h"
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace dorvik {

class ProjectStore;
struct Project;

namespace sample_project {

enum class SampleErrorKind { noProjectFile };

class SampleError : public KindedError<SampleErrorKind> {
public:
    SampleError(Kind kind, std::filesystem::path stagedFolder);
    const std::filesystem::path& stagedFolder() const { return stagedFolder_; }

private:
    std::filesystem::path stagedFolder_;
};

// Where the application's resources keep the sample: "resources/SampleProject" beside the executable,
// else the source tree's copy built for development.
std::filesystem::path bundledSampleLocation();
bool hasBundledSample(const std::filesystem::path& resource = bundledSampleLocation());

// Stages the sample into `supportFolder` (the application-support folder), re-points and opens it through the
// store. Failures land in the store's lastError. `sampleIO` is a project-file service of the sample's own.
QCoro::Task<> openSample(ProjectStore& store, ProjectStoreServices::FileIO& sampleIO,
                         std::filesystem::path supportFolder, std::filesystem::path resource = bundledSampleLocation());

// The staged copy: "<application support>/Sample Project", copied from the resource when absent.
std::filesystem::path stageSample(const std::filesystem::path& resource, const std::filesystem::path& supportFolder);
// The first entry directly inside the folder whose extension is exactly "qvdorvik".
std::optional<std::filesystem::path> findProjectFile(const std::filesystem::path& folder);
// Points every clip whose file lies in the media folder (and whose name is a safe file name) at it.
void rebindMediaPaths(Project& project, const std::filesystem::path& mediaFolder);

}  // namespace sample_project
}  // namespace dorvik
