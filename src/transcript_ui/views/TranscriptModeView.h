#pragma once
// The transcript workspace's screen: without a focused clip a placeholder; otherwise a left pane (clip
// picker and position, the shared player) beside the transcript pane (clip information and Export, the
// search row, and the transcript text following the player). It is built each time the workspace is
// entered, with a new screen model, and takes the screen's Delete and Escape keys application-wide while
// it shows a clip. Ctrl+F puts the cursor into the search field.
#include "model/TranscriptionModelTier.h"
#include "transcript_ui/TranscriptScreenModel.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;
class QToolButton;
class QPushButton;

namespace dorvik {

class AppPreferences;
class PlayerEngine;
class ProjectStore;
class ReviewState;
class TextScaler;
class TextToSubclipPadding;
class TranscriptSubclipListView;
class TrimEditorBar;
class TranscriptTextView;
class TranscriptionService;
class QtTranscriptDialogs;
class SpeakerFilterBar;
class SpeakersPanel;
class SpeakersPanelModel;
class TranscriptionControls;
class TranscriptionPaneView;
class TranscriptionToolbarControls;
class TranscriptTransportView;

class TranscriptModeView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        ProjectStore& store;
        ReviewState& review;
        PlayerEngine& engine;
        TranscriptionService* transcription = nullptr;
        TranscriptionModelTier tier = TranscriptionModelTier::fast;
        TextScaler* scaler = nullptr;
        TranscriptScreenModel::ClipLoader loadClip{};
        // Answers the questions instead of dialogs (tests); the screen's own dialogs when none.
        TranscriptDialogs* dialogs = nullptr;
        // The text-to-subclip paddings; their defaults without one.
        TextToSubclipPadding* padding = nullptr;
        // Where the transcription tier is kept; without them it lasts as long as the screen.
        AppPreferences* preferences = nullptr;
    };

    explicit TranscriptModeView(Services services, QWidget* parent = nullptr);
    ~TranscriptModeView() override;

    TranscriptScreenModel& model() const { return *model_; }
    TranscriptTextView* textView() const { return text_; }
    QLineEdit* searchField() const { return searchField_; }
    bool showsPlaceholder() const;
    TranscriptSubclipListView* subclipList() const { return subclipList_; }
    TrimEditorBar* trimEditor() const { return trimEditor_; }
    QPushButton* makeSubclipButton() const { return makeSubclip_; }
    // The speakers panel, its filter bar and the toolbar's "Assign…" menu.
    SpeakersPanelModel& speakers() const { return *speakers_; }
    SpeakersPanel* speakersPanel() const { return speakersPanel_; }
    SpeakerFilterBar* speakerFilterBar() const { return filterBar_; }
    QToolButton* assignButton() const { return assign_; }
    TranscriptionControls& controls() const { return *controls_; }
    TranscriptionPaneView* transcriptionPane() const { return transcription_; }
    TranscriptionToolbarControls* jobControls() const { return jobControls_; }
    QPushButton* transcribeAllButton() const { return transcribeAll_; }
    TranscriptTransportView* transportView() const { return transport_; }
    // The failure of the clip's latest job above a transcript that stays shown (hidden otherwise).
    QLabel* failureBeside() const { return failureText_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPlaceholder();
    QWidget* buildSplit();
    QWidget* buildLeftPane(QWidget* parent);
    QWidget* buildRightPane(QWidget* parent);
    void refresh();
    void refreshPicker();
    void fitLeftPane();
    // Builds the picker's menu again only when the speech-marked clips or their names changed. A long menu is
    // built a slice at a time while the event loop turns, and finished at once when it is about to show.
    void refreshPickerMenu(const std::vector<const VideoItem*>& clips);
    void buildPickerActions(std::size_t count);
    void markPickerChoice();
    void refreshTranscript();
    void refreshSearchRow();
    void refreshFailureBeside();
    void pushInputs();
    void refreshTranscribeAll();  // counts again; the button follows when the count comes
    void showTranscribeAll();
    int pickerRoom() const;

    Services services_;
    std::unique_ptr<QtTranscriptDialogs> ownDialogs_;
    std::unique_ptr<TranscriptScreenModel> model_;
    std::optional<Transcript> shown_;

    QStackedWidget* pages_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QWidget* split_ = nullptr;
    QToolButton* picker_ = nullptr;
    std::vector<std::pair<std::string, std::string>> pickerEntries_;  // the menu's clips: id and file name
    std::unordered_map<std::string, QAction*> pickerActions_;          // by clip id
    std::size_t pickerBuilt_ = 0;                                      // entries with their action so far
    QTimer* pickerSlices_ = nullptr;
    QAction* pickerChecked_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* clipName_ = nullptr;
    QLabel* clipInfo_ = nullptr;
    QPushButton* export_ = nullptr;
    QWidget* searchRow_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QLabel* counter_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* clear_ = nullptr;
    QStackedWidget* content_ = nullptr;
    TranscriptTextView* text_ = nullptr;
    QWidget* failure_ = nullptr;
    QLabel* failureText_ = nullptr;
    TrimEditorBar* trimEditor_ = nullptr;
    TranscriptSubclipListView* subclipList_ = nullptr;
    QPushButton* makeSubclip_ = nullptr;
    std::unique_ptr<SpeakersPanelModel> speakers_;
    SpeakersPanel* speakersPanel_ = nullptr;
    SpeakerFilterBar* filterBar_ = nullptr;
    QToolButton* assign_ = nullptr;
    std::unique_ptr<TranscriptionControls> controls_;
    TranscriptionPaneView* transcription_ = nullptr;
    TranscriptionToolbarControls* jobControls_ = nullptr;
    QPushButton* transcribeAll_ = nullptr;
    QWidget* leftPane_ = nullptr;
    TranscriptTransportView* transport_ = nullptr;
};

}  // namespace dorvik
