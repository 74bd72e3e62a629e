#pragma once
// Paints the lines of the import preview and turns clicks on their boxes into flips: the include box, the
// source and proposed names, the collision badge, sidecar and size, and the speech switches, with a faint
// divider under each line. A line already imported is drawn at the row's opacity. The model decides what a
// flip changes; the delegate only reports it. The switch the keyboard is on is ringed in the current line
// while the list has the focus.
#include "import/ImportPreviewRow.h"

#include <QStyledItemDelegate>

namespace dorvik {

class TextScaler;

class PreviewRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Switch { include, speech, autoTranscribe };

    explicit PreviewRowDelegate(TextScaler* scaler, QObject* parent = nullptr);

    // Where a switch's box lies in a line drawn in `row`.
    QRectF switchBox(const QRectF& row, Switch which) const;
    // The rectangle a line is drawn in and takes its clicks in: the item's, as wide as the list shows it now. The
    // item's own width is the one the list had when it laid its lines out, which a scroll bar appearing on the page
    // afterwards leaves too wide: the boxes would be drawn at the list's edge and hit-tested past it.
    static QRectF lineRect(const QStyleOptionViewItem& option);
    // Whether a click (or the keyboard) may flip the switch of `row`.
    static bool switchEnabled(const ImportPreviewRow& row, Switch which);

    Switch focusedSwitch() const { return focused_; }
    void setFocusedSwitch(Switch which) { focused_ = which; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

signals:
    void flipped(int row, PreviewRowDelegate::Switch which);

private:
    struct Geometry {
        QRectF include, speech, speechLabel, autoTranscribe, autoLabel;
        QRectF firstLine, secondLine;
    };
    Geometry geometry(const QRectF& row) const;
    QFont nameFont() const;
    QFont quietFont() const;
    QFont badgeFont() const;
    QFont markFont() const;
    double lineHeight() const;
    double secondLineHeight() const;

    TextScaler* scaler_;
    Switch focused_ = Switch::include;
};

}  // namespace dorvik
