#pragma once
// The subclip drawer under the review player: a header counting the selected clip's subclips with a chevron
// that opens and closes it, and, while open, that clip's subclip list in a scroll view at most 220 points
// high. Choosing a subclip in the list enters it.
#include "model/Project.h"

#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;

namespace dorvik {

class DebounceClock;
class ProjectLoadedView;
class SubclipEditor;
class SubclipListView;
class TextScaler;

class SubclipDrawerView : public QWidget {
    Q_OBJECT

public:
    SubclipDrawerView(ProjectLoadedView& view, SubclipEditor& editor, std::shared_ptr<DebounceClock> clock,
                      TextScaler* scaler, QWidget* parent = nullptr);

    // The clip whose subclips the drawer shows; its count is the header's.
    void setVideo(const VideoItem& clip);

    QLabel* title() const { return title_; }
    QToolButton* toggleButton() const { return toggle_; }
    bool isListShown() const;
    SubclipListView* list() const { return list_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Flips the drawer in the 0.18 s animation; nothing without subclips.
    void toggle();

    ProjectLoadedView& view_;
    SubclipEditor& editor_;
    TextScaler* scaler_;
    VideoItem clip_;
    QWidget* header_;
    QLabel* title_;
    QToolButton* toggle_;
    QScrollArea* scroll_;
    SubclipListView* list_;
    QVariantAnimation* animation_;
};

}  // namespace dorvik
