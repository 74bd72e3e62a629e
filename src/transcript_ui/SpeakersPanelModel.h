#pragma once
// The speakers panel of the transcript screen without widgets: the speaker edits on the screen's transcript
// (each stored on the screen, then written to the focused clip's sidecar; a failed write is reported, the
// edit stays on screen), the chips' click cycle, looks and help, the speaker filter and its bar, and the
// subclips made from a speaker's turns. Speaker edits change the sidecar, not the project, and cannot be
// undone; turn subclips are one undoable project edit. GUI thread only.
#include "model/Transcript.h"
#include "transcript_ui/TranscriptScreenModel.h"
#include "transcript_ui/TurnSubclips.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorvik {

class ProjectStore;
class TranscriptDialogs;

class SpeakersPanelModel : public QObject {
    Q_OBJECT
public:
    using Filter = TranscriptScreenModel::ActiveSpeakerFilter;
    // The paddings of a turn subclip, read at each use; the defaults when none is set.
    using PaddingSource = std::function<turn_subclips::Padding()>;
    // Makes the thumbnail of a new turn subclip at its in point, in the project's cache folder; nothing is
    // made when none is set.
    using ThumbnailMaker = std::function<void(const VideoItem& clip, const Subclip& subclip,
                                              const std::filesystem::path& cacheFolder)>;

    // How a chip shows the filter: not filtered, highlighted (dim), shown only (hide).
    enum class ChipState { plain, highlighted, shownOnly };
    struct ChipLook {
        double fillOpacity = 0;
        double outlineWidth = 0;
        friend bool operator==(const ChipLook&, const ChipLook&) = default;
    };
    // The bar shown while a filter names a speaker of the loaded transcript.
    struct FilterBar {
        std::string speakerId;
        std::optional<std::string> colorToken;
        QString symbol;
        QString text;
        QString subclipHelp;
    };

    SpeakersPanelModel(TranscriptScreenModel& screen, ProjectStore& store, TranscriptDialogs& dialogs,
                       QObject* parent = nullptr);

    void setPaddingSource(PaddingSource source) { padding_ = std::move(source); }
    void setThumbnailMaker(ThumbnailMaker maker) { makeThumbnail_ = std::move(maker); }

    // What the panel shows: nothing without a transcript.
    bool showsPanel() const;
    std::vector<TranscriptSpeaker> speakers() const;
    bool showsClearAll() const;
    // The toolbar's "Assign…" menu: a transcript and a selection.
    bool showsAssignMenu() const;
    bool hasSelection() const;

    ChipState chipState(const std::string& speakerId) const;
    static ChipLook chipLook(ChipState state);
    static QString chipHelp(bool textSelected, ChipState state, const QString& name);
    // "Show all speakers" is offered on the filtered speaker's chip alone.
    bool offersShowAll(const std::string& speakerId) const;
    std::optional<FilterBar> filterBar() const;

    // The click cycle: highlight, show only, off; a click on another speaker starts it at highlight.
    static std::optional<Filter> nextSpeakerFilter(const std::optional<Filter>& current, const std::string& speakerId);

    // Speaker edits. Without a transcript they do nothing.
    std::optional<TranscriptSpeaker> addSpeaker();
    void clearAllSpeakerAssignments();
    // Without a selection nothing happens; none clears the cues' speaker.
    void assignSpeakerToSelection(const std::optional<std::string>& speakerId);
    void addSpeakerAndAssignToSelection();
    // `textSelected` as the panel was drawn: assign when text was selected, else step the filter.
    void speakerChipTapped(const std::string& speakerId, bool textSelected);
    // The name as entered: trimmed; a blank one changes nothing.
    void renameSpeaker(const std::string& speakerId, const QString& entered);
    void recolorSpeaker(const std::string& speakerId, const std::string& token);
    void deleteSpeaker(const std::string& speakerId);

    // The filter.
    void setSpeakerFilter(const std::string& speakerId, Filter::Mode mode);
    void clearSpeakerFilter();

    // One subclip per turn of the speaker on the focused clip; returns the subclips made.
    std::vector<Subclip> makeTurnSubclips(const std::string& speakerId);

signals:
    // The speakers, the selection or the filter changed: the panel, the bar and the menu redraw.
    void changed();

private:
    void editTranscript(const std::function<void(Transcript&)>& change);
    void dropFilterOfMissingSpeaker();
    std::optional<std::string> speakerName(const std::string& speakerId) const;

    TranscriptScreenModel& screen_;
    ProjectStore& store_;
    TranscriptDialogs& dialogs_;
    PaddingSource padding_;
    ThumbnailMaker makeThumbnail_;
};

}  // namespace dorvik
