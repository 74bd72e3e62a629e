#include "color/ui/ColorViewModel.h"

#include "model/DescribedRecord.h"
#include "model/Project.h"
#include "model/TranscriptSidecar.h"
#include "platform/Background.h"
#include "platform/ObservedAssign.h"
#include "store/ClipEdits.h"
#include "store/ProjectStore.h"

namespace dorvik {
namespace {

const VideoItem* findClip(const Project* project, const std::string& id) {
    return project ? project->videos.find(id) : nullptr;
}

// Records a detection's result on the clip, once it has arrived, while the store still exists.
QCoro::Task<> detectAndRecord(QPointer<ProjectStore> store,
                              std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection, std::string clipId,
                              std::filesystem::path source, std::shared_ptr<int> inFlight) {
    ++*inFlight;
    ProjectStoreServices::LogFormatDetection::Guess guess{DetectedLogFormat::unknown, 0.0};
    try {
        guess = co_await detection->detect(std::move(source));
    } catch (const std::exception&) {
        // A file that cannot be read is a clip of unknown format.
    }
    --*inFlight;
    if (!store || !store->project()) co_return;
    store->apply(clip_edits::applyDetectedLogFormat(clipId, guess.first, guess.second));
}

}  // namespace

ColorViewModel::ColorViewModel(ThumbnailScheduler thumbnails,
                               std::shared_ptr<ProjectStoreServices::LogFormatDetection> detection, QObject* parent)
    : QObject(parent), thumbnails_(std::move(thumbnails)), detection_(std::move(detection)) {}

ColorViewModel::~ColorViewModel() = default;

void ColorViewModel::setDraftAdjustment(ColorAdjustment value) {
    if (assign(draftAdjustment_, std::move(value))) emit draftAdjustmentChanged();
}

void ColorViewModel::setLastImportError(std::optional<std::string> value) {
    if (assign(lastImportError_, std::move(value))) emit lastImportErrorChanged();
}

void ColorViewModel::setSelectedPresetId(std::optional<std::string> value) {
    if (assign(selectedPresetId_, std::move(value))) emit selectedPresetIdChanged();
}

void ColorViewModel::setLastCommittedAdjustment(ColorAdjustment value) {
    if (assign(lastCommittedAdjustment_, std::move(value))) emit lastCommittedAdjustmentChanged();
}

void ColorViewModel::editDraft(const std::function<void(ColorAdjustment&)>& change) {
    change(draftAdjustment_);
    emit draftAdjustmentChanged();
}

void ColorViewModel::setStore(ProjectStore* store) {
    store_ = store;
    emit storeChanged();
}

void ColorViewModel::focus(const std::optional<std::string>& videoId, const Project* project) {
    if (videoId == focusedVideoId_) return;
    focusedVideoId_ = videoId;
    setSelectedPresetId(std::nullopt);
    setLastImportError(std::nullopt);
    ColorAdjustment grade;
    if (videoId)
        if (const VideoItem* clip = findClip(project, *videoId); clip && clip->colorAdjustment)
            grade = *clip->colorAdjustment;
    setDraftAdjustment(grade);
    setLastCommittedAdjustment(grade);
    // Told last, so that whoever follows the focus finds the clip's draft already loaded.
    emit focusedVideoIdChanged();
}

void ColorViewModel::commit() {
    if (!store_ || !focusedVideoId_) return;
    const std::string id = *focusedVideoId_;
    // What the draft changed since the last commit goes over what the clip holds now; the rest stays as stored,
    // so an undo or another screen's edit the draft has not seen is not written back.
    ColorAdjustment written = ColorAdjustment{};
    if (const VideoItem* clip = findClip(store_->project(), id); clip && clip->colorAdjustment)
        written = *clip->colorAdjustment;
    forEachField<ColorAdjustment>([&](auto field) {
        if (draftAdjustment_.*field.pointer != lastCommittedAdjustment_.*field.pointer)
            written.*field.pointer = draftAdjustment_.*field.pointer;
    });
    const std::optional<ColorAdjustment> stored = written.enabled ? std::optional(written) : std::nullopt;
    setDraftAdjustment(written);
    // Set before the store tells its observers, so that the screen knows this change for its own.
    setLastCommittedAdjustment(stored.value_or(ColorAdjustment{}));
    store_->apply(clip_edits::setColorAdjustment(id, stored));
    refreshThumbnails(id, stored, kCommitThumbnailDebounceMs);
}

void ColorViewModel::storeGrade(const std::string& videoId, const std::optional<ColorAdjustment>& grade) {
    if (!store_) return;
    store_->apply(clip_edits::setColorAdjustment(videoId, grade));
    refreshThumbnails(videoId, grade, kCommitThumbnailDebounceMs);
}

void ColorViewModel::batchApply(const std::vector<std::string>& videoIds) {
    if (!store_ || videoIds.empty()) return;
    ColorAdjustment value = draftAdjustment_;
    value.enabled = true;
    store_->apply(clip_edits::applyColorAdjustmentToVideos(videoIds, value));
    for (const std::string& id : videoIds) refreshThumbnails(id, value, 0);
}

void ColorViewModel::redetect() {
    if (!store_ || !focusedVideoId_ || !detection_) return;
    const VideoItem* clip = findClip(store_->project(), *focusedVideoId_);
    if (!clip) return;
    // Not kept: two presses run two detections, and the one that ends last leaves its result.
    background::detach(detectAndRecord(store_, detection_, clip->id, clip->sourcePath, detectionsInFlight_),
                       "ColorViewModel");
}

void ColorViewModel::refreshThumbnails(const std::string& videoId, const std::optional<ColorAdjustment>& grade,
                                       int debounceMs) {
    if (!store_ || !thumbnails_) return;
    const Project* project = store_->project();
    const VideoItem* clip = findClip(project, videoId);
    if (!clip) return;
    ThumbnailRequest request;
    request.clipId = videoId;
    request.source = clip->sourcePath;
    request.grade = grade;
    request.cacheFolder = transcript_sidecar::cacheFolder(project->filePath);
    for (const Subclip& s : clip->subclips) request.subclipIds.push_back(s.id);
    request.debounceMs = debounceMs;
    thumbnails_(request);
}

}  // namespace dorvik
