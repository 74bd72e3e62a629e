#pragma once
// Draws subclip rows of the clip sidebar from the entry each row carries (EntryRole) and turns clicks into the
// owner's selection actions: a plain click selects, Shift or Ctrl extends or toggles the multi-selection, and
// the delete button shown under the pointer asks for confirmation before the owner deletes.
//
// A delegate, not a widget per row: the sidebar holds every clip and subclip of a project, thousands of rows.
// Thumbnails come from the cache at once and load in the background while rows are drawn (each read lands in
// the cache, under the file it came from, so every variant is its own entry); a row whose
// image arrives asks its view for a new layout (sizeHintChanged: the frame follows the image's shape). The
// view's viewport needs Qt::WA_Hover (the application style sets it on item views) so rows know the pointer.
#include "review_ui/SidebarSubclipRowModel.h"

#include <QStyledItemDelegate>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace dorvik {

class DebounceClock;
class ThumbnailCache;
class SubclipThumbnailLoader;
class TextScaler;

class SidebarSubclipRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int EntryRole = Qt::UserRole + 40;
    using Style = sidebar_subclip_row::Style;
    using TapModifier = sidebar_subclip_row::TapModifier;
    // Asks the user whether to delete the row's subclip.
    using ConfirmDelete = std::function<bool(const sidebar_subclip_row::Entry&)>;

    // `cache`: the subclip sidebar's own, so clip thumbnails do not push subclip ones out.
    SidebarSubclipRowDelegate(ThumbnailCache& cache, std::shared_ptr<DebounceClock> clock, TextScaler* scaler,
                              ConfirmDelete confirm, QObject* parent = nullptr);
    ~SidebarSubclipRowDelegate() override;

    // The warning alert: "Delete subclip?", the subclip named, "Delete" and "Cancel".
    static ConfirmDelete alert(QWidget* parent);

    // Without it every click is a plain click.
    void setModifiedTapEnabled(bool enabled) { modifiedTapEnabled_ = enabled; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where the parts of a row go; the delete button's rectangle is empty when the row shows none.
    struct Geometry {
        QRectF connector, thumbnail, title, fileName, range, marks, speech, deleteButton;  // thumbnail empty: none
        bool rangeOnTwoLines = false;  // broken after its arrow in a narrow list
    };
    Geometry geometry(const QStyleOptionViewItem& option, const sidebar_subclip_row::Entry& entry) const;
    // The image a row shows now: its load's latest, else the cache's.
    QImage image(const sidebar_subclip_row::Entry& entry) const;

signals:
    void selectRequested(const QModelIndex& index);
    void modifiedTap(const QModelIndex& index, dorvik::sidebar_subclip_row::TapModifier modifier);
    void deleteRequested(const QModelIndex& index);
    void thumbnailChanged();

private:
    struct Load;
    void ensureLoad(const sidebar_subclip_row::Entry& entry, const QModelIndex& index) const;

    ThumbnailCache& cache_;
    std::shared_ptr<DebounceClock> clock_;
    TextScaler* scaler_;
    ConfirmDelete confirm_;
    bool modifiedTapEnabled_ = true;
    // One load per subclip drawn, kept so a redraw does not start it again; a new primary file restarts it.
    mutable std::map<std::string, std::unique_ptr<Load>> loads_;
};

}  // namespace dorvik
