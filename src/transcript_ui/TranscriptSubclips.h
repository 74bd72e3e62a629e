#pragma once
// The transcript screen's subclips: the list of the focused clip's subclips, the one being edited with its trim
// drafts (nudges, the player's position, Apply), the multi-selection and the deletes with their questions, and
// making a padded subclip from the selected words with its thumbnail. It works on the screen model's state
// (the active subclip, the drafts, the selection and the text selection's time range) and changes the
// project only through ProjectStore::apply. Nudges and drafts never write the project; only Apply and the
// deletes do, and only the deletes take an undo step. GUI thread only.
#include "model/Project.h"
#include "transcript_ui/TextToSubclipPadding.h"
#include "transcript_ui/TrimDraft.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class PlayerEngine;
class ProjectStore;
class TranscriptDialogs;
class TranscriptScreenModel;

class TranscriptSubclips {
public:
    // Starts the thumbnail of a new subclip (subclip, source media, cache folder, in point); nobody waits for it.
    using ThumbnailStarter =
        std::function<void(const Subclip&, const std::filesystem::path&, const std::filesystem::path&, double)>;
    // The player's position in seconds; the engine's current time when none is set.
    using Clock = std::function<double()>;
    // How a click on a row changes the multi-selection: Shift extends a range, Ctrl toggles the row, none
    // makes the row the one being edited.
    enum class TapModifier { none, toggle, range };

    // The trim editor bar while a subclip is edited.
    struct EditorBar {
        double in = 0, out = 0;  // the drafts, else the stored range
        bool changed = false;    // Apply shows
        QString rangeText;
    };

    TranscriptSubclips(TranscriptScreenModel& screen, ProjectStore& store, PlayerEngine& engine,
                       TranscriptDialogs& dialogs);

    void setPadding(TextToSubclipPadding* padding) { padding_ = padding; }
    const TextToSubclipPadding& padding() const { return padding_ ? *padding_ : defaults_; }
    TextToSubclipPadding& padding() { return padding_ ? *padding_ : defaults_; }
    void setThumbnailStarter(ThumbnailStarter starter) { startThumbnail_ = std::move(starter); }
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // The clip's subclips in list order (by creation index, ties as stored).
    static std::vector<Subclip> rows(const VideoItem& clip);
    // The clip's subclip that is being edited, if any.
    std::optional<Subclip> activeSubclip(const VideoItem& clip) const;
    std::optional<EditorBar> editorBar(const VideoItem& clip) const;
    bool isMultiSelected(const std::string& subclipId) const;

    // Editing: activation (drafts at the stored range, no playback limit, the player at the in point), leaving.
    void activateSubclip(const Subclip& subclip);
    void exitSubclip();
    // The scrubber's brackets and "In ← here", "Out ← here".
    void setTrimDraftIn(double seconds);
    void setTrimDraftOut(const VideoItem& clip, double seconds);
    void setTrimInAtPlayhead();
    void setTrimOutAtPlayhead(const VideoItem& clip);
    // A row's nudge buttons: the row becomes the one edited first, then the drafts move when the result
    // stays longer than the minimum.
    void nudgeTrim(const Subclip& subclip, const VideoItem& clip, trim_draft::Edge edge, double step);
    // Apply: the drafts become the subclip's range and the player goes to the new in point.
    void applyTrimDraft(const std::string& clipId, const std::string& subclipId);
    // Enter in the text view without a selection: Apply for the focused clip's active subclip.
    void applyActiveTrimDraft();

    // The multi-selection.
    void handleSubclipTap(const Subclip& subclip, const VideoItem& clip, TapModifier modifier);
    void extendSubclipSelection(const std::string& subclipId, const VideoItem& clip);
    void clearSubclipSelection();

    // Deleting, each after its question: a row's button, the Delete key on the active subclip, the Delete key
    // on the multi-selection (only the selected subclips of the focused clip; nothing, not even a question,
    // when it holds none of them).
    void confirmDeleteSubclip(const Subclip& subclip);
    void confirmDeleteActiveSubclip(const Subclip& subclip, const VideoItem& clip);
    void confirmDeleteSelectedSubclips();

    // Make Subclip (and Enter with words selected): the selection widened by the paddings, kept within the
    // clip, stored as a new subclip, its thumbnail started, the selection cleared. A span too short after
    // padding changes nothing and keeps the selection.
    bool canMakeSubclip() const;
    void makeSubclipFromSelection(const VideoItem& clip);
    void makeSubclipForFocusedClip();

private:
    void setDrafts(std::optional<double> in, std::optional<double> out);
    void leaveIfActive(const std::vector<std::string>& deletedIds);
    void deleteFromFocusedClip(const std::string& subclipId);
    void remember(const std::string& subclipId, const std::string& clipId);
    double now() const;

    TranscriptScreenModel& screen_;
    ProjectStore& store_;
    PlayerEngine& engine_;
    TranscriptDialogs& dialogs_;
    TextToSubclipPadding* padding_ = nullptr;
    TextToSubclipPadding defaults_;
    ThumbnailStarter startThumbnail_;
    Clock clock_;
    // The clip each selected subclip was selected in: the selection outlives a change of the focused clip,
    // and a delete must not pair another clip's subclip with the clip now shown.
    std::map<std::string, std::string> selectedIn_;
};

}  // namespace dorvik
