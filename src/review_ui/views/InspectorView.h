#pragma once
// The side panel that shows one clip and lets the user judge and annotate it: name and media facts,
// rating, the five review flags, notes, tags, the colour summary with its jump to the colour workspace,
// the rotation override and where the file lives. It keeps no clip data of its own: every action is one
// store edit for the shown clip's id, and the owner passes the updated clip back through setVideo.
#include "model/VideoItem.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace dorvik {

class FlagButton;
class ElidedLabel;
class ProjectStore;
class StarRating;
class TagsEditor;
class TextScaler;

class InspectorView : public QWidget {
    Q_OBJECT
public:
    InspectorView(ProjectStore& store, TextScaler* scaler, QWidget* parent = nullptr);

    const VideoItem& video() const { return video_; }
    void setVideo(const VideoItem& video);

    // The subclip list of the clip, made by its owner (who hands it the active subclip and the selection
    // callback); the inspector only places it, under a divider, unless told to leave it out.
    void setSubclipList(QWidget* list);
    void setHidesSubclipList(bool hides);
    bool hidesSubclipList() const { return hidesSubclipList_; }

signals:
    void jumpToColorModeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateSubclipSection();
    // A panel too narrow for a labelled row's label and control side by side puts each label above its
    // control, so that nothing is cut off.
    void arrangeLabelledRows();
    std::vector<QBoxLayout*> labelledRows_;
    std::optional<bool> rowsStacked_;  // none until first arranged
    QLabel* rowLabel(const QString& text, QWidget* parent);
    void sizeRowLabels();
    std::vector<QLabel*> rowLabels_;
    int rowLabelWidth_ = 0;
    ProjectStore& store_;
    TextScaler* scaler_;
    VideoItem video_;
    bool hidesSubclipList_ = false;

    ElidedLabel* fileName_;
    ElidedLabel* mediaLine_;
    StarRating* stars_;
    std::array<FlagButton*, 5> flags_{};
    QWidget* subclipDivider_;
    QVBoxLayout* subclipSlot_;
    QPointer<QWidget> subclipList_;
    QPlainTextEdit* notes_;
    TagsEditor* tags_;
    QPushButton* color_;
    ElidedLabel* colorSummary_;
    QPushButton* rotation_;
    QPushButton* resetRotation_;
    QLabel* sourceBadge_;
    ElidedLabel* sourcePath_;
};

}  // namespace dorvik
