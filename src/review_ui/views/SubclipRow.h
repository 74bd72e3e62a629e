#pragma once
// One subclip in the subclip list: thumbnail, a title that turns into a text field for renaming, the range,
// five stars, the favourite, the export mark and delete. Every control makes one store edit with the clip's
// and the subclip's ids; the row keeps only its label draft.
//
// A widget per row rather than a delegate: a clip has tens of subclips, not thousands, and the title edits in
// place with a focused text field that stays open while the user clicks elsewhere.
#include "model/VideoItem.h"
#include "review/SubclipThumbnailLocation.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dorvik {

class DebounceClock;
class ProjectStore;
class TextScaler;

class SubclipRow : public QWidget {
    Q_OBJECT
public:
    SubclipRow(ProjectStore& store, std::shared_ptr<DebounceClock> clock, TextScaler* scaler,
               QWidget* parent = nullptr);
    ~SubclipRow() override;

    void setSubclip(const VideoItem& video, const Subclip& subclip, bool isActive);
    const std::string& subclipId() const { return subclip_.id; }
    bool isActive() const { return isActive_; }
    // Finds the thumbnail's file again and loads it when it is another (or the same path written anew).
    void refreshThumbnail();
    // How the row learns what the thumbnail files are: on the window, from what a cache learnt off its thread.
    void setFileLookup(FileLookup lookup) { files_ = std::move(lookup); }

    bool isEditingLabel() const { return isEditingLabel_; }
    void beginLabelEdit();
    void commitLabel();
    void cancelLabelEdit();

signals:
    void selected();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void setEditing(bool editing);

    ProjectStore& store_;
    TextScaler* scaler_;
    std::string videoId_;
    VideoItem video_;
    Subclip subclip_;
    bool isActive_ = false;
    bool isEditingLabel_ = false;
    FileLookup files_ = FileIdentity::ofPath;

    class Thumbnail;
    Thumbnail* thumbnail_;
    QLabel* title_;
    QLineEdit* labelField_;
    QLabel* range_;
    std::array<QToolButton*, 5> stars_{};
    QToolButton* favorite_;
    QPushButton* exportMark_;
    QToolButton* delete_;
};

}  // namespace dorvik
