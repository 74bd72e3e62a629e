/*
 * Shows a text shortened to the label's width while full_ keeps the whole of it. lines() does the
 * breaking and eliding, and relayout() puts its result into the QLabel on new text, a resize or a
 * font change. heightForWidth() measures through lines() as well, so the height and the lines
 * shown agree.
 */
#include "review/views/ElidedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>

namespace dorvik {
namespace {

// How many leading characters of `text` fit in `width`.
qsizetype fittingPrefix(const QFontMetrics& fm, const QString& text, int width) {
    // Returns at least 1 even when no character fits, so each pass of the loop in lines() takes
    // something off the text.
    qsizetype n = 0;
    while (n < text.size() && fm.horizontalAdvance(text.left(n + 1)) <= width) ++n;
    return std::max<qsizetype>(n, 1);
}

}  // namespace

ElidedLabel::ElidedLabel(int maxLines, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), maxLines_(std::max(1, maxLines)), mode_(mode) {
    setTextFormat(Qt::PlainText);
    // Ignored keeps a long text from widening the layout; the label takes the width it is given
    // and shortens to it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == full_ && !this->text().isEmpty()) return;
    full_ = text;
    // Assistive tools read the whole text, not the shortened one on screen.
    setAccessibleName(full_);
    relayout();
    updateGeometry();
}

QStringList ElidedLabel::lines(int width) const {
    const QFontMetrics fm(font());
    // An empty text still gives one (empty) line, so heightForWidth() never drops below one line's
    // height.
    if (width <= 0 || full_.isEmpty()) return {full_};
    if (fm.horizontalAdvance(full_) <= width) return {full_};
    if (maxLines_ == 1) return {fm.elidedText(full_, mode_, width)};
    QStringList out;
    QString rest = full_;
    // With maxLines_ at 3, at most two lines are cut here, at any character rather than at a
    // space, and the third takes what remains.
    for (int line = 0; line < maxLines_ - 1 && fm.horizontalAdvance(rest) > width; ++line) {
        const qsizetype n = fittingPrefix(fm, rest, width);
        out << rest.left(n);
        rest = rest.mid(n);
    }
    if (fm.horizontalAdvance(rest) <= width) {
        out << rest;
        return out;
    }
    if (mode_ != Qt::ElideMiddle) {
        out << fm.elidedText(rest, mode_, width);
        return out;
    }
    // The last line keeps the end of the text behind an ellipsis; the lines above keep its start.
    const QString ellipsis = QStringLiteral("…");
    // keep stays 0 when not even one character fits beside the ellipsis, and the line is then the
    // ellipsis alone.
    qsizetype keep = 0;
    while (keep < rest.size() && fm.horizontalAdvance(ellipsis + rest.right(keep + 1)) <= width) ++keep;
    out << ellipsis + rest.right(keep);
    return out;
}

int ElidedLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return int(lines(width - m.left() - m.right()).size()) * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm(font());
    return QSize(std::min(fm.horizontalAdvance(full_), 240), fm.lineSpacing()).grownBy(contentsMargins());
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, QFontMetrics(font()).lineSpacing()).grownBy(contentsMargins());
}

void ElidedLabel::relayout() {
    const QMargins m = contentsMargins();
    const QString shown = lines(width() - m.left() - m.right()).join(QLatin1Char('\n'));
    if (shown != text()) QLabel::setText(shown);
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    const QString before = text();
    relayout();
    // The height depends on the number of lines, so the layout is asked again only when the count
    // of line breaks changed.
    if (text().count(QLatin1Char('\n')) != before.count(QLatin1Char('\n'))) updateGeometry();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayout();
        updateGeometry();
    }
}

void ElidedLabel::keyPressEvent(QKeyEvent* event) {
    // The shown text may hold an ellipsis and added line breaks, so copying any selection gives
    // the whole text instead; an unshortened text is left to QLabel.
    if (event->matches(QKeySequence::Copy) && hasSelectedText() && text() != full_) {
        QApplication::clipboard()->setText(full_);
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace dorvik
