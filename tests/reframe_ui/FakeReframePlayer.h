#pragma once
// A player for the reframe workspace's model: records what it is asked, loads at once, and measures each clip
// with a size given per clip; a measurement can be held back until the test opens its gate.
#include "reframe_ui/ReframeWorkspaceModel.h"

#include <QCoro/QCoroSignal>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dorvik::test {

class FakeReframePlayer final : public ReframePlayer {
public:
    double time = 0;
    double length = 0;
    bool isPlaying = false;
    std::optional<std::filesystem::path> path;
    std::optional<std::pair<double, double>> constraint;
    std::vector<double> seeks;
    std::vector<std::string> loads;
    std::vector<std::string> recomposes;
    std::map<std::string, QSizeF> sizes;
    std::map<std::string, std::shared_ptr<ObservedState>> gates;

    double currentTime() const override { return time; }
    double duration() const override { return length; }
    bool playing() const override { return isPlaying; }
    std::optional<std::filesystem::path> loadedPath() const override { return path; }
    void seek(double seconds) override { seeks.push_back(seconds); }
    void setPlaying(bool playing) override { isPlaying = playing; }
    void setPlaybackConstraint(double in, double out) override { constraint = std::pair{in, out}; }
    void clearPlaybackConstraint() override { constraint.reset(); }
    QCoro::Task<> load(VideoItem clip) override {
        loads.push_back(clip.id);
        path = clip.sourcePath;
        co_return;
    }
    QCoro::Task<> recompose(VideoItem clip) override {
        recomposes.push_back(clip.id);
        co_return;
    }
    QCoro::Task<std::optional<QSizeF>> measure(VideoItem clip) override {
        if (const auto gate = gates.find(clip.id); gate != gates.end()) {
            std::shared_ptr<ObservedState> held = gate->second;
            co_await qCoro(held.get(), &ObservedState::changed);
        }
        const auto size = sizes.find(clip.id);
        if (size == sizes.end()) co_return std::nullopt;
        co_return size->second;
    }

    // Holds the clip's measurement until open().
    void hold(const std::string& clipId) { gates[clipId] = std::make_shared<ObservedState>(); }
    void open(const std::string& clipId) { emit gates.at(clipId)->changed(); }
};

}  // namespace dorvik::test
