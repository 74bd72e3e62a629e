#pragma once
// Paints the rows of a done screen's lists as the screens show them: on a faint rounded fill inset 10 by 5
// points, 6 points apart, the row's mark (a green check, a red triangle for a failure, a yellow cross for a
// cancelled row), 8 points, then either the file name (monospaced, shortened in the middle), the HD badge and
// a small "Reveal" button, or the name over at most two lines of the error. A written row with a note (what its files
// left out) shows it under its name likewise, beside the button. A shortened text shows whole in a tool tip. A click
// on Reveal, or Space on the current row, asks for the row's file.
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <filesystem>

namespace dorvik {

class TextScaler;

class DoneRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DoneRowDelegate(TextScaler* scaler, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a row's Reveal button lies in `row` (its rectangle in the list); empty for a row without one.
    QRect revealRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

signals:
    void revealRequested(const std::filesystem::path& file);

private:
    struct Parts {
        QRectF fill, mark, name, badge, error, reveal;
    };
    QFont nameFont() const;
    QFont textFont() const;
    Parts parts(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The error's lines at `width`, from a cache that a width or font change empties.
    const QStringList& errorLines(const QString& error, double width) const;

    TextScaler* scaler_;
    QPersistentModelIndex pressed_;
    mutable QHash<QString, QStringList> errorLines_;
    mutable double errorWidth_ = -1;
    mutable QFont errorFont_;
};

}  // namespace dorvik
