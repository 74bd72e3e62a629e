#include "handoff/SelectsHandoffEngine.h"

#include "color/engine/LUTStore.h"
#include "handoff/HandoffRows.h"
#include "handoff/HandoffRowSteps.h"
#include "handoff/HandoffRunState.h"
#include "handoff/LutCarryOver.h"
#include "handoff/PackageFolder.h"
#include "model/Project.h"
#include "model/ProjectCache.h"
#include "platform/Background.h"
#include "platform/base/AtomicFileWriter.h"
#include "platform/base/FileError.h"
#include "platform/base/FileSystemFlush.h"
#include "platform/base/TemporaryName.h"
#include "platform/base/Uuid.h"

#include <algorithm>
#include <system_error>

namespace dorvik {

namespace fs = std::filesystem;
using HandoffRowSteps::landWaitingCopies;

namespace {

constexpr const char* kCancelled = "Cancelled";
// Left in the stub's notes: a package whose project file still says this never finished its hand-off.
constexpr const char* kStubMarker =
    "[Quivane Dorvik stub manifest \u2014 incomplete handoff. Rerun the handoff to populate.]";

// The project fields both the stub and the final project take from the run.
Project packageProject(const HandoffRunState& state) {
    Project project;
    project.id = newUuidString();
    project.name = state.plan.projectName;
    project.filePath = state.projectFile.string();
    project.projectName = state.plan.projectName;
    project.shootDate = state.plan.shootDate;
    project.clientOrSeries = state.plan.clientOrSeries;
    project.location = state.plan.location;
    project.notes = state.plan.notes;
    project.schemaVersion = Project::kCurrentSchemaVersion;
    return project;
}

Project stubProject(const HandoffRunState& state) {
    Project stub = packageProject(state);
    std::string notes = state.plan.notes.value_or("");
    if (!notes.empty()) notes += "\n\n";
    stub.notes = notes + kStubMarker;
    stub.createdAt = state.services->now();
    stub.updatedAt = state.services->now();
    return stub;
}

// Takes the package's clips: the run has no more use for them.
Project finalProject(HandoffRunState& state) {
    Project project = packageProject(state);
    project.videos = ClipList(std::move(state.packageClips));
    project.createdAt = state.services->now();
    project.updatedAt = project.createdAt;
    return project;
}

// Encodes and writes the package's project file, the stub or the final one, through the package folder: the stub
// takes a free name, the final file replaces the stub. On the background pool only: at a thousand clips the
// encoding, the write and the syncs of the file and its folder held the window for a second on a busy disk.
void writeProject(const HandoffRunState& state, const Project& project, bool stub) {
    const std::string bytes = encodeProjectJson(project);
    if (state.services->writeProjectFile) {
        state.services->writeProjectFile(state.projectFile, bytes);
        return;
    }
    const std::string name = state.projectFile.filename().string();
    AtomicFileWriter writer(state.package, name, temporary_name::forReplacing(name));
    writer.write(bytes);
    if (stub)
        writer.commitWithoutReplacing();
    else
        writer.commit();
}

// Makes and opens the package's folders below the package folder opened at its reservation, in order, each never
// through a link; the first failure throws, naming a link met.
void makeSkeleton(HandoffRunState& state) {
    if (state.services->fileSizeLimit) state.package.setFileSizeLimit(state.services->fileSizeLimit(state.package.fd()));
    state.media = state.package.makeBelowNoLinks("media");
    const OpenFolder cache = state.package.makeBelowNoLinks(std::string(project_cache::kFolderName));
    for (const auto kind : {project_cache::Kind::thumbnails, project_cache::Kind::subclipThumbnails})
        cache.makeBelowNoLinks(std::string(project_cache::folderOf(kind)));
    if (state.plan.outputMode == HandoffOutputMode::primaryAndHd) state.hd = state.media.makeBelowNoLinks("HD");
    state.cacheFolder = state.package.throughDescriptor() / project_cache::kFolderName;
}

// The sentence of an error: for a file-system error the path and the system's reason, without the library's
// "filesystem error:" wording.
std::string messageOf(const std::exception& error) {
    if (const auto* fileSystem = dynamic_cast<const fs::filesystem_error*>(&error)) {
        return fileSystem->path1().string() + ": " + fileSystem->code().message();
    }
    return error.what();
}

HandoffResult earlyResult(std::optional<fs::path> packageFolder, std::string generalError) {
    HandoffResult result;
    result.packageFolder = std::move(packageFolder);
    result.generalError = std::move(generalError);
    return result;
}

// Awaits one row. A row that throws, against its promise, still leaves its one entry: `ifThrown` with the
// exception's sentence.
QCoro::Task<> awaitRow(HandoffRunState& state, std::function<QCoro::Task<>()> row, HandoffRowFailure ifThrown) {
    const auto entries = state.succeeded.size() + state.failed.size();
    std::optional<std::string> thrown;
    try {
        co_await row();
    } catch (const std::exception& e) {
        thrown = e.what();
    }
    if (thrown && state.succeeded.size() + state.failed.size() == entries) {
        ifThrown.error = *thrown;
        state.failed.push_back(std::move(ifThrown));
    }
}

// The carried cache files and LUTs reach the disk with one flush of the package's file system, before the project
// file that names them: a package is often carried away on its drive as soon as the run says it is done. They are
// the package's conveniences (a missing thumbnail is made again), so a flush that fails does not fail the run.
QCoro::Task<> flushPackage(OpenFolder folder, FileSystemFlush flush) {
    auto job = [folder = std::move(folder), flush = std::move(flush)] {
        if (!folder) return;
        try {
            if (flush)
                flush(folder.fd());
            else
                flushFileSystem(folder.fd());
        } catch (const std::exception&) {
        }
    };
    co_await background::run(std::move(job));
}

}  // namespace

HandoffServices SelectsHandoffEngine::standardServices(ColorRenderService& colors, const LUTStore& luts,
                                                       FilmstripGenerator generateFilmstrip,
                                                       SubclipThumbnailWriter writeSubclipThumbnail) {
    HandoffServices services;
    services.makeGrade = AVExportSession::engineGrade(colors);
    services.resolveLut = [&luts](const std::string& id) { return luts.resolvePath(id); };
    services.generateFilmstrip = std::move(generateFilmstrip);
    services.writeSubclipThumbnail = std::move(writeSubclipThumbnail);
    services.copyWholeClipRow = &HandoffRows::copyWholeClipRow;
    services.extractSubclipRow = &HandoffRows::extractSubclipRow;
    return services;
}

SelectsHandoffEngine::SelectsHandoffEngine(HandoffServices services, QObject* parent)
    : HandoffRunner(parent), services_(std::move(services)) {}

QCoro::Task<HandoffResult> SelectsHandoffEngine::run(HandoffPlan plan, std::vector<std::string> approvedRoots,
                                                     ProgressCallback progress) {
    HandoffRunState state;
    state.token = beginRun();
    auto finish = [this](HandoffResult result) {
        endRun();
        return result;
    };

    // Every file and folder of the run is made off the GUI thread, from the reservation on. The destination the user
    // chose is opened once, first (as it is named: links on its way are followed), and the package is made through
    // it: whatever its path names later, the package goes nowhere else. One no longer in place by the reservation is
    // refused.
    std::optional<std::string> reserveError;
    try {
        auto reserve = [name = plan.projectName, destination = plan.destinationFolder,
                        opened = services_.destinationOpened, made = services_.packageFolderMade] {
            OpenFolder chosen;
            try {
                chosen = OpenFolder::openFollowingLinks(destination);
            } catch (const FileError& e) {
                throw fs::filesystem_error("open destination folder", destination, e.code());
            }
            if (opened) opened(destination);
            if (!chosen.reachable()) throw std::runtime_error(chosen.unreachableReason());
            SelectsHandoff::ReservedFolder reserved = SelectsHandoff::reservePackageFolder(name, chosen);
            if (made) made(reserved.path);
            return reserved;
        };
        SelectsHandoff::ReservedFolder reserved = co_await background::run(std::move(reserve));
        state.packageFolder = std::move(reserved.path);
        state.package = std::move(reserved.folder);
    } catch (const std::exception& e) {
        reserveError = "Could not reserve package folder: " + messageOf(e);
    }
    if (reserveError) co_return finish(earlyResult(std::nullopt, std::move(*reserveError)));

    // From here on the package is named after the folder actually reserved.
    const std::string reservedName = state.packageFolder.filename().string();
    if (reservedName != plan.projectName) plan.projectName = reservedName;
    state.plan = std::move(plan);
    state.projectFile = state.packageFolder / (state.plan.projectName + ".qvdorvik");
    state.mediaFolder = state.packageFolder / "media";
    state.hdFolder = state.mediaFolder / "HD";
    state.approvedRoots = std::move(approvedRoots);
    state.progress = std::move(progress);
    state.services = &services_;
    state.total = state.plan.rowCount();
    state.copies.emplace(services_.flush);

    std::optional<std::string> skeletonError;
    try {
        auto skeleton = [&state, stub = stubProject(state)] {
            makeSkeleton(state);
            writeProject(state, stub, true);
        };
        co_await background::run(std::move(skeleton));
    } catch (const std::exception& e) {
        skeletonError = "Could not create package skeleton: " + messageOf(e);
    }
    if (skeletonError) co_return finish(earlyResult(state.packageFolder, std::move(*skeletonError)));

    for (const auto& clip : state.plan.clips) {
        // A whole clip refused by cancel takes its subclips with it, each as its own refused row, so the
        // result always accounts for every planned row.
        if (clip.isWholeClipSelected) {
            if (state.cancelRequested()) {
                state.failed.push_back(HandoffRowFailure::forClip(clip.video, kCancelled, true));
            } else {
                ++state.sequenceNumber;
                std::function<QCoro::Task<>()> row = [&] { return services_.copyWholeClipRow(state, clip); };
                auto ifThrown = HandoffRowFailure::forClip(clip.video, {}, false);
                co_await awaitRow(state, std::move(row), std::move(ifThrown));
            }
            ++state.rowIndex;
        }
        for (const auto& subclip : clip.standaloneSubclips) {
            if (state.cancelRequested()) {
                state.failed.push_back(HandoffRowFailure::forSubclip(subclip, kCancelled, true));
            } else {
                ++state.sequenceNumber;
                std::function<QCoro::Task<>()> row = [&] { return services_.extractSubclipRow(state, clip, subclip); };
                auto ifThrown = HandoffRowFailure::forSubclip(subclip, {}, false);
                co_await awaitRow(state, std::move(row), std::move(ifThrown));
            }
            ++state.rowIndex;
        }
    }

    // The copies still waiting were finished before any cancel took effect: they land whatever it asked, and
    // before the final project file, which names them.
    co_await landWaitingCopies(state);
    if (state.copies) {
        QCoro::Task<> carrying = state.copies->carriedOver();
        co_await std::move(carrying);
    }
    state.recordLandedMeasures();
    auto carryLuts = [&state, resolve = services_.resolveLut] {
        return SelectsHandoff::copyReferencedLUTs(state.plan, resolve, state.package);
    };
    std::vector<std::string> droppedLuts = co_await background::run(std::move(carryLuts));
    co_await flushPackage(state.package, services_.flush);

    const std::string projectFileName = state.projectFile.filename().string();
    state.report({state.total, state.total, projectFileName, HandoffProgress::Phase::writingProject, 0, 0, 0.0});

    HandoffResult result;
    result.packageFolder = state.packageFolder;
    result.succeeded = std::move(state.succeeded);
    result.failed = std::move(state.failed);
    result.cancelledCount = std::count_if(result.failed.begin(), result.failed.end(),
                                          [](const HandoffRowFailure& failure) { return failure.cancelled; });
    result.droppedSidecars = std::move(state.droppedSidecars);
    result.droppedCacheFiles = state.droppedCacheFiles();
    result.droppedLuts = std::move(droppedLuts);
    try {
        // The project of a thousand clips is made there too: the run waits for the job and touches nothing of its
        // state meanwhile.
        auto write = [&state] { writeProject(state, finalProject(state), false); };
        co_await background::run(std::move(write));
        result.projectFilePath = state.projectFile;
    } catch (const std::exception& e) {
        result.generalError = "Could not write project file: " + messageOf(e);
    }
    // A package written on through its open folders after its drive was lazily unmounted, or after it or a folder
    // above it was moved, is no longer where the done screen would reveal it: the result says so.
    auto inPlace = [package = state.package] { return package.reachable(); };
    result.packageFolderUnreachable = !co_await background::run(std::move(inPlace));
    result.cancelled = state.cancelRequested();
    co_return finish(std::move(result));
}

}  // namespace dorvik
