#include "app/ProjectStoreShell.h"
#include "app/views/MainWindow.h"
#include "app/views/QtFilePanels.h"
#include "app/views/Style.h"
#include "color/engine/LogFormatDetectionService.h"
#include "import/MetadataProbeService.h"
#include "import/ProjectImporter.h"
#include "platform/Settings.h"
#include "platform/update/UpdaterController.h"
#include "store/ApprovedMediaRootsStore.h"
#include "store/BackupService.h"
#include "store/DebounceSaver.h"
#include "store/ProjectFileIO.h"
#include "store/ProjectRegistry.h"
#include "store/ProjectStore.h"
#include "store/SampleProjectService.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quivane"));
    QApplication::setApplicationName(QStringLiteral("Quivane Dorvik"));
    QApplication::setApplicationVersion(QStringLiteral(DORVIK_VERSION));
    // The main window decides when the application may end: unsaved changes are saved first.
    QApplication::setQuitOnLastWindowClosed(false);
    dorvik::viewstyle::applyApplicationStyle(app);

    // The shared services, once per process and in this order.
    dorvik::UpdaterController updater;
    dorvik::ProjectStoreServices services;
    services.io = std::make_shared<dorvik::ProjectFileIO>();
    services.registry = std::make_shared<dorvik::ProjectRegistry>();
    services.backups = std::make_shared<dorvik::BackupService>();
    services.approvedMediaRoots = std::make_shared<dorvik::ApprovedMediaRootsStore>();
    services.makeSaver = dorvik::DebounceSaver::storeFactory();
    services.metadataProbe = std::make_shared<dorvik::MetadataProbeService>();
    services.logFormatDetection = std::make_shared<dorvik::LogFormatDetectionService>();
    dorvik::ProjectStore store(services);
    store.refreshRecentProjects();
    dorvik::ProjectImporter importer(store);
    dorvik::ProjectStoreShell shell(store, importer);
    dorvik::ProjectFileIO sampleIO;

    dorvik::Settings settings;
    dorvik::QtFilePanels panels(settings);
    dorvik::MainWindow window(shell, updater, settings, panels);
    panels.setParent(&window);
    window.hasBundledSample = [] { return dorvik::sample_project::hasBundledSample(); };
    window.openSample = [&store, &sampleIO] { return dorvik::sample_project::openSample(store, sampleIO); };
    QObject::connect(&window, &dorvik::MainWindow::quitApproved, &app, &QApplication::quit, Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}
