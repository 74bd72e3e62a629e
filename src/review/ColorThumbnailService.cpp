/*
 * Runs thumbnail renders one at a time per clip, through a slot kept for each clip id. A request
 * may first wait in the slot's debounce; start then either launches it or, while a render is
 * running, stops that one and parks the request as next. Wherever a request replaces another,
 * merged carries over the work still owed. When a render ends it frees the slot, launches the
 * parked job and emits renderEnded. Slots are never erased, so references into the map stay valid
 * across these calls.
 */
#include "review/ColorThumbnailService.h"

#include "platform/Background.h"
#include "review/ColorThumbnails.h"
#include "review/FilmstripService.h"

#include <QPointer>

#include <algorithm>

namespace dorvik {

ColorThumbnailService::ColorThumbnailService(ColorRenderService& colors, std::shared_ptr<DebounceClock> clock,
                                             QObject* parent)
    : QObject(parent), colors_(colors), clock_(std::move(clock)) {}

// Only asks the renders to stop and does not wait for them; each one finds out through its
// QPointer that the service is gone.
ColorThumbnailService::~ColorThumbnailService() {
    for (auto& [id, slot] : slots_)
        if (slot.running) slot.running->requestStop();
}

void ColorThumbnailService::scheduleColorRender(std::string clipId, std::optional<ColorAdjustment> grade,
                                                std::filesystem::path cacheFolder,
                                                std::vector<std::string> subclipIds, int debounceMs) {
    scheduleRender(std::move(clipId), std::nullopt, std::move(grade), std::move(cacheFolder), std::move(subclipIds),
                   false, true, debounceMs);
}

void ColorThumbnailService::scheduleRender(std::string clipId, std::optional<int> rotationDegrees,
                                           std::optional<ColorAdjustment> grade, std::filesystem::path cacheFolder,
                                           std::vector<std::string> subclipIds, bool rotated, bool colored,
                                           int debounceMs) {
    Slot& slot = slots_[clipId];
    Job job{rotated, colored, clipId, rotationDegrees, std::move(grade), std::move(cacheFolder), std::move(subclipIds)};
    // A waiting request replaced still owes what it was to make.
    if (slot.waiting) job = merged(*std::exchange(slot.waiting, std::nullopt), std::move(job));
    // Dropped even when the new request starts at once: the waiting job has been merged into this
    // one, so nothing is left for the old wait to deliver.
    slot.debounce.reset();
    if (debounceMs <= 0) {
        start(std::move(job));
        return;
    }
    slot.waiting = job;
    slot.debounce = clock_->after(std::chrono::milliseconds(debounceMs), [this, id = clipId] {
        // The wait goes when it is replaced; the job it holds is moved out first.
        Slot& fired = slots_[id];
        if (!fired.waiting) return;
        Job ready = *std::exchange(fired.waiting, std::nullopt);
        start(std::move(ready));
    });
}

ColorThumbnailService::Job ColorThumbnailService::merged(Job older, Job newer) {
    // A colour request carries no rotation, so the older one is taken over with the flag;
    // otherwise the rotated files would be handled as for no rotation. Older 90 degrees plus a
    // newer colour request gives both kinds at 90 with the newer grade. If both rotate, the newer
    // angle stands.
    if (older.rotated && !newer.rotated) {
        newer.rotated = true;
        newer.rotation = older.rotation;
    }
    newer.colored = newer.colored || older.colored;
    // The lists are united without duplicates: older {a, b} and newer {b, c} give {b, c, a}.
    for (std::string& id : older.subclipIds)
        if (std::find(newer.subclipIds.begin(), newer.subclipIds.end(), id) == newer.subclipIds.end())
            newer.subclipIds.push_back(std::move(id));
    return newer;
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
    // Kinds that do not apply are skipped, not removed. With neither, the job still goes through
    // the slot and ends with renderEnded.
    const bool turned = rotationDegrees && *rotationDegrees != 0;
    const bool graded = !ColorThumbnails::isNeutral(grade);
    start(Job{turned, graded, std::move(clipId), rotationDegrees, std::move(grade), std::move(cacheFolder),
              std::move(subclipIds)});
}

void ColorThumbnailService::start(Job job) {
    Slot& slot = slots_[job.clipId];
    if (slot.running) {
        // The render stopped and a request that had not started yet are replaced by one that makes what they were
        // to make too, with the newest rotation and grade.
        slot.running->requestStop();
        // The parked job is merged before the running one, because it is the newer of the two.
        // With 90 running, 180 parked and a colour request arriving, the result keeps 180; the
        // other way round it would fall back to 90.
        if (slot.next) job = merged(*std::exchange(slot.next, std::nullopt), std::move(job));
        slot.next = merged(slot.current, std::move(job));
        return;
    }
    launch(std::move(job));
}

void ColorThumbnailService::launch(Job job) {
    StopFlagPtr stop = StopFlag::make();
    // The slot is filled before render is called, because a QCoro task runs at once up to its
    // first suspension. A job with nothing to make finishes inside that call, and a flag set
    // afterwards would leave the clip looking busy for good.
    slots_[job.clipId].running = stop;
    slots_[job.clipId].current = job;
    background::detach(render(std::move(job), std::move(stop)), "ColorThumbnailService");
}

QCoro::Task<> ColorThumbnailService::render(Job job, StopFlagPtr stop) {
    // The service may be destroyed during an await, so the colour service is held by its own
    // reference and no member is touched until self has been checked.
    QPointer<ColorThumbnailService> self(this);
    ColorRenderService& colors = colors_;
    try {
        if (job.rotated) {
            // The job and stop flag are copied into the pool's work, since the coroutine still
            // needs its own for the later steps.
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
            // The filmstrip frames are coloured only if the colour step returned some and no stop
            // has come in meanwhile.
            if (!frames.empty() && !stop->stopRequested()) {
                QCoro::Task<> colorize = FilmstripService::colorizeFrames(std::move(frames), job.grade, colors, stop);
                co_await std::move(colorize);
            }
        }
    } catch (const std::exception&) {
        // Every file error is the render's own business: what could not be written stays as it was.
    }
    // Failed and stopped renders arrive here too, so the slot is freed and the parked job gets its
    // turn.
    if (!self) co_return;
    Slot& slot = slots_[job.clipId];
    // Cleared before the launch, which puts the next render's flag in the same place; clearing
    // afterwards would wipe that one. Listeners to renderEnded may therefore find the clip's next
    // render already under way.
    slot.running.reset();
    if (slot.next) launch(*std::exchange(slot.next, std::nullopt));
    emit renderEnded(QString::fromStdString(job.clipId));
}

}  // namespace dorvik
