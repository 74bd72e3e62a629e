#pragma once
// Keeps a clip's graded and rotated thumbnails (ColorThumbnails) in step with its grade and rotation. Colour
// renders may be debounced per clip (a newer request restarts the wait); rotated ones start at once. Each
// clip has one render slot shared by both kinds: a new render of the clip cancels the one in progress, which
// stops at its next file, and starts when it has stopped, so two renders never write one clip's files at the
// same time; a render stopped or still waiting to start is replaced by one that makes what it was to make too, so
// no list keeps a picture an edit asked to make again. A render that makes both kinds
// (scheduleVariantsRender) does the rotated files first. The renders run on the background pool.
// Lives on the GUI thread; the colour service must outlive it.
#include "model/ColorAdjustment.h"
#include "platform/base/StopFlag.h"
#include "store/DebounceClock.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ColorRenderService;

class ColorThumbnailService : public QObject {
    Q_OBJECT

public:
    explicit ColorThumbnailService(ColorRenderService& colors,
                                   std::shared_ptr<DebounceClock> clock = DebounceClock::system(),
                                   QObject* parent = nullptr);
    ~ColorThumbnailService() override;

    // Renders (or, for a neutral grade, removes) the clip's graded thumbnails after `debounceMs`
    // milliseconds, or at once for 0 or less; a newer colour request of the clip cancels a waiting one.
    void scheduleColorRender(std::string clipId, std::optional<ColorAdjustment> grade,
                             std::filesystem::path cacheFolder, std::vector<std::string> subclipIds, int debounceMs);
    // Brings the clip's thumbnails in step with an edit: its rotated ones when `rotated` (made, or removed for no
    // rotation or 0), then its graded ones when `colored` (made, or removed for a neutral grade); after
    // `debounceMs` as a colour request waits (a newer request of the clip replaces a waiting one), or at once.
    void scheduleRender(std::string clipId, std::optional<int> rotationDegrees, std::optional<ColorAdjustment> grade,
                        std::filesystem::path cacheFolder, std::vector<std::string> subclipIds, bool rotated,
                        bool colored, int debounceMs);
    // Renders (or, for no rotation or 0, removes) the clip's rotated thumbnails at once. A waiting colour
    // request is left alone: when it fires it supersedes this render in turn.
    void scheduleRotatedRender(std::string clipId, std::optional<int> rotationDegrees,
                               std::optional<ColorAdjustment> grade, std::filesystem::path cacheFolder,
                               std::vector<std::string> subclipIds);
    // Renders the clip's rotated thumbnails when it is turned (not 0), then its graded ones when the grade
    // changes something, as one render started at once: what new plain files call for, where a rotated render
    // followed straight away by a colour one would be stopped by it. A waiting colour request is left alone.
    void scheduleVariantsRender(std::string clipId, std::optional<int> rotationDegrees,
                                std::optional<ColorAdjustment> grade, std::filesystem::path cacheFolder,
                                std::vector<std::string> subclipIds);

signals:
    // A render of the clip ended, done or cancelled (its files are as it left them).
    void renderEnded(const QString& clipId);

private:
    struct Job {
        bool rotated = false;  // the rotated thumbnails
        bool colored = false;  // the graded ones, after the rotated ones when both
        std::string clipId;
        std::optional<int> rotation;
        std::optional<ColorAdjustment> grade;
        std::filesystem::path cache;
        std::vector<std::string> subclipIds;
    };
    struct Slot {
        StopFlagPtr running;                               // the render in progress; null when none
        Job current;                                       // what it makes
        std::optional<Job> next;                           // to start when it has stopped
        std::unique_ptr<DebounceClock::Wait> debounce;     // a waiting colour request
        std::optional<Job> waiting;                        // its job
    };
    // `newer`, also making the kinds `older` was to make (a replaced render owes them).
    static Job merged(Job older, Job newer);

    void start(Job job);
    void launch(Job job);
    QCoro::Task<> render(Job job, StopFlagPtr stop);

    ColorRenderService& colors_;
    std::shared_ptr<DebounceClock> clock_;
    std::map<std::string, Slot> slots_;
};

}  // namespace dorvik
