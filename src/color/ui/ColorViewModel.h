#pragma once
// The colour workspace's state: the clip being graded, its grade as a draft that every control edits, and the
// grade last stored for it. The draft reaches the project only through commit (one undo step each); batchApply
// stores the draft on several clips under one undo step; redetect reads the focused clip's log format again
// (no undo step); every stored grade change re-renders the clip's colour thumbnails. The store is held weakly:
// while it is unset or gone, commit, batchApply, redetect and refreshThumbnails do nothing. GUI thread only.
#include "model/ColorAdjustment.h"
#include "store/ProjectStore.h"
#include "store/ProjectStoreServices.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

struct Project;

class ColorViewModel : public QObject {
    Q_OBJECT

public:
    // One request to bring a clip's colour thumbnails in step with its grade (ColorThumbnailService).
    struct ThumbnailRequest {
        std::string clipId;
        std::filesystem::path source;  // the clip's media file
        std::optional<ColorAdjustment> grade;
        std::filesystem::path cacheFolder;
        std::vector<std::string> subclipIds;
        int debounceMs = 0;
    };
    using ThumbnailScheduler = std::function<void(const ThumbnailRequest&)>;

    static constexpr int kCommitThumbnailDebounceMs = 250;

    // Without a scheduler no thumbnails are rendered; without a detection redetect does nothing.
    ColorViewModel(ThumbnailScheduler thumbnails, std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection,
                   QObject* parent = nullptr);
    ~ColorViewModel() override;

    const std::optional<std::string>& focusedVideoId() const { return focusedVideoId_; }
    const ColorAdjustment& draftAdjustment() const { return draftAdjustment_; }
    const std::optional<std::string>& lastImportError() const { return lastImportError_; }
    const std::optional<std::string>& selectedPresetId() const { return selectedPresetId_; }
    const ColorAdjustment& lastCommittedAdjustment() const { return lastCommittedAdjustment_; }
    ProjectStore* store() const { return store_; }

    // Notify only on a real change.
    void setDraftAdjustment(ColorAdjustment value);
    void setLastImportError(std::optional<std::string> value);
    void setSelectedPresetId(std::optional<std::string> value);
    void setLastCommittedAdjustment(ColorAdjustment value);
    // Always notifies (a control changing one field in place).
    void editDraft(const std::function<void(ColorAdjustment&)>& change);
    void setStore(ProjectStore* store);

    // Focuses a clip and loads its stored grade (or the default) into the draft; the clip already focused
    // keeps its draft. No project edit.
    void focus(const std::optional<std::string>& videoId, const Project* project);
    // Stores the draft on the focused clip when enabled, clears its grade when disabled. Only the fields the draft
    // changed since the last commit are written; the others keep what the clip holds now.
    void commit();
    // Stores the draft, switched on, on every listed clip under one undo step.
    void batchApply(const std::vector<std::string>& videoIds);
    // Reads the focused clip's log format again and records it without an undo step.
    void redetect();
    void refreshThumbnails(const std::string& videoId, const std::optional<ColorAdjustment>& grade, int debounceMs);

    // Stores `grade` on a clip that need not be focused (one undo step) and renders its thumbnails as a commit
    // does; the draft is left alone.
    void storeGrade(const std::string& videoId, const std::optional<ColorAdjustment>& grade);

    // Re-detections started and not yet recorded.
    int detectionsInFlight() const { return *detectionsInFlight_; }

signals:
    void focusedVideoIdChanged();
    void draftAdjustmentChanged();
    void lastImportErrorChanged();
    void selectedPresetIdChanged();
    void lastCommittedAdjustmentChanged();
    void storeChanged();

private:
    ThumbnailScheduler thumbnails_;
    std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection_;
    std::optional<std::string> focusedVideoId_;
    ColorAdjustment draftAdjustment_;
    std::optional<std::string> lastImportError_;
    std::optional<std::string> selectedPresetId_;
    ColorAdjustment lastCommittedAdjustment_;
    QPointer<ProjectStore> store_;
    std::shared_ptr<int> detectionsInFlight_ = std::make_shared<int>(0);
};

}  // namespace dorvik
