#pragma once
// The colour workspace's clip list: a header with "Clips" and the count, an All / Selects filter, and a row
// per clip (its thumbnail, the colour variant while its grade is on) followed by a row per subclip. The
// focused clip's row is marked, multi-selected rows are tinted. A click reports the row and the tap modifier
// of the keys held (Shift: range, else Ctrl: toggle, else replace); the sidebar changes no selection itself.
// Rows come from ColorSidebarListModel; only rows in view ask the thumbnail cache for their images.
#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QListView;
class QPushButton;

namespace dorvik {

class ColorClipRowDelegate;
class ColorModeController;
class ColorSidebarListModel;
class TextScaler;
class ThumbnailCache;

class ColorClipSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    static constexpr int kMaxWidth = 420;
    // The list's width in a screen `available` wide: a fifth of it, at least kWidth, at most kMaxWidth, so
    // a large window shows long camera file names whole.
    static int widthFor(int available);

    ColorClipSidebar(ColorModeController& controller, ThumbnailCache& thumbnails, TextScaler* scaler,
                     QWidget* parent = nullptr);

    QListView* list() const { return list_; }
    ColorSidebarListModel& rows() const { return *rows_; }
    // Brings the rows, the count and the filter in step with the controller; touches only rows that changed.
    void refresh();
    // A clip's thumbnails were rendered again: its row reads them afresh.
    void thumbnailsChanged(const std::string& clipId);
    // The row of a clip, or of one of its subclips; -1 when not listed.
    int rowOf(const std::string& videoId, const std::optional<std::string>& subclipId = std::nullopt) const;
    // The thumbnail file a row shows; empty for none.
    QString thumbnailOf(int row) const;
    // What a click on `row` with these keys does.
    void clickRow(int row, Qt::KeyboardModifiers modifiers);
    bool showsSelectsOnly() const;
    void setSelectsOnly(bool selectsOnly);

private:
    ColorModeController& controller_;
    ThumbnailCache& thumbnails_;
    ColorSidebarListModel* rows_;
    ColorClipRowDelegate* delegate_;
    QLabel* count_;
    QPushButton* all_;
    QPushButton* selects_;
    QListView* list_;
    QLabel* empty_;
};

}  // namespace dorvik
