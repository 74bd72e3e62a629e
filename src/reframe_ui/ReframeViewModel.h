#pragma once
// The settings of the reframe workspace for the clip being framed: the clip, the output aspect, the crop, the
// pan keys, the trim, the audio choice, the output name and folder. Derives the output name from the clip,
// subclip and aspect, picks a free output path, and turns the settings into a job of the reframe queue once a
// project backup is written. GUI thread; one per project window, not reset when another clip is shown.
#include "jobs/JobStage.h"
#include "model/VideoItem.h"
#include "platform/Observed.h"
#include "platform/ObservedState.h"
#include "platform/base/OpenFolder.h"
#include "reframe/NormalizedRect.h"
#include "reframe/ReframeAspectPreset.h"

#include <QCoro/QCoroTask>

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace dorvik {

class ProjectStore;
class ReframeQueueService;

// One row of a clip sidebar's multi-selection: a whole clip, or one subclip of it.
struct ReframeSelectionItem {
    std::string videoId;
    std::optional<std::string> subclipId;
    friend bool operator==(const ReframeSelectionItem&, const ReframeSelectionItem&) = default;
    friend auto operator<=>(const ReframeSelectionItem&, const ReframeSelectionItem&) = default;
};

// The trim a whole clip was left with: its in and out points, each none when not set.
struct ReframeTrim {
    std::optional<double> in;
    std::optional<double> out;
    friend bool operator==(const ReframeTrim&, const ReframeTrim&) = default;
};

// How a sidebar click changes the multi-selection: a plain click, with the toggle modifier, with the range one.
enum class ReframeTapModifier { replace, toggle, range };

class ReframeViewModel : public ObservedState {
    Q_OBJECT
public:
    static inline const std::string kNoSourceText = "No source clip selected.";
    static inline const std::string kNoFolderText = "Choose a destination folder first.";
    static inline const std::string kDefaultName = "reframe-output";
    static constexpr int kStemLimit = 80;  // user-perceived characters

    using ObservedState::ObservedState;

    Observed<JobStage> stage{this, JobStage::configure};
    Observed<ReframeAspectPreset> aspectPreset{this, ReframeAspectPreset::vertical9x16};
    Observed<NormalizedRect> crop{this, NormalizedRect::defaultCrop()};
    Observed<std::optional<NormalizedRect>> panStart{this};
    Observed<std::optional<NormalizedRect>> panEnd{this};
    Observed<std::optional<double>> trimIn{this};
    Observed<std::optional<double>> trimOut{this};
    Observed<bool> includeAudio{this, true};
    Observed<std::string> outputFilenameStem{this};
    Observed<std::optional<std::filesystem::path>> outputDestinationFolder{this};
    // The destination is the project's own "reframes", not a folder the user picked: a render opens it below the
    // project's folder without following a link.
    Observed<bool> outputDestinationIsOwn{this, false};
    // The folder the user picked, held from the pick on (ReframeWorkspaceModel::chooseDestination): the renders are
    // written into it alone. Empty while the destination is the project's own, and once released (another pick, the
    // screen closed).
    OpenFolder pickedFolder;
    Observed<double> progress{this, 0.0};
    Observed<std::optional<std::string>> errorMessage{this};
    Observed<std::optional<std::filesystem::path>> lastOutputFile{this};

    const std::optional<VideoItem>& sourceVideo() const { return sourceVideo_(); }
    // Stores the clip; a clip given refreshes the automatic stem (no subclip, the current aspect).
    void setSourceVideo(std::optional<VideoItem> clip);
    const std::string& lastAutoFilenameStem() const { return lastAutoStem_; }

    // The derived stem: the slug of the file name without its extension, then "_" and the subclip's label slug
    // (or "_sub" and its creation index as stored, the number it is listed by), then "_reframe_" and the aspect
    // ("9x16"); its first 80 characters.
    static std::string filenameStem(const VideoItem& clip, const Subclip* subclip, ReframeAspectPreset aspect);
    // Lower case, spaces to "_", everything but letters, marks, numbers, "_" and "-" removed.
    static std::string slug(const std::string& text);
    // Refreshes the stem unless the user typed one of their own (a non-empty stem other than the last derived).
    void applyAutoStem(const VideoItem& clip, const Subclip* subclip, ReframeAspectPreset aspect);

    // The output file of the next enqueue: the stem (or "reframe-output") in the destination folder, with the
    // collision suffix once when that file exists or is in `taken`. None without a folder. A "/" typed into the
    // stem never leads into a sub-folder: it becomes "_".
    std::optional<std::filesystem::path> makeOutputPath(const std::set<std::filesystem::path>& taken) const;
    // The folder a job of the destination is written into (ReframeExportService::Input::folder): the picked folder, or
    // for the project's own the project's folder held since the project was opened.
    OpenFolder heldDestination(const ProjectStore& store) const;
    // "%012llx-%08x" of the milliseconds since 1970 and a random 32-bit value.
    static std::string collisionSuffix();

    // Queues one reframe of the clip (of its `subclip`, when one of the clip's is given: its row names it) with the
    // settings as they are now. The output name is reserved at once; the job reaches the queue once the project
    // backup has been written (or failed). Returns when it has.
    QCoro::Task<> enqueue(ProjectStore& store, ReframeQueueService& queue, std::optional<Subclip> subclip = std::nullopt);

private:
    Observed<std::optional<VideoItem>> sourceVideo_{this};
    std::string lastAutoStem_;
};

}  // namespace dorvik
