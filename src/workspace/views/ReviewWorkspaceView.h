#pragma once
// The review workspace: the filter bar over a split of the list column (the clip list with its
// "Large thumbnails" switch, or the clip-info panel in its place) and the player side.
#include <QWidget>

#include <memory>

class QScrollArea;
class QSplitter;
class QStackedLayout;
class QToolButton;

namespace dorvik {

class ClipListView;
class DebounceClock;
class FilterBar;
class InspectorView;
class ProjectLoadedView;
class QuivaneCheckbox;
class ReviewEdits;
class ReviewWorkspaceActions;
class TextScaler;
class ThumbnailCache;

class ReviewWorkspaceView : public QWidget {
    Q_OBJECT
public:
    ReviewWorkspaceView(ProjectLoadedView& view, ReviewEdits& edits, ReviewWorkspaceActions& actions,
                        ThumbnailCache& clipThumbnails, ThumbnailCache& subclipThumbnails,
                        std::shared_ptr<DebounceClock> clock, TextScaler* scaler, QWidget* parent = nullptr);

    // The player side (the player pane); a plain placeholder until one is given.
    void setPlayerSide(QWidget* side);

    ClipListView* clipList() const { return list_; }
    FilterBar* filterBar() const { return filterBar_; }
    QToolButton* infoButton() const { return info_; }
    QuivaneCheckbox* largeThumbnailsSwitch() const { return large_; }
    InspectorView* inspector() const { return inspector_; }
    bool showsInfoPanel() const;
    QSplitter* splitter() const { return split_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void placeInfoButton();

    ProjectLoadedView& view_;
    ReviewWorkspaceActions& actions_;
    QWidget* filterRow_;
    FilterBar* filterBar_;
    QSplitter* split_;
    QWidget* column_;
    QStackedLayout* columnStack_;
    QWidget* listPage_;
    QuivaneCheckbox* large_;
    ClipListView* list_;
    QScrollArea* infoPage_;
    InspectorView* inspector_;
    QToolButton* info_;
    QWidget* playerSide_;
};

}  // namespace dorvik
