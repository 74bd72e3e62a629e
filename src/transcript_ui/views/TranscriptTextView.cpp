/*
 * Shows a transcript as read-only text and keeps its colours in three layers. Base colours live in
 * the document; tints and highlights live in the foreground_ and background_ run maps, which
 * refreshOverlay() turns into extra selections; underlines live in underline_ and are drawn by
 * paintEvent(). setContent() asks layout_ what changed and applies just that, while
 * rebuildDocument() starts over and empties the maps. Selections, clicks and keys are translated
 * by layout_ and reported through the callbacks. Document positions double as indexes into
 * layout_.text(), so the two must stay character for character the same.
 */
#include "transcript_ui/views/TranscriptTextView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>

namespace dorvik {
namespace {

constexpr double kFontSize = 17;
// Used twice: as the document's margin and as the gap left when a range is scrolled into view.
constexpr int kInset = 14;

// Gives [from, to) the run value (none: nothing there), splitting the runs it cuts.
void assign(std::map<int, TranscriptTextView::Run>& runs, int from, int to,
            const std::optional<TranscriptTextView::Run>& value) {
    if (to <= from) return;
    // lower_bound passes over a run that begins before from but reaches beyond it; one step back
    // picks it up. Runs in a map do not overlap, so one step is enough.
    auto it = runs.lower_bound(from);
    if (it != runs.begin() && std::prev(it)->second.end > from) --it;
    std::vector<std::pair<int, TranscriptTextView::Run>> kept;
    while (it != runs.end() && it->first < to) {
        const int start = it->first;
        const TranscriptTextView::Run run = it->second;
        it = runs.erase(it);
        // What sticks out on either side of the new range survives. Giving [15, 20) blue over a
        // red run [10, 30) leaves red [10, 15), blue [15, 20) and red [20, 30).
        if (start < from) kept.emplace_back(start, TranscriptTextView::Run{from, run.color, run.underline});
        if (run.end > to) kept.emplace_back(to, run);
    }
    // Put back after the loop, since a right-hand remainder inserted during it would change the
    // map being walked.
    for (auto& [start, run] : kept) runs.emplace(start, run);
    if (value) runs[from] = TranscriptTextView::Run{to, value->color, value->underline};
}

}  // namespace

// The scaler may be null, and so may the callbacks. Connections use this as context, so they end
// with the view even if the scaler lives on.
TranscriptTextView::TranscriptTextView(Callbacks callbacks, TextScaler* scaler, QWidget* parent)
    : QTextEdit(parent), callbacks_(std::move(callbacks)), scaler_(scaler) {
    setObjectName(QStringLiteral("transcriptText"));
    setReadOnly(true);
    // Rebuilding and recolouring edit the document through cursors, and an undo history would
    // record those edits.
    setUndoRedoEnabled(false);
    setAcceptRichText(false);
    // Must follow setReadOnly(), which sets the interaction flags itself and would replace these.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    document()->setDocumentMargin(kInset);
    QPalette p = palette();
    p.setColor(QPalette::Base, style::transcriptGround());
    p.setColor(QPalette::Text, view_style::primaryText());
    p.setColor(QPalette::Highlight, style::transcriptSelection());
    p.setColor(QPalette::HighlightedText, view_style::primaryText());
    setPalette(p);
    // Without a scaler the widget's own font stays and kFontSize has no effect.
    setFont(scaler_ ? scaler_->font(kFontSize) : font());
    connect(this, &QTextEdit::selectionChanged, this, &TranscriptTextView::reportSelection);
    // The overlay covers the lines near the viewport, so it follows the scrolling.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!foreground_.empty() || !background_.empty()) refreshOverlay();
    });
    if (scaler_) {
        connect(scaler_, &TextScaler::scaleChanged, this, [this] {
            // The same text at another size: what is tinted, underlined and highlighted stays on it, and the line
            // read at the top of the view stays there.
            auto foreground = std::move(foreground_);
            auto background = std::move(background_);
            auto underline = std::move(underline_);
            const QTextCursor cursor = textCursor();
            // Kept as plain numbers because clearing the document collapses its cursors. The text
            // is the same afterwards, so the numbers still point at the same characters.
            const int anchor = cursor.anchor();
            const int position = cursor.position();
            // Unless the view was scrolled since, the line read is the one kept at the last change: the top line's
            // first character at one size starts a line further up at another, and back and forth would creep up.
            QScrollBar* bar = verticalScrollBar();
            if (bar->value() != reading_.scroll) reading_ = {visibleCharacters().first, 0, -1};
            reading_.top = reading_.scroll < 0 ? characterTop(reading_.character) : reading_.top;
            // Must come before rebuildDocument(), which writes font() into the format of the
            // inserted text.
            setFont(scaler_->font(kFontSize));
            rebuildDocument();
            foreground_ = std::move(foreground);
            background_ = std::move(background);
            underline_ = std::move(underline);
            // Restoring the selection is not news to the receiver, as the same characters are
            // selected, so reportSelection() stays quiet. Anchor first and position second keeps
            // the selection's direction.
            const QSignalBlocker quiet(this);
            QTextCursor restored(document());
            restored.setPosition(anchor);
            restored.setPosition(position, QTextCursor::KeepAnchor);
            setTextCursor(restored);
            // Brings the remembered character back to its former height in the viewport. If the
            // bar stands at 0, the character's line is now at 900 and it was at -6 before, the bar
            // goes to 906 and the line lands at -6 again.
            bar->setValue(bar->value() + characterTop(reading_.character) - reading_.top);
            // Read back from the bar, which may have limited the value to its range; comparing
            // with the requested value would look like a scroll by the user at the next change.
            reading_.scroll = bar->value();
            refreshOverlay();
            viewport()->update();
        });
    }
}

// Applies an update in a fixed order: text, base colours, scrolling, then the passes. A later pass
// overwrites an earlier one where both set the same attribute, so the active cue wins over search,
// and search over dimming.
void TranscriptTextView::setContent(const Transcript& transcript, const TranscriptTextLayout::Inputs& inputs) {
    const TranscriptTextLayout::Update update = layout_.update(transcript, inputs);
    if (update.rebuilt) {
        rebuildDocument();
        // The remembered reading place belongs to the old text.
        reading_ = {};
    }
    recolorDocument(update.recolored);
    // The new cue comes into view before it is tinted.
    if (update.scrollTo) scrollRangeIntoView(*update.scrollTo);
    bool changed = applyPass(update.underlines);
    // applyPass() stands before the || on purpose: the other way round, a true changed would skip
    // the pass and its runs would be missing.
    changed = applyPass(update.dimming) || changed;
    changed = applyPass(update.search) || changed;
    changed = applyPass(update.active) || changed;
    if (changed) refreshOverlay();
    // Underlines are not part of the extra selections, so refreshOverlay() does not bring them to
    // the screen; they need a repaint of their own.
    if (!update.underlines.empty()) viewport()->update();
}

// Fills the document from layout_ with the base colours alone and scrolls to the top. The overlay
// maps are emptied first, so a caller that wants to keep them moves them out beforehand, as the
// scale change does.
void TranscriptTextView::rebuildDocument() {
    foreground_.clear();
    background_.clear();
    underline_.clear();
    // Keeps textChanged and selectionChanged from going out while the text is half built; a
    // selection lost here is therefore not reported.
    const QSignalBlocker quiet(this);
    document()->clear();
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    paragraph.setBottomMargin(10);
    cursor.setBlockFormat(paragraph);
    const QString& text = layout_.text();
    // The document receives just the characters these spans cover, so they must run through the
    // text in order and without gaps. A hole would shift all positions behind it against
    // layout_.text().
    for (const StyleSpan& span : layout_.builtColors()) {
        QTextCharFormat format;
        format.setFont(font());
        if (span.color) format.setForeground(*span.color);
        cursor.insertText(text.mid(span.range.location, span.range.length), format);
    }
    cursor.endEditBlock();
    // The text is one long paragraph. Without its shaping kept, every paint shapes all of it again (the cursor's
    // position alone asks for the whole paragraph's character attributes), which costs a tick's repaint tens of
    // milliseconds however small the part painted; kept, a paint shapes nothing and draws only its lines.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (QTextLayout* textLayout = block.layout()) textLayout->setCacheEnabled(true);
    // The previous selections hold cursors into the text just replaced.
    setExtraSelections({});
    verticalScrollBar()->setValue(0);
}

// Changes base colours in place. No character is added or removed, so runs, selection and other
// positions remain valid.
void TranscriptTextView::recolorDocument(const std::vector<StyleSpan>& spans) {
    if (spans.empty()) return;
    const QSignalBlocker quiet(this);
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const StyleSpan& span : spans) {
        if (!span.color) continue;  // a recoloured piece always has a colour
        cursor.setPosition(span.range.location);
        cursor.setPosition(span.range.end(), QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setForeground(*span.color);
        // Merging touches the foreground alone; setting the format would drop the font written by
        // rebuildDocument().
        cursor.mergeCharFormat(format);
    }
    cursor.endEditBlock();
}

// Writes the spans into the run maps and tells whether the extra selections have to be built
// again. Underline spans do not count for that, since paintEvent() reads them directly. A span
// without a colour clears its range.
bool TranscriptTextView::applyPass(const std::vector<StyleSpan>& spans) {
    bool overlay = false;
    for (const StyleSpan& span : spans) {
        const int from = span.range.location;
        const int to = span.range.end();
        switch (span.attribute) {
            case StyleAttribute::foreground:
                // The 0 is a placeholder: assign() puts the range's real end into the run it
                // stores.
                assign(foreground_, from, to, span.color ? std::optional<Run>(Run{0, *span.color}) : std::nullopt);
                overlay = true;
                break;
            case StyleAttribute::background:
                assign(background_, from, to, span.color ? std::optional<Run>(Run{0, *span.color}) : std::nullopt);
                overlay = true;
                break;
            case StyleAttribute::underline:
                assign(underline_, from, to,
                       span.color && span.underline != UnderlineStyle::none
                           ? std::optional<Run>(Run{0, *span.color, span.underline})
                           : std::nullopt);
                break;
        }
    }
    return overlay;
}

// The characters of the lines the viewport shows, the partly shown ones included.
std::pair<int, int> TranscriptTextView::visibleCharacters() const {
    QAbstractTextDocumentLayout* documentLayout = document()->documentLayout();
    const double top = verticalScrollBar()->value();
    // characterCount() includes the closing paragraph separator, so this equals the text's length
    // and is the last position a cursor may take.
    const int last = document()->characterCount() - 1;
    const int first = documentLayout->hitTest(QPointF(0, top), Qt::FuzzyHit);
    const int end = documentLayout->hitTest(QPointF(viewport()->width(), top + viewport()->height()), Qt::FuzzyHit);
    // The result is half open, hence the + 1 to take in the character hit at the lower right. A
    // miss below counts as the end of the text.
    return {std::clamp(first, 0, last), std::clamp(end < 0 ? last : end + 1, 0, last)};
}

// Where a character's line starts in the viewport.
int TranscriptTextView::characterTop(int position) const {
    QTextCursor cursor(document());
    cursor.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    return cursorRect(cursor).top();
}

// One selection per stretch of text whose overlay colours stay the same: selections that overlap are drawn one
// over the other, which loses the text colour of the earlier ones. Only the stretches near the viewport
// become selections: the text is one paragraph, so every selection costs the whole paragraph's lines on each
// update and paint.
void TranscriptTextView::refreshOverlay() {
    const auto [low, high] = visibleCharacters();
    std::vector<int> edges{low, high};
    for (const auto* runs : {&background_, &foreground_}) {
        // A run that starts before the viewport can still reach into it, so the walk begins one
        // run earlier; the check on its end drops it when it does not.
        auto it = runs->upper_bound(low);
        if (it != runs->begin()) --it;
        for (; it != runs->end() && it->first < high; ++it) {
            if (it->second.end <= low) continue;
            edges.push_back(std::max(low, it->first));
            edges.push_back(std::min(high, it->second.end));
        }
    }
    // Between two neighbouring edges neither colour changes. With [100, 500) visible, a background
    // on [120, 160) and a foreground on [150, 200), the edges are 100, 120, 150, 160, 200 and 500,
    // which gives three selections: [120, 150) background, [150, 160) both, [160, 200) foreground.
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    auto colorAt = [](const std::map<int, Run>& runs, int position) -> std::optional<QColor> {
        auto it = runs.upper_bound(position);
        if (it == runs.begin()) return std::nullopt;
        --it;
        return position < it->second.end ? std::optional<QColor>(it->second.color) : std::nullopt;
    };
    QList<QTextEdit::ExtraSelection> selections;
    int openFrom = -1;
    std::optional<QColor> openForeground, openBackground;
    // Ends the open stretch at to and stores it as a selection. A stretch with neither colour is
    // dropped, as it would cost work and show nothing.
    auto close = [&](int to) {
        if (openFrom < 0 || (!openForeground && !openBackground)) return;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(openFrom);
        selection.cursor.setPosition(to, QTextCursor::KeepAnchor);
        if (openForeground) selection.format.setForeground(*openForeground);
        if (openBackground) selection.format.setBackground(*openBackground);
        selections.push_back(selection);
    };
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const std::optional<QColor> foreground = colorAt(foreground_, edges[i]);
        const std::optional<QColor> background = colorAt(background_, edges[i]);
        // Neighbouring pieces of the same look grow into one selection: red runs [10, 20) and [20,
        // 30) become a single one from 10 to 30.
        if (openFrom >= 0 && foreground == openForeground && background == openBackground) continue;
        close(edges[i]);
        openFrom = edges[i];
        openForeground = foreground;
        openBackground = background;
    }
    // The loop closes a stretch when the next one begins, so the last one has to be closed here.
    if (!edges.empty()) close(edges.back());
    setExtraSelections(selections);
}

// A new width wraps the lines anew and a new height shows more or fewer, so other characters may
// now need overlay colours. The base class goes first, to have the new layout in place.
void TranscriptTextView::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    if (!foreground_.empty() || !background_.empty()) refreshOverlay();
}

// Scrolls no further than needed, and not at all for a range already in view. Positions are
// limited to the end of the text. A start above the view is brought to kInset below its top: with
// the bar at 500 and the line at -40, the bar goes to 446 and the line to 14.
void TranscriptTextView::scrollRangeIntoView(TextRange range) {
    QTextCursor cursor(document());
    cursor.setPosition(std::min(range.location, document()->characterCount() - 1));
    const QRect top = cursorRect(cursor);
    cursor.setPosition(std::min(range.end(), document()->characterCount() - 1));
    const QRect bottom = cursorRect(cursor);
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    // For a range that ends below the view the smaller of two moves wins, so a range taller than
    // the view shows its start. At height 400 with lines from 100 to 900, the end asks for 514 and
    // the start allows 86, so the bar moves by 86.
    if (top.top() < 0)
        bar->setValue(bar->value() + top.top() - kInset);
    else if (bottom.bottom() > height)
        bar->setValue(bar->value() + std::min(bottom.bottom() - height + kInset, top.top() - kInset));
}

void TranscriptTextView::reportSelection() {
    if (!callbacks_.onSelectionTimeRange) return;
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        // An empty selection is reported too, as no time range and no cues, so the receiver learns
        // that the earlier one is gone.
        callbacks_.onSelectionTimeRange(std::nullopt, {});
        return;
    }
    const int start = cursor.selectionStart();
    const TextRange selection{start, cursor.selectionEnd() - start};
    callbacks_.onSelectionTimeRange(layout_.timeRangeForSelection(selection), layout_.cueIdsForSelection(selection));
}

// Finds the character under the point, which differs from hitTest(): that gives the nearest gap
// between characters, so a click on the right half of character 41 would yield 42. The line's own
// lookup with CursorOnCharacter yields 41.
std::optional<int> TranscriptTextView::characterAt(const QPoint& viewportPoint) const {
    const QPointF point(viewportPoint.x() + horizontalScrollBar()->value(), viewportPoint.y() + verticalScrollBar()->value());
    const int position = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    if (position < 0) return std::nullopt;
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout* textLayout = block.layout();
    if (!textLayout) return std::nullopt;
    const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft();
    const QPointF local = point - origin;
    for (int i = 0; i < textLayout->lineCount(); ++i) {
        const QTextLine line = textLayout->lineAt(i);
        if (local.y() < line.y() || local.y() >= line.y() + line.height()) continue;
        return block.position() + line.xToCursor(local.x(), QTextLine::CursorOnCharacter);
    }
    // The point lies on none of the block's lines, for example in a margin, so the nearest
    // position has to do.
    return position;
}

// Return and Escape go through layout_'s rules first; what these leave unanswered falls through to
// QTextEdit, which keeps its usual keys working.
void TranscriptTextView::keyPressEvent(QKeyEvent* event) {
    const bool hasSelection = textCursor().hasSelection();
    using K = TranscriptTextLayout::KeyAnswer;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Whether onReturnEmpty is set goes into the decision, because its call below has no check
        // of its own. The commit callback is checked at the call instead, and the key counts as
        // handled even without one.
        switch (TranscriptTextLayout::returnKey(hasSelection, bool(callbacks_.onReturnEmpty))) {
            case K::commitSubclip:
                if (callbacks_.onCommitMakeSubclip) callbacks_.onCommitMakeSubclip();
                event->accept();
                return;
            case K::returnEmpty:
                callbacks_.onReturnEmpty();
                event->accept();
                return;
            default: break;
        }
    } else if (event->key() == Qt::Key_Escape &&
               TranscriptTextLayout::escapeKey(hasSelection, bool(callbacks_.onEscapeEmpty)) == K::escapeEmpty) {
        callbacks_.onEscapeEmpty();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void TranscriptTextView::mousePressEvent(QMouseEvent* event) {
    pressPoint_ = event->position().toPoint();
    pressed_ = event->button() == Qt::LeftButton;
    QTextEdit::mousePressEvent(event);
}

// Tells a click from a drag. The base class runs first, so that the selection is up to date when
// it is tested; a release that leaves text selected does not seek.
void TranscriptTextView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    // Less than 4 pixels, across and down added, still count as a click: a move by 2 and 1 passes,
    // one by 2 and 2 does not.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       (event->position().toPoint() - pressPoint_).manhattanLength() < 4 && !textCursor().hasSelection();
    // Cleared at each release, so one without a left press before it is not taken for a click.
    pressed_ = false;
    if (!click) return;
    const auto index = characterAt(event->position().toPoint());
    if (!index) return;
    const TranscriptTextLayout::Click answer = layout_.click(*index, bool(callbacks_.onClickSubclipMark));
    // A subclip mark goes before seeking. Whether its callback is set is passed into click(),
    // since the call below does not check it.
    if (answer.markId) {
        callbacks_.onClickSubclipMark(*answer.markId);
    } else if (answer.seekSeconds && callbacks_.onClickAtTime) {
        callbacks_.onClickAtTime(*answer.seekSeconds);
    }
}

// Draws the underlines over the finished text, run by run, cut into one bar for each line the run
// touches.
void TranscriptTextView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    if (underline_.empty()) return;
    QPainter painter(viewport());
    // Layout coordinates count from the top of the document, the painter's from the top of the
    // viewport; subtracting the scroll turns one into the other.
    const QPointF scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int height = viewport()->height();
    // Only the runs near the viewport: the rest would be measured and then skipped.
    const auto [low, high] = visibleCharacters();
    auto nearest = underline_.upper_bound(low);
    if (nearest != underline_.begin() && std::prev(nearest)->second.end > low) --nearest;
    for (auto it = nearest; it != underline_.end() && it->first < high; ++it) {
        const int from = it->first;
        const Run& run = it->second;
        for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < run.end; block = block.next()) {
            const QTextLayout* textLayout = block.layout();
            if (!textLayout || textLayout->lineCount() == 0) continue;
            const QPointF origin = document()->documentLayout()->blockBoundingRect(block).topLeft() - scroll;
            const int base = block.position();
            // Starts at the line holding the run's first character in this block, so a run deep
            // inside a long paragraph does not walk the lines before it.
            const int first = std::max(0, textLayout->lineForTextPosition(std::max(from, base) - base).lineNumber());
            for (int i = first; i < textLayout->lineCount(); ++i) {
                const QTextLine line = textLayout->lineAt(i);
                const int lineStart = base + line.textStart();
                if (lineStart >= run.end) break;
                const int a = std::max(from, lineStart);
                // Limits the bar to the part of the run on this line. For a run [40, 90) and lines
                // starting at 0, 60 and 120, the bars cover [40, 60) and [60, 90), and the third
                // line ends the loop.
                const int b = std::min(run.end, lineStart + line.textLength());
                if (b <= a) continue;
                // Measured from the baseline: with the baseline at 20 the bar fills 23 to 25, and
                // the second bar of a thickDouble run 26.5 to 28.5.
                const double y = origin.y() + line.y() + line.ascent() + 3;
                // The slack of 8 pixels keeps bars that are partly visible at the upper or lower
                // edge.
                if (y < -8 || y > height + 8) continue;
                const double x1 = origin.x() + line.cursorToX(a - base);
                const double x2 = origin.x() + line.cursorToX(b - base);
                painter.fillRect(QRectF(x1, y, x2 - x1, 2), run.color);
                if (run.underline == UnderlineStyle::thickDouble) painter.fillRect(QRectF(x1, y + 3.5, x2 - x1, 2), run.color);
            }
        }
    }
}

}  // namespace dorvik
