#pragma once
// Where the player pane gets a clip's filmstrip frames and their graded copies. The real one is over
// review/FilmstripService; tests stand in a fake that finishes when they say so.
#include "model/ColorAdjustment.h"
#include "platform/base/StopFlag.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ColorRenderService;

class FilmstripFrames {
public:
    virtual ~FilmstripFrames() = default;
    // The clip's frames, made where missing. Throws when none can be made, and TaskCancelled once `stop` is raised.
    virtual QCoro::Task<std::vector<std::filesystem::path>> generateFrames(std::filesystem::path source,
                                                                           std::string clipId,
                                                                           std::filesystem::path cacheRoot,
                                                                           StopFlagPtr stop) = 0;
    // Brings the frames' graded copies in line with `grade`. Never throws.
    virtual QCoro::Task<> colorizeFrames(std::vector<std::filesystem::path> frames,
                                         std::optional<ColorAdjustment> grade, StopFlagPtr stop) = 0;
};

// FilmstripFrames over FilmstripService; `colors` must outlive it.
class FilmstripServiceFrames : public FilmstripFrames {
public:
    explicit FilmstripServiceFrames(ColorRenderService& colors) : colors_(colors) {}
    QCoro::Task<std::vector<std::filesystem::path>> generateFrames(std::filesystem::path source, std::string clipId,
                                                                   std::filesystem::path cacheRoot,
                                                                   StopFlagPtr stop) override;
    QCoro::Task<> colorizeFrames(std::vector<std::filesystem::path> frames, std::optional<ColorAdjustment> grade,
                                 StopFlagPtr stop) override;

private:
    ColorRenderService& colors_;
};

}  // namespace dorvik
