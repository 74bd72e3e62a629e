#pragma once
// Paints the rows of an output sheet's preview list as the sheets show them: on a faint rounded fill, 3
// points apart, the kind's symbol, the file name in the monospaced face (shortened in the middle) and the
// detail in the secondary colour. The detail shares the width with the name (`splitDetail`, right-aligned
// and shortened in the middle too) or takes its natural width. A shortened text shows whole in a tool tip.
#include <QStyledItemDelegate>

namespace dorvik {

class TextScaler;

class OutputPreviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Detail { split, natural };

    OutputPreviewDelegate(Detail detail, TextScaler* scaler, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    struct Columns {
        QRectF fill, symbol, name, detail;
    };
    QFont nameFont() const;
    QFont detailFont() const;
    Columns columns(const QRectF& row, const QString& detail) const;

    Detail detail_;
    TextScaler* scaler_;
};

}  // namespace dorvik
