#pragma once
// The review workspace's own actions beside the list and the player: the info button that swaps the list
// column for the clip-info panel, and the inspector's jump to the colour workspace. GUI thread only.
#include "model/ColorAdjustment.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ProjectLoadedView;
struct VideoItem;

class ReviewWorkspaceActions {
public:
    // A re-render of a clip's rotated thumbnail variants (and its subclips'), as the colour engine's
    // thumbnail service takes it.
    struct RotatedRender {
        std::string clipId;
        std::optional<int64_t> manualRotationDegrees;
        std::optional<ColorAdjustment> colorAdjustment;
        std::filesystem::path cacheFolder;
        std::vector<std::string> subclipIds;  // in stored order

        friend bool operator==(const RotatedRender&, const RotatedRender&) = default;
    };
    // Unset until the colour engine's thumbnail service exists: closing the panel then renders nothing.
    std::function<void(const RotatedRender&)> scheduleRotatedRender;
    // Hands the clip to the colour workspace's model; unset until that workspace exists.
    std::function<void(const VideoItem&)> focusColorWorkspace;

    explicit ReviewWorkspaceActions(ProjectLoadedView& view) : view_(view) {}

    // The info button: flips the panel; closing it with a clip selected re-renders that clip's rotated
    // thumbnails, so a rotation changed in the panel reaches the list.
    void toggleInfoPanel();
    // Makes `clip` current and switches to the colour workspace (only once that workspace is offered).
    void jumpToColorMode(const VideoItem& clip);

    // The info button's look: disabled without a selected clip; the symbol and texts follow the panel.
    struct InfoButton {
        bool enabled;
        const char* symbol;
        const char* accessibilityLabel;
        const char* help;
    };
    InfoButton infoButton() const;
    // The panel fills the column only while it is open and a clip is selected.
    bool showsInfoPanel() const;

private:
    ProjectLoadedView& view_;
};

}  // namespace dorvik
