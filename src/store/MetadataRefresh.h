#pragma once
// Fills in what a freshly imported project lacks: the media facts, thumbnail and log format of every clip that
// has none yet, several clips read at a time (ClipReadings) and each result applied in clip order as a
// (non-undoable) edit, with its progress on the store's status line.
#include "store/ProjectStoreServices.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace dorvik {

class ProjectStore;

class MetadataRefresh {
public:
    // Either service may be missing; its facts are then left as they are found.
    MetadataRefresh(std::shared_ptr<ProjectStoreServices::MetadataProbe> probe,
                    std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection);

    // Refreshes the store's open project, showing the progress after `statusPrefix`, from the next turn of the
    // event loop on (the caller's own status stays until then). Stops when that project is closed or replaced,
    // or the store goes away. The refresh keeps its own references to the services,
    // so this object need not outlive it.
    QCoro::Task<> run(ProjectStore& store, QString statusPrefix) const;

private:
    std::shared_ptr<ProjectStoreServices::MetadataProbe> probe_;
    std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection_;
};

}  // namespace dorvik
