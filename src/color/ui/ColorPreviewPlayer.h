#pragma once
// The colour workspace's preview: the focused clip in the shared player with the draft grade applied to every
// picture. A clip's picture shape (its turn, size and frame length) is prepared once per clip and rotation; a
// draft change only bakes the grade into a table (off the GUI thread) and swaps it into the item's composition,
// so the player grades each frame with a prepared table. At most one bake runs: a change while one runs waits
// as the next, replacing any change that waited before it. A finished bake is shown only while the player
// still holds the item it was made for, its session is the current one (no other clip loaded, the workspace
// not left since) and no newer bake has been shown. A draft change is first shown with a quick, coarser draft
// bake (a drag changes it every few milliseconds); once no change has come for `refineDelay`, the full grade of
// the newest draft is baked and replaces it. A full bake that a newer change, another clip or the end of the
// session makes useless is stopped, so the next draft bake does not wait for it; a draft bake runs to its end,
// because during a drag it is the picture that shows the slider moving. GUI thread only.
#include "model/ColorAdjustment.h"
#include "model/VideoItem.h"
#include "platform/base/StopFlag.h"
#include "platform/media/VideoComposition.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dorvik {

class AppPreferences;
class ColorRenderService;
class MediaPlayerItem;
class PlayerEngine;

class ColorPreviewPlayer : public QObject {
    Q_OBJECT

public:
    struct Builders {
        // The composition of a clip's first load (the stored grade, as the player's other screens build it).
        std::function<QCoro::Task<std::optional<VideoComposition>>(std::filesystem::path, std::optional<ColorAdjustment>,
                                                                   std::optional<int>)>
            initial;
        // The clip's picture shape without a grade, turned by the manual rotation when there is one.
        std::function<QCoro::Task<std::optional<VideoComposition>>(std::filesystem::path, std::optional<int>)> shape;
        // The grade baked into a per-picture filter (the quick draft bake when `draft`); empty when it changes
        // nothing. `stop` is raised when the bake is no longer wanted; the filter is then not shown.
        std::function<QCoro::Task<FrameFilter>(ColorAdjustment, bool draft, StopFlagPtr stop)> grade;
    };

    // Builders over the colour engine and the preview preference (both must outlive the player).
    static Builders engineBuilders(const AppPreferences& preferences, ColorRenderService& colors);

    ColorPreviewPlayer(PlayerEngine& engine, Builders builders, bool previewEnabled, QObject* parent = nullptr);
    ~ColorPreviewPlayer() override;

    bool previewEnabled() const { return previewEnabled_; }
    void setPreviewEnabled(bool enabled) { previewEnabled_ = enabled; }
    // Where a finished load reads the draft to show (the draft may have changed while it loaded).
    void setDraftSource(std::function<ColorAdjustment()> source) { draftSource_ = std::move(source); }
    const std::optional<std::string>& loadedVideoId() const { return loadedVideoId_; }

    // Loads the clip unless it is the one loaded, then shows `draft` on it; the loaded clip only rebuilds.
    void loadIfNeeded(const VideoItem& clip, const ColorAdjustment& draft);
    // Shows `draft` on the player's item (nothing without an item).
    void rebuild(const VideoItem& clip, const ColorAdjustment& draft);
    // The workspace went: builds still running show nothing.
    void endSession();
    void togglePlayback();
    // How long the draft stays unchanged before its full grade is baked.
    void setRefineDelay(std::chrono::milliseconds delay) { refineDelay_ = delay; }

    // For tests and the benchmark: builds started, and compositions put on the item.
    int buildsStarted() const { return buildsStarted_; }
    int compositionsApplied() const { return compositionsApplied_; }
    bool isBuilding() const { return building_ || refine_.isActive(); }
    // Every rebuild is numbered; the number of the newest one whose picture is on the item.
    std::uint64_t requestsMade() const { return sequence_; }
    std::uint64_t requestShown() const { return shownSequence_; }

signals:
    // A graded (or ungraded) composition was put on the player's item.
    void compositionApplied();

private:
    struct Request {
        std::weak_ptr<MediaPlayerItem> item;
        std::filesystem::path path;
        std::optional<int> rotation;
        std::optional<ColorAdjustment> grade;  // none: the shape alone
        std::uint64_t session = 0;
        std::uint64_t sequence = 0;
        bool draft = false;  // the quick bake; the full one follows when the draft rests
    };
    struct Shape {
        std::filesystem::path path;
        std::optional<int> rotation;
        std::optional<VideoComposition> composition;
    };
    QCoro::Task<> load(VideoItem clip, ColorAdjustment draft, std::uint64_t session);
    void start(Request request);
    QCoro::Task<> build(Request request, StopFlagPtr stop);
    void refine();
    void stopFullBake();

    PlayerEngine& engine_;
    Builders builders_;
    std::function<ColorAdjustment()> draftSource_;
    bool previewEnabled_;
    std::optional<std::string> loadedVideoId_;
    std::uint64_t session_ = 0;
    std::uint64_t sequence_ = 0;
    std::uint64_t shownSequence_ = 0;
    bool building_ = false;
    bool buildingFull_ = false;  // the bake running is a full one
    StopFlagPtr buildStop_;      // raised to stop the bake running
    std::optional<Request> pending_;
    std::optional<Request> shownDraft_;  // the draft bake on the item, until its full grade replaces it
    QTimer refine_;
    std::chrono::milliseconds refineDelay_{250};
    std::optional<Shape> shape_;
    int buildsStarted_ = 0;
    int compositionsApplied_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace dorvik
