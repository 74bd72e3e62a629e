/*
 * Draws a line of the import preview by hand and turns clicks and the Space key into switch
 * requests, with no widget per row. geometry() is the single source of positions: painting, hit
 * testing and tool tips all start from it through lineRect(), so they agree on where a switch is.
 * The delegate never changes the model; it emits flipped() and leaves the change to the receiver.
 * focused_ is the one piece of state, shared by all rows, and names the switch that Space acts on.
 */
#include "import_ui/views/PreviewRowDelegate.h"

#include "app/Styling.h"
#include "app/TextFit.h"
#include "import_ui/ImportPreviewListModel.h"
#include "import_ui/ImportPreviewTexts.h"
#include "kit/views/CheckBoxPaint.h"
#include "kit/views/Style.h"
#include "kit/views/Symbols.h"
#include "platform/base/NumberFormat.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace dorvik {

namespace {

// The line's insets and gaps, and the box of a switch: 14 points in a 24-point column.
constexpr double kInsetX = 12, kInsetY = 8, kColumnGap = 12, kLineGap = 3, kItemGap = 6;
constexpr double kBoxColumn = 24, kBox = 14, kArrow = 13, kBadgePadX = 6, kBadgePadY = 2;

// Scales the colour's own alpha instead of replacing it: a colour at 0.5 with a factor of 0.4 ends
// at 0.2.
QColor withAlpha(QColor color, double factor) {
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

// Holds the metrics by value, so the returned function can outlive the font passed in.
text_fit::Measure measureWith(const QFont& font) {
    return [metrics = QFontMetricsF(font)](const QString& text) { return metrics.horizontalAdvance(text); };
}

double widthOf(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

const QString kSpeechLabel = QStringLiteral("speech");
const QString kAutoLabel = QStringLiteral("auto-transcribe");
const QString kSidecarLabel = QStringLiteral("+ sidecar");

// Null for an invalid index, a row past the end or a model of another class, such as a proxy; each
// caller then does nothing. The pointer leads into the model, so use it within the call and do not
// keep it.
const ImportPreviewRow* rowOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const ImportPreviewListModel*>(index.model());
    if (!model || !index.isValid() || index.row() >= model->rowCount()) return nullptr;
    return &model->rowAt(index.row());
}

}  // namespace

PreviewRowDelegate::PreviewRowDelegate(TextScaler* scaler, QObject* parent)
    : QStyledItemDelegate(parent), scaler_(scaler) {}

// This and the fonts below are asked of the scaler at each use and not cached, so measuring and
// painting follow its current size.
QFont PreviewRowDelegate::nameFont() const { return scaler_->font(13, QFont::Normal, FontDesign::monospaced); }
QFont PreviewRowDelegate::quietFont() const { return scaler_->font(13); }
QFont PreviewRowDelegate::badgeFont() const { return scaler_->font(13, QFont::Medium); }
// Follows the box, not the text: 14 * 0.65 gives a mark of 9.1.
QFont PreviewRowDelegate::markFont() const { return scaler_->font(kBox * 0.65, QFont::Bold); }

// Whole points, as the labels the lines stand for are laid out.
double PreviewRowDelegate::lineHeight() const { return QFontMetrics(nameFont()).height(); }

// The tallest of the three kinds of text the line can hold, whether or not this row has them. With
// font heights of 16 for badge and reason and 17 for the size, the badge's padding makes it 20.
double PreviewRowDelegate::secondLineHeight() const {
    return std::max({QFontMetrics(badgeFont()).height() + 2 * kBadgePadY, double(QFontMetrics(quietFont()).height()),
                     double(QFontMetrics(nameFont()).height())});
}

// Takes the width from the viewport, so the switches at the right stay in view even if the
// option's rectangle is wider or narrower. Outside an item view the option's rectangle is used as
// it is.
QRectF PreviewRowDelegate::lineRect(const QStyleOptionViewItem& option) {
    QRectF line(option.rect);
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        line.setWidth(view->viewport()->width() - option.rect.left());
    return line;
}

// The index is not used: all rows have one height, whatever badges or names they carry.
QSize PreviewRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // With line heights of 16 and 20 this is 16 + 3 + 20 = 39; the insets add 16 and the divider
    // 1, so the row is 56 high.
    const double text = lineHeight() + kLineGap + secondLineHeight();
    // The line, as wide as the list (which stretches every line to its width), then its 1-point divider.
    return {int(lineRect(option).width()), int(std::ceil(std::max(text, kBox + 2) + 2 * kInsetY)) + 1};
}

// Places the fixed parts from the right edge inwards and gives the text what is left. For a row
// 800 wide with labels of 40 and 100: the auto label starts at 688, its box at 653, the speech
// label at 600 and its box at 565, so the text runs from 48 to 552.
PreviewRowDelegate::Geometry PreviewRowDelegate::geometry(const QRectF& row) const {
    Geometry g;
    // The extra 1 at the bottom is the divider's, matching the 1 added in sizeHint(); change both
    // together.
    const QRectF inner = row.adjusted(kInsetX, kInsetY, -kInsetX, -kInsetY - 1);
    const double boxTop = inner.center().y() - kBox / 2;
    g.include = QRectF(inner.left() + 1, boxTop, kBox, kBox);
    const QFont quiet = quietFont();
    double x = inner.right();
    g.autoLabel = QRectF(x - widthOf(kAutoLabel, quiet), inner.top(), widthOf(kAutoLabel, quiet), inner.height());
    x = g.autoLabel.left() - kColumnGap - kBoxColumn;
    g.autoTranscribe = QRectF(x + 1, boxTop, kBox, kBox);
    x -= kColumnGap + widthOf(kSpeechLabel, quiet);
    g.speechLabel = QRectF(x, inner.top(), widthOf(kSpeechLabel, quiet), inner.height());
    x -= kColumnGap + kBoxColumn;
    g.speech = QRectF(x + 1, boxTop, kBox, kBox);
    const double textLeft = inner.left() + kBoxColumn + kColumnGap;
    const double textRight = x - kColumnGap;
    // Centres both text lines as one block, on the same middle as the boxes.
    const double textTop = inner.center().y() - (lineHeight() + kLineGap + secondLineHeight()) / 2;
    // In a very narrow list the text's right end falls left of its start; the width then stops at
    // 0 and does not turn negative.
    g.firstLine = QRectF(textLeft, textTop, std::max(0.0, textRight - textLeft), lineHeight());
    g.secondLine = QRectF(textLeft, g.firstLine.bottom() + kLineGap, g.firstLine.width(), secondLineHeight());
    return g;
}

QRectF PreviewRowDelegate::switchBox(const QRectF& row, Switch which) const {
    const Geometry g = geometry(row);
    switch (which) {
    case Switch::include: return g.include;
    case Switch::speech: return g.speech;
    case Switch::autoTranscribe: return g.autoTranscribe;
    }
    return {};
}

// Auto-transcribe can be switched only on a row with speech. paint() dims the label by the same
// condition, and editorEvent() asks here before it emits anything.
bool PreviewRowDelegate::switchEnabled(const ImportPreviewRow& row, Switch which) {
    switch (which) {
    case Switch::include: return import_stage::includeEnabled(row);
    case Switch::speech: return true;
    case Switch::autoTranscribe: return row.hasSpeech;
    }
    return false;
}

// Works in layers over one saved painter state: divider, boxes and focus ring, labels, names, then
// the second line. Pen, font and brush carry over from step to step, so each step sets what it
// needs.
void PreviewRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const ImportPreviewRow* row = rowOf(index);
    if (!row) return;
    const QRectF rect = lineRect(option);
    const Geometry g = geometry(rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The divider under the line, as view_style::divider draws it at 30 %.
    painter->fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), style::veilF(0.12f * 0.3f));
    // Set after the divider, so a faded row keeps a divider of full strength; everything drawn
    // from here on fades with the row.
    painter->setOpacity(import_stage::rowOpacity(*row));

    const QFont mark = markFont();
    view_style::paintCheckBox(*painter, g.include, 3, row->included, mark);
    view_style::paintCheckBox(*painter, g.speech, 3, row->hasSpeech, mark);
    view_style::paintCheckBox(*painter, g.autoTranscribe, 3, row->autoTranscribeOnImport, mark);
    // The ring needs both the current line and a list that holds the keyboard focus, because it
    // shows which switch Space would flip.
    const bool focused = (option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus();
    if (focused) {
        const QRectF box = switchBox(rect, focused_).adjusted(-3, -3, 3, 3);
        painter->setPen(QPen(withAlpha(style::appAccentColor(), 0.6), 2));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box, 5, 5);
    }

    const QFont quiet = quietFont();
    painter->setFont(quiet);
    painter->setPen(view_style::secondaryText());
    painter->drawText(g.speechLabel, Qt::AlignLeft | Qt::AlignVCenter, kSpeechLabel);
    painter->setPen(withAlpha(view_style::secondaryText(), row->hasSpeech ? 1.0 : 0.4));
    painter->drawText(g.autoLabel, Qt::AlignLeft | Qt::AlignVCenter, kAutoLabel);

    // The names: the source's, then an arrow and the proposed one when it differs, halves of the line.
    const QFont name = nameFont();
    const auto measure = measureWith(name);
    const QString source = QString::fromStdString(import_stage::sourceFileName(*row));
    const auto proposed = import_stage::shownProposedName(*row);
    QRectF sourceRect = g.firstLine;
    painter->setFont(name);
    if (proposed) {
        const double half = std::max(0.0, (g.firstLine.width() - 2 * kItemGap - kArrow) / 2);
        sourceRect.setWidth(half);
        const QPointF arrowAt(sourceRect.right() + kItemGap, g.firstLine.center().y() - kArrow / 2);
        painter->drawPixmap(arrowAt, symbols::icon(QStringLiteral("arrow.right"), view_style::secondaryText())
                                         .pixmap(int(kArrow), int(kArrow)));
        const QRectF proposedRect(arrowAt.x() + kArrow + kItemGap, g.firstLine.top(), half, g.firstLine.height());
        painter->setPen(view_style::secondaryText());
        painter->drawText(proposedRect, Qt::AlignLeft | Qt::AlignVCenter,
                          text_fit::elide(QString::fromStdString(*proposed), half, Qt::ElideMiddle, measure));
    }
    // The proposed name, if drawn, left the secondary colour in the pen.
    painter->setPen(view_style::primaryText());
    painter->drawText(sourceRect, Qt::AlignLeft | Qt::AlignVCenter,
                      text_fit::elide(source, sourceRect.width(), Qt::ElideMiddle, measure));

    // The badge, the sidecar mark and the size.
    double x = g.secondLine.left();
    // From here x is a cursor: an item that is drawn moves it past its own end and a gap, and one
    // that is absent leaves no hole.
    if (const auto badge = import_stage::collisionBadge(row->status)) {
        const QColor colour =
            row->status == CollisionStatus::renamed ? style::appAccentColor() : view_style::secondaryText();
        const QFont badgeText = badgeFont();
        const QString text = QString::fromStdString(*badge);
        const double height = QFontMetricsF(badgeText).height() + 2 * kBadgePadY;
        const QRectF capsule(x, g.secondLine.center().y() - height / 2, widthOf(text, badgeText) + 2 * kBadgePadX,
                             height);
        painter->setPen(Qt::NoPen);
        painter->setBrush(withAlpha(colour, 0.15));
        // A radius of half the height makes the ends half circles.
        painter->drawRoundedRect(capsule, height / 2, height / 2);
        painter->setFont(badgeText);
        painter->setPen(colour);
        painter->drawText(capsule, Qt::AlignCenter, text);
        x = capsule.right() + kItemGap;
    }
    painter->setPen(view_style::secondaryText());
    if (const auto reason = import_stage::notImportableReason(*row)) {
        painter->setFont(quiet);
        const QString text = QString::fromStdString(*reason);
        // One point more than the measured width keeps rounding from eliding a text that fits, and
        // the space left is the cap. A reason 120 wide gets 121 when 300 are free, but 80 when
        // only 80 are, and is then cut at its end.
        const QRectF at(x, g.secondLine.top(), std::min(widthOf(text, quiet) + 1, std::max(0.0, g.secondLine.right() - x)),
                        g.secondLine.height());
        painter->drawText(at, Qt::AlignLeft | Qt::AlignVCenter,
                          text_fit::elide(text, at.width(), Qt::ElideRight, measureWith(quiet)));
        x = at.right() + kItemGap;
    }
    if (row->proposedSidecarName) {
        painter->setFont(quiet);
        const QRectF at(x, g.secondLine.top(), widthOf(kSidecarLabel, quiet) + 1, g.secondLine.height());
        painter->drawText(at, Qt::AlignLeft | Qt::AlignVCenter, kSidecarLabel);
        x = at.right() + kItemGap;
    }
    painter->setFont(name);
    // The size comes last and takes the rest of the line, down to a width of 0 if the items before
    // it used it up.
    painter->drawText(QRectF(x, g.secondLine.top(), std::max(0.0, g.secondLine.right() - x), g.secondLine.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromStdString(numfmt::byteCount(row->source.fileSizeBytes)));
    painter->restore();
}

// Returning true tells the view the event is dealt with; false leaves it to the view's own
// handling. Requests go out through flipped() and the model parameter is ignored.
bool PreviewRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    const ImportPreviewRow* row = rowOf(index);
    if (!row) return false;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // On a switch that cannot be flipped the key is not consumed, unlike a click on one, which
        // is.
        if (key->key() != Qt::Key_Space || !switchEnabled(*row, focused_)) return false;
        emit flipped(index.row(), focused_);
        return true;
    }
    // Presses and double clicks are taken as well, but only a release flips. A double click
    // arrives as press, release, double click, release, so it flips twice and ends where it began.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress &&
        event->type() != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    for (Switch which : {Switch::include, Switch::speech, Switch::autoTranscribe}) {
        // The box and a few points around it take the click, as the box widget's own margin did.
        if (!switchBox(lineRect(option), which).adjusted(-4, -4, 4, 4).contains(mouse->position())) continue;
        // Swallows the click: the focus ring stays on its old switch and nothing is emitted.
        if (!switchEnabled(*row, which)) return true;
        // Moved at the press already, so Space acts on the switch last clicked, in whichever row
        // is current.
        focused_ = which;
        if (event->type() == QEvent::MouseButtonRelease) emit flipped(index.row(), which);
        return true;
    }
    return false;
}

// Tests the same enlarged boxes as editorEvent(), then the first text line, where the full source
// name is given because the painted one may be shortened. The proposed half of that line answers
// with the source name too.
bool PreviewRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    const ImportPreviewRow* row = rowOf(index);
    if (!row) return false;
    const QRectF rect = lineRect(option);
    QString tip;
    if (switchBox(rect, Switch::speech).adjusted(-4, -4, 4, 4).contains(event->pos()))
        tip = QString::fromUtf8(import_stage::kRowSpeechToolTip);
    else if (switchBox(rect, Switch::autoTranscribe).adjusted(-4, -4, 4, 4).contains(event->pos()))
        tip = QString::fromStdString(import_stage::rowAutoTranscribeToolTip(*row));
    else if (geometry(rect).firstLine.contains(event->pos()))
        tip = QString::fromStdString(import_stage::sourceFileName(*row));
    // Hides a tip left over from another spot, for instance when the pointer moves from a switch
    // to the second line.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view);
    return true;
}

}  // namespace dorvik
