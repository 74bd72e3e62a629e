#pragma once
// The lower half of the transcript screen's left pane: the "Subclips" header with its padding button and
// popover, and the shown clip's subclips in creation order, each with its stored range, its in and out nudges
// and its delete button. A click on a row edits it; Ctrl-click toggles it in the multi-selection and
// Shift-click extends that. The rows paint the edited subclip on the accent and outline the selected ones.
#include <QWidget>

#include <string>
#include <utility>
#include <vector>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace dorvik {

class ProjectStore;
class SubclipPaddingPopover;
class TextScaler;
class TranscriptScreenModel;

class TranscriptSubclipListView : public QWidget {
    Q_OBJECT
public:
    TranscriptSubclipListView(TranscriptScreenModel& model, ProjectStore& store, TextScaler* scaler,
                              QWidget* parent = nullptr);

    QToolButton* paddingButton() const { return paddingButton_; }
    SubclipPaddingPopover* paddingPopover() const { return popover_; }
    bool showsPaddingPopover() const;
    void togglePaddingPopover();
    // The rows shown, by subclip id, in list order; the row widget of one id.
    std::vector<std::string> rowIds() const;
    QWidget* row(const std::string& subclipId) const;
    QLabel* emptyText() const { return empty_; }

private:
    void rebuild();
    void restyle();

    TranscriptScreenModel& model_;
    TextScaler* scaler_;
    QToolButton* paddingButton_ = nullptr;
    SubclipPaddingPopover* popover_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* empty_ = nullptr;
    struct Shown {
        std::string id;
        QWidget* holder;  // the row and its divider
        QWidget* row;
    };
    std::vector<Shown> shown_;
};

}  // namespace dorvik
