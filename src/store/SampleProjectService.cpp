/*
 * Brings the bundled sample to the screen in a fixed order: stage a copy, find its project file,
 * point its clips at the staged media, save that, and only then let the store open it. A failed
 * step after the check for the resource is reported through the store's lastError and ends the
 * run. An existing staged copy is used again, so changes made in it carry over to the next
 * opening.
 */
#include "store/SampleProjectService.h"

#include "model/FileNameSafety.h"
#include "model/Project.h"
#include "platform/Log.h"
#include "platform/base/Uuid.h"
#include "store/ProjectStore.h"

#include <QCoreApplication>

namespace dorvik::sample_project {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLog = "SampleProject";

// Call only inside a catch block, because the store's error is built from the exception being
// handled.
void fail(ProjectStore& store, const char* logFormat, const std::string& description) {
    DORVIK_LOG_ERROR(kLog).noquote() << QString::fromUtf8(logFormat).arg(QString::fromStdString(description));
    store.setLastError(ProjectStoreError::fromCurrentException(ProjectStoreError::Kind::openFailed));
    store.clearStatusMessage();
}

// Rethrows the handled exception to sort it by type. With none being handled, the bare throw would
// terminate the program.
std::string describeCurrentException() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

SampleError::SampleError(Kind kind, fs::path stagedFolder)
    : KindedError(kind, "No .qvdorvik file found in the sample project at " + stagedFolder.string() + "."),
      stagedFolder_(std::move(stagedFolder)) {}

fs::path bundledSampleLocation() {
    return fs::path(QCoreApplication::applicationDirPath().toStdString()) / "resources" / "SampleProject";
}

bool hasBundledSample(const fs::path& resource) {
    std::error_code ec;
    // The error_code overload does not throw; a failed check counts as no sample.
    return fs::exists(resource, ec);
}

fs::path stageSample(const fs::path& resource, const fs::path& supportFolder) {
    const fs::path staged = supportFolder / "Sample Project";
    std::error_code ec;
    // Looks at the entry itself without following a link, so even a dangling link counts as staged
    // and is not replaced.
    if (fs::exists(fs::symlink_status(staged, ec))) return staged;

    fs::create_directories(supportFolder);
    // The copy appears in one rename, so a copy cut short never passes for the staged sample.
    const fs::path partial = supportFolder / ("Sample Project.tmp." + newUuidString());
    try {
        fs::copy(resource, partial, fs::copy_options::recursive);
        fs::rename(partial, staged);
    } catch (...) {
        // Cleans up through `ec`, so a failed removal does not throw in place of the original
        // error.
        fs::remove_all(partial, ec);
        throw;
    }
    return staged;
}

std::optional<fs::path> findProjectFile(const fs::path& folder) {
    std::error_code ec;
    // A folder that cannot be read, or an error midway, ends the loop with no file. Directory
    // order is unspecified, so with several project files any one may come first.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".qvdorvik") return it->path();
    }
    return std::nullopt;
}

void rebindMediaPaths(Project& project, const fs::path& mediaFolder) {
    // Only the sample's own clips: a clip the user added from elsewhere keeps its real source.
    project.videos.editEach([&](VideoItem& clip) {
        // Checked before the join: appending an absolute name to a path would replace the media
        // folder altogether.
        if (!isSafeIdentifier(clip.fileName)) return false;
        const fs::path staged = mediaFolder / clip.fileName;
        std::error_code ec;
        // A clip with no staged file, or already pointing at it, reports no change.
        if (!fs::is_regular_file(staged, ec) || clip.sourcePath == staged.string()) return false;
        clip.sourcePath = staged.string();
        return true;
    });
}

QCoro::Task<> openSample(ProjectStore& store, ProjectStoreServices::FileIO& sampleIO, fs::path supportFolder,
                         fs::path resource) {
    if (!hasBundledSample(resource)) {
        DORVIK_LOG_ERROR(kLog) << "Open Sample Project invoked but no bundled SampleProject resource exists.";
        co_return;
    }
    fs::path staged;
    try {
        staged = stageSample(resource, supportFolder);
    } catch (...) {
        fail(store, "Failed to stage sample project: %1", describeCurrentException());
        co_return;
    }
    const std::optional<fs::path> file = findProjectFile(staged);
    if (!file) {
        try {
            // Thrown only to be caught at once, since `fail` needs an exception in flight.
            throw SampleError(SampleError::Kind::noProjectFile, staged);
        } catch (const SampleError& e) {
            fail(store, "%1", e.what());
        }
        co_return;
    }
    const fs::path media = staged / "media";
    bool rebound = false;
    try {
        Project project = co_await sampleIO.load(*file);
        rebindMediaPaths(project, media);
        // The guard against overwriting a fuller file is off for this save.
        co_await sampleIO.save(std::move(project), *file, true);
        rebound = true;
    } catch (...) {
        fail(store, "Failed to rebind sample media paths: %1", describeCurrentException());
    }
    // After a failed rebind the file is not opened; the error is already in lastError.
    if (!rebound) co_return;
    co_await store.open(*file);
    if (store.project()) store.approvedMediaRoots().approveRoot(media, store.project()->filePath);
}

}  // namespace dorvik::sample_project
