#include "transcript_ui/views/TranscriptTextView.h"

#include "app/Styling.h"
#include "kit/views/Style.h"
#include "transcript_ui/TranscriptFixtures.h"
#include "transcript_ui/TranscriptSearch.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QPaintEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace dorvik {
namespace {

using namespace transcript_fixtures;
using Layout = TranscriptTextLayout;

// "Hello big world Yes indeed": Anna's cue a, Ben's cue c.
Transcript sample() {
    return transcript({timed("a", {word("Hello", 0, 0.5), word("big", 0.6, 1.0), word("world", 1.1, 1.5)}, "speaker_1"),
                       timed("c", {word("Yes", 3.5, 4), word("indeed", 4.1, 4.6)}, "speaker_2")},
                      annaAndBen());
}

TEST(TranscriptTextView, TheOverlayIsOneSelectionPerStretchWithBothColours) {
    TranscriptTextView view({}, nullptr);
    view.resize(600, 400);
    view.show();
    Layout::Inputs inputs;
    inputs.activeTimeSeconds = 0.2;  // "Hello" active, cue a tinted
    inputs.searchMatches = {{"w-a-1", 0.6, 1.0, false}, {"w-c-1", 4.1, 4.6, false}};
    inputs.activeSearchMatchIndex = 1;
    view.setContent(sample(), inputs);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("Hello big world Yes indeed"));
    const auto selections = view.extraSelections();
    int previousEnd = 0;
    struct Seen {
        int from, to;
        QColor foreground, background;
    };
    std::vector<Seen> seen;
    for (const auto& s : selections) {
        EXPECT_GE(s.cursor.selectionStart(), previousEnd) << "selections never overlap";
        previousEnd = s.cursor.selectionEnd();
        seen.push_back({s.cursor.selectionStart(), s.cursor.selectionEnd(), s.format.foreground().color(),
                        s.format.background().color()});
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].from, 0);  // "Hello": the active word
    EXPECT_EQ(seen[0].background, Layout::activeWordBackground());
    EXPECT_EQ(seen[0].foreground, Layout::activeWordText());
    EXPECT_EQ(seen[1].from, 5);  // " big": a match, on the cue
    EXPECT_EQ(seen[1].background, Layout::matchBackground());
    EXPECT_EQ(seen[1].foreground, Layout::matchText());
    EXPECT_EQ(seen[2].background, Layout::cueTint());  // " world " keeps the cue's tint
    EXPECT_EQ(seen[3].from, 19);  // " indeed": the active match
    EXPECT_EQ(seen[3].background, Layout::activeMatchBackground());

    // Clearing everything leaves no overlay.
    view.setContent(sample(), Layout::Inputs{9, {}, {}, std::nullopt, true, std::nullopt});
    EXPECT_TRUE(view.extraSelections().isEmpty());
}

// The text is one paragraph, so the overlay holds selections for the lines in view only and follows the scrolling.
TEST(TranscriptTextView, TheOverlayCoversTheShownLinesAndFollowsTheScrolling) {
    std::vector<TranscriptCue> cues;
    for (int c = 0; c < 300; ++c)
        cues.push_back(timed("c" + std::to_string(c), {word("fog", c * 2.0, c * 2.0 + 0.5), word("lifts", c * 2.0 + 0.6, c * 2.0 + 1.0)}));
    const Transcript long_ = transcript(std::move(cues));
    TranscriptTextView view({}, nullptr);
    view.resize(400, 200);
    view.show();
    Layout::Inputs inputs;
    inputs.activeTimeSeconds = -1;  // before the first word: nothing playing
    inputs.searchMatches = transcript_search::findMatches(long_, QStringLiteral("fog"));
    ASSERT_EQ(inputs.searchMatches.size(), 300u);
    view.setContent(long_, inputs);
    ASSERT_EQ(view.backgroundRuns().size(), 300u);  // the overlay as a whole keeps every match

    auto shownStarts = [&] {
        std::vector<int> starts;
        for (const auto& s : view.extraSelections()) {
            QTextCursor at(s.cursor);
            at.setPosition(s.cursor.selectionStart());
            const QRect r = view.cursorRect(at);
            EXPECT_TRUE(r.bottom() >= 0 && r.top() <= view.viewport()->height()) << "selection at " << s.cursor.selectionStart();
            EXPECT_EQ(s.format.background().color(), Layout::matchBackground());
            starts.push_back(s.cursor.selectionStart());
        }
        return starts;
    };
    const std::vector<int> top = shownStarts();
    ASSERT_FALSE(top.empty());
    EXPECT_LT(top.size(), 300u);
    EXPECT_EQ(top.front(), 0);

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const std::vector<int> bottom = shownStarts();
    ASSERT_FALSE(bottom.empty());
    EXPECT_EQ(bottom.back(), 2990);  // the last cue's "fog"

    view.resize(400, 100000);  // everything in view: every match is drawn
    EXPECT_EQ(shownStarts().size(), 300u);
}

// The brightest grey of the text painted between two positions, over the view's own ground.
int brightestText(TranscriptTextView& view, const QImage& shot, int from, int to) {
    QTextCursor first(view.document()), last(view.document());
    first.setPosition(from);
    last.setPosition(to);
    const QRect area = view.cursorRect(first).united(view.cursorRect(last));
    int brightest = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (QRect(QPoint(0, 0), shot.size()).contains(x, y)) brightest = std::max(brightest, qGray(shot.pixel(x, y)));
    return brightest;
}

// "Highlighting Ben — others faded": Anna's words stay readable on the ground, dimmer than Ben's.
TEST(TranscriptTextView, FadedWordsStayReadableAndDimmerThanTheHighlightedOnes) {
    TranscriptTextView view({}, nullptr);
    view.resize(600, 200);
    view.show();
    Layout::Inputs inputs;
    inputs.activeTimeSeconds = 9;  // past the last word: nothing playing
    inputs.dimNonMatchingSpeakerId = "speaker_2";
    view.setContent(sample(), inputs);
    QApplication::processEvents();
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int ground = qGray(shot.pixel(shot.width() - 2, shot.height() - 2));
    const int faded = brightestText(view, shot, 0, 15);          // "Hello big world", Anna's
    const int highlighted = brightestText(view, shot, 16, 26);   // "Yes indeed", Ben's
    EXPECT_GT(faded - ground, 50) << "the faded words can be read";
    EXPECT_LT(faded, highlighted - 50) << "they are dimmer than the highlighted ones";
}

// What the document draws at `position` when no pass covers it.
QColor documentColor(TranscriptTextView& view, int position) {
    QTextCursor cursor(view.document());
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

// Words given another speaker, a speaker recoloured: the text shows it at once, where it stands, and the dimming
// follows the new speakers. Each row is what the sidecar holds after one edit.
TEST(TranscriptTextView, WordsTakeTheirNewSpeakersColourAtOnce) {
    TranscriptTextView view({}, nullptr);
    view.resize(300, 60);
    view.show();
    Layout::Inputs inputs;
    inputs.activeTimeSeconds = 9;
    view.setContent(sample(), inputs);
    QApplication::processEvents();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    const int scrolled = view.verticalScrollBar()->value();

    const Transcript original = sample();
    Transcript moved = sample();
    moved.cues[1].speakerId = "speaker_1";  // "Yes indeed" to Anna
    Transcript recoloured = moved;
    (*recoloured.speakers)[0].colorName = "speaker.green";
    const QColor cyan = style::speakerTextColor(std::string("speaker.cyan"));
    const struct {
        const char* edit;
        const Transcript* transcript;
        QColor hello, indeed;
    } rows[] = {
        {"Ben's words given to Anna", &moved, cyan, cyan},
        {"Anna recoloured", &recoloured, style::speakerTextColor(std::string("speaker.green")),
         style::speakerTextColor(std::string("speaker.green"))},
        {"given back to Ben", &original, cyan, style::speakerTextColor(std::string("speaker.rose"))},
    };
    for (const auto& row : rows) {
        view.setContent(*row.transcript, inputs);
        EXPECT_EQ(documentColor(view, 0), row.hello) << row.edit;
        EXPECT_EQ(documentColor(view, 20), row.indeed) << row.edit;
        EXPECT_EQ(view.verticalScrollBar()->value(), scrolled) << row.edit << ": the text stays where it was";
    }

    // Dimming all but Anna, then Ben's words given to her: they are no longer faded.
    inputs.dimNonMatchingSpeakerId = "speaker_1";
    view.setContent(sample(), inputs);
    const auto fadedFrom = [&view] {
        for (const auto& s : view.extraSelections())
            if (s.format.foreground().color() == Layout::dimmedText()) return s.cursor.selectionStart();
        return -1;
    };
    EXPECT_EQ(fadedFrom(), 16);  // "Yes indeed"
    view.setContent(moved, inputs);
    EXPECT_EQ(fadedFrom(), -1);
}

// Another text size lays the same text out again: the subclip's underline, the active word and cue and the search
// stay on it, and so does a selection.
TEST(TranscriptTextView, ATextSizeChangeKeepsWhatTheTextShows) {
    TextScaler scaler;
    TranscriptTextView view({}, &scaler);
    view.resize(600, 400);
    view.show();
    Layout::Inputs inputs;
    inputs.activeTimeSeconds = 0.2;
    inputs.subclipRanges = {{"s1", 0.6, 1.5, true}};
    inputs.searchMatches = {{"w-c-1", 4.1, 4.6, false}};
    inputs.activeSearchMatchIndex = 0;
    view.setContent(sample(), inputs);
    QTextCursor selection(view.document());
    selection.setPosition(6);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    const auto shown = [&view] {
        std::vector<std::tuple<int, int, QColor, QColor>> out;
        for (const auto& s : view.extraSelections())
            out.emplace_back(s.cursor.selectionStart(), s.cursor.selectionEnd(), s.format.foreground().color(),
                             s.format.background().color());
        return out;
    };
    const auto underlines = [&view] {
        std::vector<std::pair<int, int>> out;
        for (const auto& [from, run] : view.underlineRuns()) out.emplace_back(from, run.end);
        return out;
    };
    const auto before = shown();
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(underlines().empty());
    const auto underlinedBefore = underlines();

    scaler.setScale(1.28);
    QApplication::processEvents();
    EXPECT_EQ(view.font().pointSizeF(), scaler.font(17).pointSizeF());
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(underlines(), underlinedBefore);
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("big"));
}


// Far down a long transcript with a search on: each size change keeps the line read at the top of the view, going
// back and forth neither creeps nor piles up the overlay, and the kept selection reaches no callback.
TEST(TranscriptTextView, ATextSizeChangeKeepsTheLineReadAtTheTop) {
    std::vector<TranscriptCue> cues;
    for (int c = 0; c < 300; ++c)
        cues.push_back(timed("c" + std::to_string(c), {word("fog", c * 2.0, c * 2.0 + 0.5), word("lifts", c * 2.0 + 0.6, c * 2.0 + 1.0)}));
    const Transcript long_ = transcript(std::move(cues));
    TextScaler scaler;
    int reports = 0;
    TranscriptTextView::Callbacks callbacks;
    callbacks.onSelectionTimeRange = [&reports](auto, auto) { ++reports; };
    TranscriptTextView view(callbacks, &scaler);
    view.resize(400, 200);
    view.show();
    Layout::Inputs inputs;
    inputs.activeTimeSeconds = -1;
    inputs.searchMatches = transcript_search::findMatches(long_, QStringLiteral("fog"));
    inputs.activeSearchMatchIndex = 150;
    view.setContent(long_, inputs);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    const auto firstShown = [&view] { return view.cursorForPosition(QPoint(1, 1)).position(); };
    const int read = firstShown();
    const auto topOf = [&view](int position) {
        QTextCursor at(view.document());
        at.setPosition(position);
        return view.cursorRect(at).top();
    };
    const int readTop = topOf(read);
    QTextCursor selection(view.document());
    selection.setPosition(read + 10);
    selection.setPosition(read + 19, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    reports = 0;
    const std::size_t matches = view.backgroundRuns().size();

    for (const double scale : {1.28, 1.0, 1.12, 1.28, 1.0}) {
        SCOPED_TRACE(scale);
        scaler.setScale(scale);
        QApplication::processEvents();
        EXPECT_EQ(topOf(read), readTop);
        EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("fog lifts"));
        EXPECT_EQ(view.backgroundRuns().size(), matches);
    }
    EXPECT_EQ(firstShown(), read);
    EXPECT_EQ(reports, 0);
}

// Adds up what the viewport paints.
class PaintSpy : public QObject {
public:
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

// A playback tick repaints the words and cues whose highlight changed, not the view: 30 ticks a second share the
// GUI thread with the player's pictures.
TEST(TranscriptTextView, ATickRepaintsOnlyTheOldAndNewActiveWordAndCue) {
    std::vector<TranscriptCue> cues;
    for (int c = 0; c < 200; ++c) {
        std::vector<WordTiming> words;
        for (int k = 0; k < 12; ++k) words.push_back(word("fog", c * 12.0 + k, c * 12.0 + k + 0.9));
        cues.push_back(timed("c" + std::to_string(c), std::move(words)));
    }
    const Transcript t = transcript(std::move(cues));
    TranscriptTextView view({}, nullptr);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    Layout::Inputs inputs;
    inputs.activeTimeSeconds = 600.2;  // cue 50, its first word
    view.setContent(t, inputs);
    QApplication::processEvents();
    PaintSpy spy;
    view.viewport()->installEventFilter(&spy);

    // The lines a range of text covers, in viewport coordinates (a pixel of rounding either way).
    const auto linesOf = [&](TextRange range) {
        const QTextBlock block = view.document()->findBlock(range.location);
        const QTextLayout* lines = block.layout();
        const QTextLine first = lines->lineForTextPosition(range.location - block.position());
        const QTextLine last = lines->lineForTextPosition(range.end() - block.position());
        const QPointF origin = view.document()->documentLayout()->blockBoundingRect(block).topLeft() -
                               QPointF(0, view.verticalScrollBar()->value());
        return QRectF(0, origin.y() + first.y(), view.viewport()->width(), last.y() + last.height() - first.y())
            .toAlignedRect()
            .adjusted(0, -1, 0, 1);
    };
    const auto cueRange = [&](int index) { return view.layout().cues()[std::size_t(index)].range; };
    struct Step {
        double from, to;
        int fromCue, toCue;
    };
    for (const Step step : {Step{600.2, 601.2, 50, 50}, Step{611.2, 612.2, 50, 51}}) {
        inputs.activeTimeSeconds = step.from;
        view.setContent(t, inputs);
        QApplication::processEvents();
        const TextRange oldWord = *view.layout().activeWordRange();
        spy.region = {};
        inputs.activeTimeSeconds = step.to;
        view.setContent(t, inputs);
        QApplication::processEvents();
        const TextRange newWord = *view.layout().activeWordRange();
        const QRegion allowed = QRegion(linesOf(cueRange(step.fromCue))) + linesOf(cueRange(step.toCue));
        SCOPED_TRACE(step.to);
        EXPECT_FALSE(spy.region.isEmpty());
        EXPECT_TRUE(spy.region.subtracted(allowed).isEmpty()) << "painted outside the old and new cue";
        for (const TextRange w : {oldWord, newWord}) {
            QTextCursor cursor(view.document());
            cursor.setPosition(w.location + 1);
            EXPECT_TRUE(spy.region.contains(view.cursorRect(cursor).center())) << "word at " << w.location;
        }
    }
}

TEST(TranscriptTextView, ReturnAndEscReachTheCallbacks) {
    int commits = 0, returns = 0, escapes = 0;
    std::optional<TimeRange> selected;
    TranscriptTextView::Callbacks callbacks;
    callbacks.onCommitMakeSubclip = [&] { ++commits; };
    callbacks.onReturnEmpty = [&] { ++returns; };
    callbacks.onEscapeEmpty = [&] { ++escapes; };
    callbacks.onSelectionTimeRange = [&](std::optional<TimeRange> r, std::vector<std::string>) { selected = r; };
    TranscriptTextView view(std::move(callbacks), nullptr);
    view.show();
    view.setContent(sample(), {});
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(escapes, 1);
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(6);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
    EXPECT_EQ(selected, (TimeRange{0.6, 1.0}));
    QTest::keyClick(&view, Qt::Key_Return);
    QTest::keyClick(&view, Qt::Key_Escape);  // with a selection: the view's own handling
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(escapes, 1);
}

}  // namespace
}  // namespace dorvik
