#pragma once
// The bar above the scrubber while a subclip is edited: what is edited, its marks, "In ← here",
// "Out ← here", Apply while the marks differ from the stored range, and the exit button. Hidden while no
// subclip is active.
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace dorvik {

class ProjectLoadedView;
class SubclipEditor;
class TextScaler;

class SubclipEditingBarView : public QWidget {
    Q_OBJECT

public:
    SubclipEditingBarView(ProjectLoadedView& view, SubclipEditor& editor, TextScaler* scaler,
                          QWidget* parent = nullptr);

    QLabel* label() const { return label_; }
    QLabel* range() const { return range_; }
    QPushButton* inHereButton() const { return inHere_; }
    QPushButton* outHereButton() const { return outHere_; }
    QPushButton* applyButton() const { return apply_; }
    QToolButton* exitButton() const { return exit_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    ProjectLoadedView& view_;
    SubclipEditor& editor_;
    QLabel* label_;
    QLabel* range_;
    QPushButton* inHere_;
    QPushButton* outHere_;
    QPushButton* apply_;
    QToolButton* exit_;
};

}  // namespace dorvik
