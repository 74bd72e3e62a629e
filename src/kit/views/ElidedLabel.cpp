#include "kit/views/ElidedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>

#include <algorithm>

namespace dorvik {

ElidedLabel::ElidedLabel(int maxLines, Qt::TextElideMode mode, QWidget* parent)
    : QLabel(parent), maxLines_(std::max(1, maxLines)), mode_(mode) {
    setTextFormat(Qt::PlainText);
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

text_fit::Measure ElidedLabel::measure() const {
    return [metrics = QFontMetricsF(font())](const QString& s) { return metrics.horizontalAdvance(s); };
}

QStringList ElidedLabel::lines(int width) const {
    if (width <= 0) return {full_};
    return text_fit::lines(full_, width, maxLines_, mode_, measure());
}

int ElidedLabel::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    return int(lines(width - m.left() - m.right()).size()) * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
}

int ElidedLabel::naturalWidth() const { return text_fit::naturalWidth(full_, measure()); }

QSize ElidedLabel::sizeHint() const {
    return QSize(std::min(naturalWidth(), 240), QFontMetrics(font()).lineSpacing()).grownBy(contentsMargins());
}

QSize ElidedLabel::minimumSizeHint() const {
    return QSize(0, QFontMetrics(font()).lineSpacing()).grownBy(contentsMargins());
}

void ElidedLabel::relayout() {
    const QMargins m = contentsMargins();
    const QStringList shownLines = lines(width() - m.left() - m.right());
    // The tool tip is the whole text while the label shows less of it.
    setToolTip(text_fit::isShortened(full_, shownLines) ? full_ : QString());
    const QString shown = shownLines.join(QLatin1Char('\n'));
    if (shown != text()) QLabel::setText(shown);
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    const QString before = text();
    relayout();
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
    if (event->matches(QKeySequence::Copy) && hasSelectedText() && text() != full_) {
        QApplication::clipboard()->setText(full_);
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace dorvik
