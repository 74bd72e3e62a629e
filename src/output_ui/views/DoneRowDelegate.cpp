/*
 * Paints the result rows of a finished job and handles the Reveal button drawn inside them, which
 * is not a real widget. One layout function gives the rectangles that painting, hit testing and
 * tooltips all use, so they agree on where things are. The height is computed separately and must
 * follow the same widths and gaps, or wrapped messages would not fit their rows. Wrapped messages
 * are cached and shared by these paths. A press is remembered until the release, which decides
 * whether the reveal signal goes out.
 */
#include "output_ui/views/DoneRowDelegate.h"

#include "app/Styling.h"
#include "app/TextFit.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "output_ui/DoneRowsModel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace dorvik {

namespace {

// The insets lie inside the filled background. `kRowGap` is counted in the row's height but left
// unpainted at the bottom, which separates neighbouring rows.
constexpr double kInsetX = 10, kInsetY = 5, kSpacing = 8, kMark = 14, kLineGap = 2, kRowGap = 6;
// The small bordered button: its padding, border and corner, as the sheets' other buttons have them.
constexpr double kButtonPadX = 14, kButtonPadY = 8, kButtonBorder = 1, kButtonRadius = 6;
constexpr int kErrorLines = 2;

const QString& revealText() {
    static const QString text = QStringLiteral("Reveal");
    return text;
}

// The metrics are copied into the returned function, so it stays usable after `font` is gone.
text_fit::Measure measureWith(const QFont& font) {
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

// Null for an index of another model type, an invalid index or a row past the end; callers then
// lay out, paint and report nothing.
const DoneRow* rowOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const DoneRowsModel*>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount()) return nullptr;
    return &model->rowAt(index.row());
}

// The list's width: the row's own, or, while rows are measured, the list's viewport's.
double rowWidth(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) return view->viewport()->width();
    return option.rect.width();
}

// The text size is rounded up before padding and border are added on both sides. A label 40.3 wide
// gives 41 + 2 * (14 + 1) = 71.
QSizeF buttonSize(const QFont& font) {
    const QFontMetricsF metrics(font);
    return {std::ceil(metrics.horizontalAdvance(revealText())) + 2 * (kButtonPadX + kButtonBorder),
            std::ceil(metrics.height()) + 2 * (kButtonPadY + kButtonBorder)};
}

QColor badgeColour(export_done::HdBadge badge) {
    return badge == export_done::HdBadge::written ? style::appAccentColor() : style::cautionColor();
}

}  // namespace

DoneRowDelegate::DoneRowDelegate(TextScaler* scaler, QObject* parent) : QStyledItemDelegate(parent), scaler_(scaler) {}

QFont DoneRowDelegate::nameFont() const {
    return scaler_ ? scaler_->font(13, QFont::Normal, FontDesign::monospaced) : QFont();
}

QFont DoneRowDelegate::textFont() const { return scaler_ ? scaler_->font(13) : QFont(); }

// Entries are keyed by the message alone, so they hold for one width and one font; a change of
// either empties the cache. The returned reference points into the cache, so use it before asking
// for another message.
const QStringList& DoneRowDelegate::errorLines(const QString& error, double width) const {
    const QFont font = textFont();
    if (width != errorWidth_ || font != errorFont_) {
        errorLines_.clear();
        errorWidth_ = width;
        errorFont_ = font;
    }
    auto found = errorLines_.find(error);
    if (found == errorLines_.end()) {
        // With no width to fit into, the message stays whole as a single line, so the height still
        // counts one line.
        const QStringList lines = width > 0 ? text_fit::lines(error, width, kErrorLines, Qt::ElideRight, measureWith(font))
                                            : QStringList{error};
        found = errorLines_.insert(error, lines);
    }
    return *found;
}

// Rectangles that do not apply stay empty, and callers test for that. Space is given out from the
// right: Reveal first, then the badge, and the name takes the rest. In a 400 by 40 row at the
// origin the fill is 34 high, the mark sits at x 10 and y 10, and the text starts at 10 + 14 + 8 =
// 32.
DoneRowDelegate::Parts DoneRowDelegate::parts(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    Parts p;
    const DoneRow* row = rowOf(index);
    if (!row) return p;
    const QRectF rect(option.rect.left(), option.rect.top(), rowWidth(option), option.rect.height());
    p.fill = rect.adjusted(0, 0, 0, -kRowGap);
    const QRectF inner = p.fill.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY);
    p.mark = QRectF(inner.left(), inner.center().y() - kMark / 2, kMark, kMark);
    const double left = p.mark.right() + kSpacing;
    double right = inner.right();
    // Failed and cancelled rows return early, so they get neither a badge nor a Reveal button,
    // even if the row carries them.
    if (row->mark != DoneRow::Mark::succeeded) {
        const double nameLine = QFontMetricsF(nameFont()).lineSpacing();
        const double width = std::max(0.0, right - left);
        p.name = QRectF(left, inner.top(), width, nameLine);
        const int lines = int(errorLines(row->error, width).size());
        p.error = QRectF(left, p.name.bottom() + kLineGap, width, lines * QFontMetricsF(textFont()).lineSpacing());
        return p;
    }
    if (row->reveal) {
        const QSizeF button = buttonSize(option.font);
        p.reveal = QRectF(QPointF(right - button.width(), inner.center().y() - button.height() / 2), button);
        right = p.reveal.left() - kSpacing;
    }
    // A written row with a note (why its HD copy is missing) takes it under its name and badge, as a failed row does.
    const bool noted = !row->error.isEmpty();
    // With a note the name takes one line and leaves room below; without one it takes the full
    // inner height, which centres it vertically.
    const double nameLine = noted ? QFontMetricsF(nameFont()).lineSpacing() : inner.height();
    // Taken before the badge narrows `right`, so the note may run under the badge but not under
    // the button. With a 71 wide button in a 400 wide row this is 311 - 32 = 279.
    const double textWidth = std::max(0.0, right - left);
    if (row->badge != export_done::HdBadge::none) {
        const double width = text_fit::naturalWidth(export_done::hdBadgeText(row->badge), measureWith(textFont()));
        p.badge = QRectF(right - width, inner.top(), width, nameLine);
        right = p.badge.left() - kSpacing;
    }
    p.name = QRectF(left, inner.top(), std::max(0.0, right - left), nameLine);
    if (noted) {
        const int lines = int(errorLines(row->error, textWidth).size());
        p.error = QRectF(left, p.name.bottom() + kLineGap, textWidth, lines * QFontMetricsF(textFont()).lineSpacing());
    }
    return p;
}

QSize DoneRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const DoneRow* row = rowOf(index);
    if (!row) return {};
    const double nameLine = QFontMetricsF(nameFont()).lineSpacing();
    const double textLine = QFontMetricsF(textFont()).lineSpacing();
    double content = std::max({kMark, nameLine, textLine});
    if (row->mark != DoneRow::Mark::succeeded) {
        // This must equal the width `parts` gives the message; otherwise the line counts could
        // differ and the cache would be emptied between measuring and painting.
        const double width = std::max(0.0, rowWidth(option) - 2 * kInsetX - kMark - kSpacing);
        // With both line heights at 16 and a message of two lines, this is 16 + 2 + 32 = 50, and
        // the row becomes 50 + 10 + 6 = 66 high.
        content = std::max(kMark, nameLine + kLineGap + int(errorLines(row->error, width).size()) * textLine);
    } else {
        if (row->reveal) content = std::max(content, buttonSize(option.font).height());
        if (!row->error.isEmpty()) {
            const double reveal = row->reveal ? buttonSize(option.font).width() + kSpacing : 0;
            // The same 279 as in `parts` for that example: 400 - 20 - 14 - 8 - 79, where 79 is the
            // button and its spacing.
            const double width = std::max(0.0, rowWidth(option) - 2 * kInsetX - kMark - kSpacing - reveal);
            content = std::max(content, nameLine + kLineGap + int(errorLines(row->error, width).size()) * textLine);
        }
    }
    return {int(rowWidth(option)), int(std::ceil(content + 2 * kInsetY + kRowGap))};
}

// Rounded outwards to whole pixels, so the rectangle covers the whole button; empty when the row
// has none.
QRect DoneRowDelegate::revealRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return parts(option, index).reveal.toAlignedRect();
}

void DoneRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const DoneRow* row = rowOf(index);
    if (!row) return;
    const Parts p = parts(option, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(style::veil(10));
    painter->drawRoundedRect(p.fill, 4, 4);

    const auto [symbol, tint] =
        row->mark == DoneRow::Mark::succeeded ? std::pair{QStringLiteral("checkmark.circle.fill"), style::successColor()}
        : row->mark == DoneRow::Mark::cancelled
            ? std::pair{QStringLiteral("xmark.circle"), style::cautionColor()}
            : std::pair{QStringLiteral("exclamationmark.triangle.fill"), style::errorColor()};
    painter->drawPixmap(p.mark.topLeft(), symbols::icon(symbol, tint).pixmap(int(kMark), int(kMark)));

    const QFont name = nameFont();
    painter->setFont(name);
    painter->setPen(view_style::primaryText());
    // Eliding in the middle keeps both the start and the end of a long name readable.
    painter->drawText(p.name, Qt::AlignLeft | Qt::AlignVCenter,
                      text_fit::elide(row->name, p.name.width(), Qt::ElideMiddle, measureWith(name)));
    const QFont text = textFont();
    painter->setFont(text);
    if (!p.badge.isEmpty()) {
        painter->setPen(badgeColour(row->badge));
        painter->drawText(p.badge, Qt::AlignLeft | Qt::AlignVCenter, export_done::hdBadgeText(row->badge));
    }
    if (!p.error.isEmpty()) {
        painter->setPen(view_style::secondaryText());
        const double line = QFontMetricsF(text).lineSpacing();
        const QStringList& lines = errorLines(row->error, p.error.width());
        for (int i = 0; i < lines.size(); ++i)
            painter->drawText(QRectF(p.error.left(), p.error.top() + i * line, p.error.width(), line),
                              Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
    if (!p.reveal.isEmpty()) {
        // A persistent index turns invalid when its row is removed; the validity check keeps it
        // from matching another invalid index.
        const bool down = pressed_.isValid() && pressed_ == index;
        const bool focused = option.state & QStyle::State_HasFocus;
        painter->setBrush(style::veil(down ? 41 : 20));
        painter->setPen(QPen(focused ? style::appAccentColor() : style::veil(46), focused ? 2 : kButtonBorder));
        // A stroke is centred on its path, so moving the path in by half the border keeps the one
        // pixel outline inside the button's rectangle.
        const double half = kButtonBorder / 2;
        painter->drawRoundedRect(p.reveal.adjusted(half, half, -half, -half), kButtonRadius, kButtonRadius);
        // `buttonSize` measures with `option.font`, so the label has to be drawn with it, not with
        // the scaled text font.
        painter->setFont(option.font);
        painter->setPen(view_style::primaryText());
        painter->drawText(p.reveal, Qt::AlignCenter, revealText());
    }
    painter->restore();
}

// A left press on the button arms it, and a release on the same row, still over the button,
// reveals. The second press of a double click arrives as its own event type and arms the button
// like the first.
bool DoneRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QRectF button = parts(option, index).reveal;
    const bool onButton = mouse->button() == Qt::LeftButton && button.contains(mouse->position());
    auto* view = qobject_cast<QAbstractItemView*>(const_cast<QWidget*>(option.widget));
    const auto repaint = [view] {
        if (view) view->viewport()->update();
    };
    if (type == QEvent::MouseButtonRelease) {
        const bool wasPressed = pressed_.isValid() && pressed_ == index;
        // Cleared before the signal goes out, so whatever handles the signal finds no button still
        // held down.
        pressed_ = QPersistentModelIndex();
        repaint();
        const DoneRow* row = rowOf(index);
        if (wasPressed && onButton && row && row->reveal) emit revealRequested(*row->reveal);
        // A release that ends an armed press counts as handled even off the button: dragging away
        // before letting go cancels the reveal.
        return wasPressed;
    }
    if (!onButton) return false;
    pressed_ = index;
    repaint();
    return true;
}

// The full text is offered only where the row shows it shortened. The name is elided again with
// the width and font used in painting, so the tooltip matches what is visible.
bool DoneRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    const DoneRow* row = rowOf(index);
    if (!row) return false;
    const Parts p = parts(option, index);
    if (p.name.contains(event->pos()) &&
        text_fit::elide(row->name, p.name.width(), Qt::ElideMiddle, measureWith(nameFont())) != row->name) {
        QToolTip::showText(event->globalPos(), row->name, view);
        return true;
    }
    if (p.error.contains(event->pos()) && text_fit::isShortened(row->error, errorLines(row->error, p.error.width()))) {
        QToolTip::showText(event->globalPos(), row->error, view);
        return true;
    }
    // Removes a tooltip left from another place once the pointer is over nothing shortened.
    QToolTip::hideText();
    return false;
}

}  // namespace dorvik
