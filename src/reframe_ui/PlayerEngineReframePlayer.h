#pragma once
// The shared player engine as the reframe workspace uses it, with the preview composition the review player
// pane uses and the picture size measured from the file's first video track.
#include "reframe_ui/ReframeWorkspaceModel.h"
#include "platform/media/VideoComposition.h"

#include <functional>

namespace dorvik {

class PlayerEngine;

class PlayerEngineReframePlayer final : public ReframePlayer {
public:
    using CompositionMaker = std::function<QCoro::Task<std::optional<VideoComposition>>(
        std::filesystem::path, std::optional<ColorAdjustment>, std::optional<int>)>;

    // Without a composition maker the clip plays as it is stored.
    PlayerEngineReframePlayer(PlayerEngine& engine, CompositionMaker compositions);

    double currentTime() const override;
    double duration() const override;
    bool playing() const override;
    std::optional<std::filesystem::path> loadedPath() const override;
    void seek(double seconds) override;
    void setPlaying(bool playing) override;
    void setPlaybackConstraint(double in, double out) override;
    void clearPlaybackConstraint() override;
    QCoro::Task<> load(VideoItem clip) override;
    QCoro::Task<> recompose(VideoItem clip) override;
    QCoro::Task<std::optional<QSizeF>> measure(VideoItem clip) override;

    // The turned picture size of a file's first video track; none without one.
    static std::optional<QSizeF> measureFile(const std::filesystem::path& path,
                                             std::optional<int64_t> manualRotationDegrees);

private:
    QCoro::Task<std::optional<VideoComposition>> composition(const VideoItem& clip);

    PlayerEngine& engine_;
    CompositionMaker compositions_;
};

}  // namespace dorvik
