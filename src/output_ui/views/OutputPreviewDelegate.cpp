/*
 * Paints preview rows as a rounded box with a symbol, a name and a detail, and offers the full
 * text as a tooltip where it was shortened. paint and helpEvent take their rectangles from columns
 * and shorten with the same fonts and elide mode, so the tooltip's answer agrees with what was
 * drawn; a change to one must be made in the other. Rows are read straight from
 * OutputPreviewModel, not through item roles.
 */
#include "output_ui/views/OutputPreviewDelegate.h"

#include "app/Styling.h"
#include "app/TextFit.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "output_ui/OutputPreviewModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace dorvik {

namespace {

constexpr double kInsetX = 10, kInsetY = 6, kSpacing = 8, kSymbolColumn = 16, kSymbolSize = 13, kGap = 3;

// The returned function owns its copy of the metrics, so the font passed in may be a temporary.
text_fit::Measure measureWith(const QFont& font) {
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

}  // namespace

OutputPreviewDelegate::OutputPreviewDelegate(Detail detail, TextScaler* scaler, QObject* parent)
    : QStyledItemDelegate(parent), detail_(detail), scaler_(scaler) {}

QFont OutputPreviewDelegate::nameFont() const {
    return scaler_ ? scaler_->font(13, QFont::Normal, FontDesign::monospaced) : QFont();
}

QFont OutputPreviewDelegate::detailFont() const { return scaler_ ? scaler_->font(13) : QFont(); }

// The tallest of the two fonts and the symbol sets the height, plus both insets and the gap below
// the box: a 17 high font gives 17 + 12 + 3 = 32.
QSize OutputPreviewDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Whole points, as the labels the rows stand for are laid out.
    const double line =
        std::max({double(QFontMetrics(nameFont()).height()), double(QFontMetrics(detailFont()).height()), kSymbolSize});
    return {option.rect.width(), int(std::ceil(line + 2 * kInsetY + kGap))};
}

// In a 400 by 32 row the box is 400 by 29 and the symbol spans x 10 to 26. The texts start at 34
// and share 390 - 34 - 8 = 348. Split gives each 174: name 34 to 208, detail 216 to 390. With
// natural and a detail 100 wide, the name gets 248 and ends at 282.
OutputPreviewDelegate::Columns OutputPreviewDelegate::columns(const QRectF& row, const QString& detail) const {
    Columns c;
    c.fill = row.adjusted(0, 0, 0, -kGap);
    const QRectF inner = c.fill.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    c.symbol = QRectF(inner.left(), inner.top(), kSymbolColumn, inner.height());
    const double left = c.symbol.right() + kSpacing;
    // Clamped to zero, so a very narrow row gives empty columns instead of negative widths.
    const double free = std::max(0.0, inner.right() - left - kSpacing);
    const double detailWidth = detail_ == Detail::split
                                   ? free / 2
                                   : std::min(free, double(text_fit::naturalWidth(detail, measureWith(detailFont()))));
    c.name = QRectF(left, inner.top(), free - detailWidth, inner.height());
    c.detail = QRectF(inner.right() - detailWidth, inner.top(), detailWidth, inner.height());
    return c;
}

void OutputPreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // Any other model, a proxy included, fails the cast and nothing is painted.
    const auto* model = qobject_cast<const OutputPreviewModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return;
    const OutputPreviewRow& row = model->rowAt(index.row());
    const Columns c = columns(QRectF(option.rect), row.detail);

    // The view uses one painter for many items, so pen, brush and font are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(style::veil(10));
    painter->drawRoundedRect(c.fill, 4, 4);

    const QColor tint = row.accent ? style::appAccentColor() : view_style::secondaryText();
    const QPixmap symbol = symbols::icon(row.symbol, tint).pixmap(int(kSymbolSize), int(kSymbolSize));
    painter->drawPixmap(QPointF(c.symbol.left(), c.symbol.center().y() - kSymbolSize / 2), symbol);

    painter->setFont(nameFont());
    painter->setPen(view_style::primaryText());
    painter->drawText(c.name, Qt::AlignLeft | Qt::AlignVCenter,
                      text_fit::elide(row.name, c.name.width(), Qt::ElideMiddle, measureWith(nameFont())));
    painter->setFont(detailFont());
    painter->setPen(view_style::secondaryText());
    // A split detail is set against the right edge; a natural one has a column cut to its own
    // width.
    const Qt::Alignment detailAlign = detail_ == Detail::split ? Qt::AlignRight : Qt::AlignLeft;
    painter->drawText(c.detail, detailAlign | Qt::AlignVCenter,
                      text_fit::elide(row.detail, c.detail.width(), Qt::ElideMiddle, measureWith(detailFont())));
    painter->restore();
}

// Returns true only when a tooltip is shown; in all other cases a tooltip still open is hidden.
bool OutputPreviewDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    const auto* model = qobject_cast<const OutputPreviewModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return false;
    const OutputPreviewRow& row = model->rowAt(index.row());
    const Columns c = columns(QRectF(option.rect), row.detail);
    for (const auto& [rect, text, font] : {std::tuple{c.name, row.name, nameFont()},
                                           std::tuple{c.detail, row.detail, detailFont()}}) {
        // Over the symbol or the spacing neither rectangle matches, and the loop ends without a
        // tooltip.
        if (!rect.contains(event->pos())) continue;
        const QString shown = text_fit::elide(text, rect.width(), Qt::ElideMiddle, measureWith(font));
        // The text fits as it is, so a tooltip would only repeat it.
        if (shown == text) break;
        QToolTip::showText(event->globalPos(), text, view);
        return true;
    }
    QToolTip::hideText();
    return false;
}

}  // namespace dorvik
