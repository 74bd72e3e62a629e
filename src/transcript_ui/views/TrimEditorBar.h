#pragma once
// The bar above the transport while a subclip of the shown clip is edited: "Editing" and the effective in and
// out points, then "In ← here", "Out ← here" and Apply while the drafts differ from the stored range. Its height
// does not change with Apply or with what it shows, only with the text scale.
#include <QWidget>

class QLabel;
class QPushButton;

namespace dorvik {

class ProjectStore;
class TextScaler;
class TranscriptScreenModel;

class TrimEditorBar : public QWidget {
    Q_OBJECT
public:
    TrimEditorBar(TranscriptScreenModel& model, ProjectStore& store, TextScaler* scaler, QWidget* parent = nullptr);

    QLabel* range() const { return range_; }
    QPushButton* inHereButton() const { return inHere_; }
    QPushButton* outHereButton() const { return outHere_; }
    QPushButton* applyButton() const { return apply_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void fitHeight();

    TranscriptScreenModel& model_;
    QLabel* range_ = nullptr;
    QPushButton* inHere_ = nullptr;
    QPushButton* outHere_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace dorvik
