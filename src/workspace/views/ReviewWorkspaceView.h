#pragma once
// The review workspace: the filter bar over a split of the list column (the clip list with its
// "Large thumbnails" switch, or the clip-info panel in its place) and the player side.
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QScrollArea;
class QSplitter;
class QStackedLayout;
class QToolButton;
class QVariantAnimation;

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
    // Which one fills the column, whether or not its entrance is still moving.
    bool showsInfoPanel() const;
    // The list and the clip info change places by moving (the list from the leading edge, the clip info
    // from the trailing one) while they fade, in 0.18 s; at once while motion is reduced.
    bool swapRunning() const;
    void finishSwap();
    QWidget* listPage() const { return listPage_; }
    QWidget* infoPage() const;
    QSplitter* splitter() const { return split_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void placeInfoButton();
    void showColumnPage(QWidget* page);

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
    QString infoLook_;  // what the info button shows, to restyle it only when that changes
    QWidget* playerSide_;
    bool columnSizedByUser_ = false;
    std::vector<QPointer<QVariantAnimation>> swap_;
};

}  // namespace dorvik
