#include "store/MetadataRefresh.h"

#include "model/Project.h"
#include "model/CacheFiles.h"
#include "model/ProjectCache.h"
#include "store/ClipEdits.h"
#include "store/ClipReadings.h"
#include "store/ProjectStore.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <chrono>

#include <filesystem>
#include <string>
#include <vector>

namespace dorvik {

namespace fs = std::filesystem;

MetadataRefresh::MetadataRefresh(std::shared_ptr<ProjectStoreServices::MetadataProbe> probe,
                                 std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection)
    : probe_(std::move(probe)), detection_(std::move(detection)) {}

QCoro::Task<> MetadataRefresh::run(ProjectStore& store, QString statusPrefix) const {
    // Copied before the first suspension: the refresh must not depend on this object staying alive.
    const auto probe = probe_;
    const auto detection = detection_;
    if (!store.project()) co_return;
    QPointer<ProjectStore> self(&store);
    const std::uint64_t session = store.session();
    auto bound = [&] { return self && self->session() == session && self->project(); };
    // The work starts on a later turn of the event loop: the status its starter sets (an import's summary)
    // is what the status line says when the starter returns, and the progress follows from here.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!bound()) co_return;
    const fs::path cacheFolder = project_cache::folder(self->project()->filePath);
    cache_files::openFolder(cacheFolder, {}, true);  // never through a link; the probe then writes nothing there

    std::vector<ClipReadings::Clip> pending;
    for (const VideoItem& clip : self->project()->videos) {
        if (clip.durationSeconds == 0) pending.push_back({clip.id, fs::path(clip.sourcePath)});
    }
    const std::size_t total = pending.size();
    if (total == 0) co_return;

    // Several clips are read at once; each result is applied in clip order as it comes due.
    ClipReadings readings(probe, detection, cacheFolder, std::move(pending), bound);
    for (std::size_t i = 0; i < total; ++i) {
        if (!bound()) break;
        self->setStatusMessage(statusPrefix +
                               QStringLiteral("  \u00B7  reading metadata %1/%2\u2026").arg(i + 1).arg(total));
        QCoro::Task<ClipReadings::Reading> due = readings.next();
        ClipReadings::Reading read = co_await std::move(due);
        if (!bound()) continue;
        self->apply(clip_edits::recordMediaFacts(std::move(read.facts), read.guess.first, read.guess.second));
    }
    co_await readings.finish();
    if (!bound()) co_return;
    self->setStatusMessage(statusPrefix + QStringLiteral("  \u00B7  ready"));
}

}  // namespace dorvik
