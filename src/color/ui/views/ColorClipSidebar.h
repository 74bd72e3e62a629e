#pragma once
// The colour workspace's clip list: a header with "Clips" and the count, an All / Selects filter, and a row
// per clip (its thumbnail, the colour variant while its grade is on) followed by a row per subclip. The
// focused clip's row is marked, multi-selected rows are tinted. A click reports the row and the tap modifier
// of the keys held (Shift: range, else Ctrl: toggle, else replace); the sidebar changes no selection itself.
#include "color/ui/ColorSelection.h"

#include <QListWidget>
#include <QPointer>
#include <QIcon>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace dorvik {

class ColorModeController;
class TextScaler;
class ThumbnailCache;

class ColorClipSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;

    ColorClipSidebar(ColorModeController& controller, ThumbnailCache& thumbnails, TextScaler* scaler,
                     QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    // Rebuilds the rows from the controller.
    void refresh();
    // A clip's thumbnails were rendered again: read them afresh.
    void thumbnailsChanged();
    // The row of a clip, or of one of its subclips; -1 when not listed.
    int rowOf(const std::string& videoId, const std::optional<std::string>& subclipId = std::nullopt) const;
    // The thumbnail file a row shows; empty for none.
    QString thumbnailOf(int row) const;
    // What a click on `row` with these keys does.
    void clickRow(int row, Qt::KeyboardModifiers modifiers);
    bool showsSelectsOnly() const { return selectsOnly_; }
    void setSelectsOnly(bool selectsOnly);

private:
    QIcon placeholderIcon() const;
    void loadThumbnail(QListWidgetItem* item, const std::filesystem::path& file, bool fresh);

    ColorModeController& controller_;
    ThumbnailCache& thumbnails_;
    QLabel* count_;
    QPushButton* all_;
    QPushButton* selects_;
    QListWidget* list_;
    QLabel* empty_;
    bool selectsOnly_ = false;
};

}  // namespace dorvik
