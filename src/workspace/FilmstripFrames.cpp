/*
 * Adapts the filmstrip interface to the static functions of FilmstripService, so the player pane
 * depends only on the interface. The one thing it adds is the colour render service, which it
 * supplies to each grading call.
 */
#include "workspace/FilmstripFrames.h"

#include "review/FilmstripService.h"

namespace dorvik {

QCoro::Task<std::vector<std::filesystem::path>> FilmstripServiceFrames::generateFrames(std::filesystem::path source,
                                                                                       std::string clipId,
                                                                                       std::filesystem::path cacheRoot,
                                                                                       StopFlagPtr stop) {
    // The arguments arrive by value and are moved on, so the waiting coroutine owns them even
    // after the caller's own copies are gone.
    co_return co_await FilmstripService::generateFrames(std::move(source), std::move(clipId), std::move(cacheRoot),
                                                        std::move(stop));
}

QCoro::Task<> FilmstripServiceFrames::colorizeFrames(std::vector<std::filesystem::path> frames,
                                                     std::optional<ColorAdjustment> grade, StopFlagPtr stop) {
    co_await FilmstripService::colorizeFrames(std::move(frames), std::move(grade), colors_, std::move(stop));
}

}  // namespace dorvik
