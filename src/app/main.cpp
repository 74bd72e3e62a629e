#include "app/ProjectStoreShell.h"
#include "app/views/LockedProjectQuestion.h"
#include "app/views/MainWindow.h"
#include "app/views/QtFilePanels.h"
#include "color/engine/ColorPresetStore.h"
#include "color/engine/ColorRenderService.h"
#include "color/engine/LUTStore.h"
#include "color/engine/LogFormatDetectionService.h"
#include "handoff/SelectsHandoffEngine.h"
#include "import/MetadataProbeService.h"
#include "import/ProjectImporter.h"
#include "import_ui/views/ImportScreenFactory.h"
#include "import_ui/views/ImportSheetPresenter.h"
#include "import_ui/views/ImportView.h"
#include "jobs/JobSlots.h"
#include "kit/views/Style.h"
#include "output_ui/views/ExportScreenFactory.h"
#include "platform/AppPaths.h"
#include "platform/Background.h"
#include "platform/Log.h"
#include "platform/MemoryTrim.h"
#include "platform/Settings.h"
#include "platform/WorkerPool.h"
#include "platform/media/AudioExtractionService.h"
#include "platform/net/HttpClient.h"
#include "platform/update/UpdaterController.h"
#include "reframe/ReframePreferences.h"
#include "reframe/ReframeQueueService.h"
#include "review/FilmstripService.h"
#include "speech/DiarizationError.h"
#include "speech/HubFilenameGuard.h"
#include "speech/ModelCache.h"
#include "speech/ModelHubEndpoint.h"
#include "speech/ModelHubEnvironment.h"
#include "speech/ModelIntegrityManifests.h"
#include "speech/ModelTierFiles.h"
#include "speech/OnnxRuntimeVersion.h"
#include "speech/SpeakerDiarizationService.h"
#include "speech/SpeakerModelSource.h"
#include "speech/SpeechEngineVersions.h"
#include "speech/TokenizerLocalOnlyGuard.h"
#include "speech/TranscriptionService.h"
#include "speech/VerifiedModelStore.h"
#include "speech/WhisperTranscriptEngine.h"
#include "store/AppPreferences.h"
#include "store/ProjectLock.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/BackupService.h"
#include "store/DebounceSaver.h"
#include "store/LogFormatBackfill.h"
#include "store/MetadataRefresh.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectRegistry.h"
#include "store/ProjectStore.h"
#include "store/SampleProjectService.h"
#include "transcript_ui/TextToSubclipPadding.h"
#include "workspace/SubclipThumbnails.h"
#include "workspace/views/ProjectWorkspaceWindow.h"

#include <QApplication>
#include <QStackedWidget>

#include <memory>
#include <stdexcept>

int main(int argc, char** argv) {
    // Before any thread starts: one heap, so that what a closed window frees can go back to the system.
    dorvik::memory::useOneHeap();
    // Before any thread starts: no model-hub endpoint, cache home or token may come from the environment.
    dorvik::ModelHubEnvironment::clear();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quivane"));
    QApplication::setApplicationName(QStringLiteral("Quivane Dorvik"));
    QApplication::setApplicationVersion(QStringLiteral(DORVIK_VERSION));
    // The main window decides when the application may end: unsaved changes are saved first.
    QApplication::setQuitOnLastWindowClosed(false);
    dorvik::view_style::applyApplicationStyle(app);

    // The one HTTP client the application shares (the model store's downloads open sessions of their own),
    // with the interceptors registered once for the process.
    dorvik::HttpInterceptorRegistry httpInterceptors;
    dorvik::HttpClient http(&httpInterceptors);
    // The verified model store and the tokenizer guard (registered with the shared client) of the speech engine.
    const auto& manifests = dorvik::ModelIntegrityManifests::compiledIn();
    const QString hubEndpoint = QString::fromUtf8(dorvik::kModelHubEndpoint.data(), dorvik::kModelHubEndpoint.size());
    dorvik::VerifiedModelStore modelStore(dorvik::VerifiedModelStore::defaultPlaces(), hubEndpoint, manifests);
    dorvik::TokenizerLocalOnlyGuard tokenizerGuard(&httpInterceptors);
    // The shared services, once per process and in this order.
    dorvik::UpdaterController updater(http);
    const std::filesystem::path supportFolder = dorvik::paths::applicationSupportDirectory();
    // One pool for data-parallel loops, the LUT library and one colour render service, whose baked grades are
    // shared by whatever grades pixels: each takes them by reference.
    dorvik::WorkerPool workers;
    dorvik::LUTStore luts(supportFolder / "LUTs");
    dorvik::ColorRenderService colorRender(workers, luts);
    dorvik::ProjectStoreServices services;
    // Edits that a save cannot put into the project file, nor beside it, are kept in the data folder.
    services.io = std::make_shared<dorvik::ProjectFileIO>(supportFolder / "Conflict Copies");
    services.registry = std::make_shared<dorvik::ProjectRegistry>(supportFolder / "registry.json");
    services.backups = std::make_shared<dorvik::BackupService>();
    services.approvedMediaRoots =
        std::make_shared<dorvik::ApprovedMediaRootsStore>(supportFolder / "approved-media-roots.json");
    services.makeSaver = dorvik::DebounceSaver::storeFactory();
    dorvik::ProjectStore store(services);
    dorvik::background::detach(store.refreshRecentProjects(), "ProjectStore");
    // What a new import reads of its clips once the project is open.
    dorvik::MetadataRefresh refresh(std::make_shared<dorvik::MetadataProbeService>(),
                                    std::make_shared<dorvik::LogFormatDetectionService>());
    dorvik::ProjectImporter importer(store, refresh);
    // Older projects get their clips' log formats once, when they are opened. Queued, so that the opening has
    // installed its saver before a run (or the flag of a project with nothing to read) asks for a save.
    dorvik::LogFormatBackfill backfill(std::make_shared<dorvik::LogFormatDetectionService>());
    QObject::connect(&store, &dorvik::ProjectStore::filePathChanged, &store,
                     [&store, &backfill] { backfill.backfillIfNeeded(store); }, Qt::QueuedConnection);
    dorvik::ProjectStoreShell shell(store, importer);
    dorvik::ProjectFileIO sampleIO;

    dorvik::Settings settings;
    dorvik::AppPreferences preferences(settings);
    dorvik::ColorPresetStore colorPresets(settings, supportFolder);
    // Reframe renders: each project window queues its own, one render at a time, graded by the shared colour
    // service.
    dorvik::ReframePreferences reframePreferences(settings, supportFolder);
    dorvik::TextToSubclipPadding subclipPadding(&settings);
    dorvik::QtFilePanels panels(settings);
    dorvik::MainWindow window(shell, updater, settings, panels);
    panels.setParent(&window);
    // A project another running instance has open opens only when the user chooses to.
    dorvik::project_lock::setOpenQuestion([&window](const std::filesystem::path& file, const dorvik::ProjectLockInspection& found) {
        QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : &window;
        return dorvik::locked_project::ask(parent, file, found);
    });
    // Transcription: one service for the process, under the process-wide limits on engine work (one speech
    // engine call and one speaker-labelling call at a time).
    // The engines' releases go to the log; an ONNX Runtime of another release than the one built against
    // (a different libonnxruntime.so.1 found first) is named there, and speaker labelling refuses to run on it.
    const auto engines = dorvik::SpeechEngineVersions::loaded();
    DORVIK_LOG_INFO("speech") << "whisper.cpp" << engines.whisper.c_str() << "ONNX Runtime"
                              << engines.onnxRuntime.c_str() << engines.whisperSystemInfo.c_str();
    try {
        dorvik::onnx_runtime::requireExpectedVersion(engines.onnxRuntime);
    } catch (const dorvik::DiarizationError& error) {
        DORVIK_LOG_WARNING("speech") << error.what();
    }
    dorvik::TranscriptionService::Services speechServices;
    // Speech recognition on whisper.cpp, its model and tokenizer from the verified store.
    dorvik::WhisperTranscriptEngine::Services whisperServices;
    whisperServices.store = &modelStore;
    whisperServices.guard = &tokenizerGuard;
    whisperServices.manifests = &manifests;
    whisperServices.endpoint = hubEndpoint;
    // The older cache was filed under the owner of the speech model repository.
    std::string modelOwner;
    if (const auto* pinned = manifests.manifestForVariant(dorvik::modelVariant(dorvik::TranscriptionModelTier::fast)))
        modelOwner = pinned->repo.substr(0, pinned->repo.find('/'));
    whisperServices.migrateLegacyCache = [modelOwner] {
        if (modelOwner.empty()) return;
        dorvik::ModelCache(dorvik::ModelCache::defaultRoot()).migrateLegacyCache(dorvik::ModelCache::documentsFolder(), modelOwner);
    };
    speechServices.engine = std::make_shared<dorvik::WhisperTranscriptEngine>(std::move(whisperServices));
    // Speaker labelling on ONNX Runtime (refused at each call when the runtime is of another release). Its
    // model comes from the same verified store behind the listing guard of the shared client; both live on
    // this thread, and the engine waits for them from its worker.
    using dorvik::SpeakerDiarizationService;
    dorvik::HubFilenameGuard hubListingGuard(http);
    QObject speakerModelContext;
    dorvik::SpeakerModelSource speakerModels({std::string(SpeakerDiarizationService::kModelRepository),
                                              std::string(SpeakerDiarizationService::kModelRevision), hubEndpoint},
                                             hubListingGuard, modelStore, manifests, http,
                                             dorvik::ModelCache(dorvik::VerifiedModelStore::defaultPlaces().modelCacheRoot),
                                             &speakerModelContext);
    SpeakerDiarizationService::Dependencies diarization;
    diarization.verifiedModelFolder = [&speakerModels] { return speakerModels.waitForVerifiedFolder(); };
    speechServices.diarization = std::make_shared<SpeakerDiarizationService>(std::move(diarization));
    speechServices.transcriptionSlots = std::make_shared<dorvik::JobSlots>(1);
    speechServices.diarizationSlots = std::make_shared<dorvik::JobSlots>(1);
    speechServices.extraction.extractAudio = [](const std::filesystem::path& source, const std::string& jobId,
                                                const dorvik::CancelToken& token) {
        return dorvik::audio_extraction::extractAudio(source, jobId, token);
    };
    speechServices.extraction.removeTemporaryAudio = &dorvik::audio_extraction::removeTemporaryAudio;
    const auto transcription = std::make_shared<dorvik::TranscriptionService>(std::move(speechServices));
    // Footage import reads the same facts and log formats as a project import, and queues the transcriptions
    // the user marked.
    dorvik::ImportViewModel::Services importServices;
    importServices.probe = std::make_shared<dorvik::MetadataProbeService>();
    importServices.detection = std::make_shared<dorvik::LogFormatDetectionService>();
    importServices.transcriptionTier = [&preferences] { return preferences.transcriptionTier(); };
    dorvik::ImportSheetPresenter importSheet(store, panels, std::move(importServices), transcription);
    window.setImportSheet(&importSheet);
    window.hasBundledSample = [] { return dorvik::sample_project::hasBundledSample(); };
    window.openSample = [&store, &sampleIO, supportFolder] {
        return dorvik::sample_project::openSample(store, sampleIO, supportFolder);
    };
    window.makeProjectWorkspace = [&store, &shell, &settings, &preferences, &window, &importSheet, &colorRender,
                                   &luts, &colorPresets, transcription, &reframePreferences,
                                   &subclipPadding](dorvik::TextScaler* scaler) -> QWidget* {
        dorvik::ProjectWorkspaceWindow::Services services{store, preferences};
        services.commands = &window.commandBus();
        services.scaler = scaler;
        services.shell = &shell;
        services.openUserGuide = [&window] { window.showHelp(); };
        services.colors = &colorRender;
        services.transcription = transcription.get();
        services.luts = &luts;
        services.colorPresets = &colorPresets;
        services.logFormats = std::make_shared<dorvik::LogFormatDetectionService>();
        services.reframeRender = dorvik::ReframeQueueService::standardRenderer(colorRender);
        services.reframePreferences = &reframePreferences;
        services.subclipPadding = &subclipPadding;
        services.importScreen = dorvik::importScreenFactory(importSheet, scaler);
        services.outputScreen =
            dorvik::exportScreenFactory(store, dorvik::ExportEngine::standardServices(colorRender), settings, scaler,
                                        {dorvik::SelectsHandoffEngine::standardServices(
                                             colorRender, luts, &dorvik::FilmstripService::generateFrames,
                                             &dorvik::SubclipThumbnails::writeIntoCache),
                                         {}, {}});
        return new dorvik::ProjectWorkspaceWindow(std::move(services));
    };
    QObject::connect(&window, &dorvik::MainWindow::quitApproved, &app, &QApplication::quit, Qt::QueuedConnection);
    window.showAtSavedPlacement();
    const int code = QApplication::exec();
    // The project's window stops its jobs as it goes, so it goes before the transcription service, the import
    // sheet and the other services below it in this function.
    window.discardScreen();
    // Reads still on the pool come home while the windows that asked for them are still here.
    dorvik::background::settle();
    return code;
}
