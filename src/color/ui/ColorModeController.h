#pragma once
// The colour workspace screen's rules: which clips the sidebar lists and which is focused, what a click on a
// clip or subclip row does (replace, toggle, range), the batch candidates, the enable toggle, Reset, the
// log-format banner's Apply and Dismiss, the detected-format line and the preview switch. It keeps the view
// model's draft in step with the focused clip's stored grade (undo, redo and a batch apply replace the draft;
// the screen's own commits do not) and keeps the preview player showing the focused clip with its draft.
// One controller lives while the screen is shown. GUI thread only.
#include "color/ui/ColorSelection.h"
#include "color/ui/ColorTexts.h"
#include "model/ClipList.h"
#include "model/ColorAdjustment.h"
#include "platform/base/FileIdentity.h"

#include <QObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dorvik {

class AppPreferences;
class ColorPreviewPlayer;
class ColorViewModel;
class PlayerEngine;
class ProjectStore;
class ReviewState;
struct Subclip;
struct VideoItem;

class ColorModeController : public QObject {
    Q_OBJECT

public:
    // A row of the sidebar's multi-selection: a whole clip, or one of its subclips.
    struct SelectionItem {
        std::string videoId;
        std::optional<std::string> subclipId;
        friend auto operator<=>(const SelectionItem&, const SelectionItem&) = default;
    };

    static constexpr const char* kNeutralPresetId = "builtin.neutral";

    // Reads the preview preference once, now. The preview player may be null (no player: nothing plays).
    ColorModeController(ProjectStore& store, ReviewState& review, PlayerEngine& engine, ColorViewModel& vm,
                        ColorSelection selection, AppPreferences& preferences, ColorPreviewPlayer* preview,
                        QObject* parent = nullptr);
    ~ColorModeController() override;

    ColorViewModel& viewModel() const { return vm_; }
    const ColorSelection& selection() const { return selection_; }
    ProjectStore& store() const { return store_; }
    PlayerEngine& engine() const { return engine_; }

    // The project's clips that are not rejected, in project order.
    std::vector<ClipList::Ptr> sidebarClips() const;
    // The focused clip (rejected or not), or the review selection when nothing is focused and it is listed.
    const VideoItem* focusedVideo() const;
    // The ticked clips and the parents of the ticked subclips, once each, sorted.
    std::vector<std::string> batchCandidateClipIds() const;
    // The multi-selection as the sidebar marks it.
    std::set<SelectionItem> selectionItems() const;
    // The thumbnail a sidebar row shows (the colour variant while the grade is on and it exists, as `lookup` tells).
    std::optional<std::filesystem::path> thumbnailPath(const VideoItem& clip,
                                                       const FileLookup& lookup = FileIdentity::ofPath) const;

    // Links the store, focuses a clip and loads it into the player; each time the screen is shown.
    void onAppear();
    // The screen goes: running preview builds show nothing afterwards.
    void onDisappear();

    void selectClip(const VideoItem& clip, TapModifier modifier);
    void selectSubclip(const VideoItem& parent, const Subclip& subclip, TapModifier modifier);
    void selectClipRange(const std::string& clickedId);

    bool gradeEnabled() const;
    void setGradeEnabled(bool enabled);
    // Reset is offered while the draft changes something.
    bool resetEnabled() const;
    void resetGrade();
    std::optional<color_texts::LogSuggestion> logSuggestion() const;
    void applyLogSuggestion(ColorInputTransform transform);
    void dismissLogSuggestion();
    std::string detectedFormatText() const;
    void redetect();
    // The batch bar's action, over the candidates as they are now.
    void batchApply();

    bool colorPreviewEnabled() const { return colorPreviewEnabled_; }
    // Writes the preference and shows the draft (or not) at once.
    void setColorPreviewEnabled(bool enabled);
    void togglePlayback();

signals:
    // The sidebar's rows, the focus, the multi-selection or the focused clip's stored values may have changed.
    void screenChanged();

private:
    void projectChanged();
    void focusedVideoIdChanged();
    void rebuildPreview();
    std::optional<ColorAdjustment> focusedStoredGrade() const;
    // Loads the focused clip's stored grade into the draft when it is not the one last committed here.
    void adoptStoredGrade();

    ProjectStore& store_;
    ReviewState& review_;
    PlayerEngine& engine_;
    ColorViewModel& vm_;
    ColorSelection selection_;
    AppPreferences& preferences_;
    ColorPreviewPlayer* preview_;
    bool colorPreviewEnabled_;
    bool appeared_ = false;
    // The focused clip's stored grade as last seen, to notice when another path changes it.
    std::optional<std::optional<ColorAdjustment>> seenStoredGrade_;
};

}  // namespace dorvik
