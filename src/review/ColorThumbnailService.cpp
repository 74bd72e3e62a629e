#include "review/ColorThumbnailService.h"

#include "platform/Background.h"
#include "review/ColorThumbnails.h"
#include "review/FilmstripService.h"

#include <QPointer>

namespace dorvik {

ColorThumbnailService::ColorThumbnailService(ColorRenderService& colors, std::shared_ptr<DebounceClock> clock,
                                             QObject* parent)
    : QObject(parent), colors_(colors), clock_(std::move(clock)) {}

ColorThumbnailService::~ColorThumbnailService() {
    for (auto& [id, slot] : slots_)
        if (slot.running) slot.running->requestStop();
}

void ColorThumbnailService::scheduleColorRender(std::string clipId, std::optional<ColorAdjustment> grade,
                                                std::filesystem::path cacheFolder,
                                                std::vector<std::string> subclipIds, int debounceMs) {
    Slot& slot = slots_[clipId];
    slot.debounce.reset();
    Job job{false, true, clipId, std::nullopt, std::move(grade), std::move(cacheFolder), std::move(subclipIds)};
    if (debounceMs <= 0) {
        start(std::move(job));
        return;
    }
    slot.debounce = clock_->after(std::chrono::milliseconds(debounceMs), [this, job = std::move(job)]() mutable {
        // The wait goes when it is replaced; the job it holds is moved out first.
        Job ready = std::move(job);
        start(std::move(ready));
    });
}

void ColorThumbnailService::scheduleRotatedRender(std::string clipId, std::optional<int> rotationDegrees,
                                                  std::optional<ColorAdjustment> grade,
                                                  std::filesystem::path cacheFolder,
                                                  std::vector<std::string> subclipIds) {
    start(Job{true, false, std::move(clipId), rotationDegrees, std::move(grade), std::move(cacheFolder),
              std::move(subclipIds)});
}

void ColorThumbnailService::scheduleVariantsRender(std::string clipId, std::optional<int> rotationDegrees,
                                                   std::optional<ColorAdjustment> grade,
                                                   std::filesystem::path cacheFolder,
                                                   std::vector<std::string> subclipIds) {
    const bool turned = rotationDegrees && *rotationDegrees != 0;
    const bool graded = !ColorThumbnails::isNeutral(grade);
    start(Job{turned, graded, std::move(clipId), rotationDegrees, std::move(grade), std::move(cacheFolder),
              std::move(subclipIds)});
}

void ColorThumbnailService::start(Job job) {
    Slot& slot = slots_[job.clipId];
    if (slot.running) {
        slot.running->requestStop();
        slot.next = std::move(job);  // a request that had not started yet is dropped
        return;
    }
    launch(std::move(job));
}

void ColorThumbnailService::launch(Job job) {
    StopFlagPtr stop = StopFlag::make();
    slots_[job.clipId].running = stop;
    background::detach(render(std::move(job), std::move(stop)), "ColorThumbnailService");
}

QCoro::Task<> ColorThumbnailService::render(Job job, StopFlagPtr stop) {
    QPointer<ColorThumbnailService> self(this);
    ColorRenderService& colors = colors_;
    try {
        if (job.rotated) {
            auto body = [job, &colors, stop] {
                ColorThumbnails::renderRotatedVariants(job.clipId, job.rotation, job.grade, job.cache,
                                                       job.subclipIds, colors, stop);
            };
            co_await background::run(std::move(body));
        }
        if (job.colored && !stop->stopRequested()) {
            auto body = [job, &colors, stop] {
                return ColorThumbnails::renderColorVariants(job.clipId, job.grade, job.cache, job.subclipIds, colors,
                                                            stop);
            };
            std::vector<std::filesystem::path> frames = co_await background::run(std::move(body));
            if (!frames.empty() && !stop->stopRequested()) {
                QCoro::Task<> colorize = FilmstripService::colorizeFrames(std::move(frames), job.grade, colors, stop);
                co_await std::move(colorize);
            }
        }
    } catch (const std::exception&) {
        // Every file error is the render's own business: what could not be written stays as it was.
    }
    if (!self) co_return;
    Slot& slot = slots_[job.clipId];
    slot.running.reset();
    if (slot.next) launch(*std::exchange(slot.next, std::nullopt));
    emit renderEnded(QString::fromStdString(job.clipId));
}

}  // namespace dorvik
