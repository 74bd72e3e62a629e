// The transcript workspace's text on a 2-hour transcript (about 20,000 timed words, two speakers): opening
// it (the text built and laid out in the view), one styling update per playback tick at 30 ticks a second
// with a search active (the layout's passes and the view's overlay, then the repaint of what it marked dirty), and a
// search (the matches found, then highlighted). Targets: a tick's p95 within 4 ms with its repaint, a search within
// 20 ms, opening within 300 ms.
// Usage: bench_transcript_text [words, default 20000].
#include "BenchTiming.h"
#include "transcript_ui/TranscriptSearch.h"
#include "transcript_ui/TranscriptTextLayout.h"
#include "transcript_ui/views/TranscriptTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPaintEvent>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace dorvik;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Cues of 10 to 14 words over two hours, with short pauses between cues.
Transcript twoHours(int wordCount) {
    const std::vector<std::string> vocabulary = {"the", "boat", "leaves", "at", "dawn", "and", "crew", "waits",
                                                 "on", "quay", "until", "fog", "lifts", "again", "then", "we"};
    Transcript t;
    t.videoId = "bench";
    t.modelVersion = "fast";
    t.speakers = std::vector<TranscriptSpeaker>{{"speaker_1", "Anna", std::string("speaker.cyan")},
                                                {"speaker_2", "Ben", std::string("speaker.rose")}};
    const double total = 7200;
    const double step = total / double(wordCount);
    int w = 0;
    for (int c = 0; w < wordCount; ++c) {
        TranscriptCue cue;
        cue.id = "cue" + std::to_string(c);
        cue.speakerId = c % 3 == 2 ? "speaker_2" : "speaker_1";
        const int n = 10 + c % 5;
        for (int k = 0; k < n && w < wordCount; ++k, ++w) {
            const std::string word = vocabulary[std::size_t((w * 7) % int(vocabulary.size()))];
            cue.wordTimings.push_back({word, w * step, w * step + step * 0.9, std::nullopt});
            cue.text += (cue.text.empty() ? "" : " ") + word;
        }
        cue.startSeconds = cue.wordTimings.front().startSeconds;
        cue.endSeconds = cue.wordTimings.back().endSeconds;
        t.cues.push_back(std::move(cue));
    }
    return t;
}

// Adds up the area of the viewport's paints.
class PaintWatch : public QObject {
public:
    double area = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) area += double(r.width()) * r.height();
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int words = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20'000;
    const Transcript transcript = twoHours(words);

    // Opening: the layout built, the document filled and laid out.
    std::vector<double> opens;
    for (int run = 0; run < 3; ++run) {
        TranscriptTextView view({}, nullptr);
        view.resize(900, 700);
        view.show();
        const auto start = Clock::now();
        view.setContent(transcript, {});
        (void)view.document()->documentLayout()->documentSize();
        app.processEvents();
        opens.push_back(ms(Clock::now() - start));
    }

    TranscriptTextView view({}, nullptr);
    view.resize(900, 700);
    view.show();
    view.setContent(transcript, {});
    app.processEvents();

    // Search: the matches found, then highlighted.
    TranscriptTextLayout::Inputs inputs;
    std::vector<double> searches;
    TranscriptTextLayout searchLayout;
    (void)searchLayout.update(transcript, inputs);
    for (const char* query : {"the", "fog", "a", "zzz"}) {
        const auto start = Clock::now();
        inputs.searchMatches = transcript_search::findMatches(transcript, QString::fromUtf8(query));
        inputs.activeSearchMatchIndex = inputs.searchMatches.empty() ? std::nullopt : std::optional<int>(0);
        const auto found = Clock::now();
        view.setContent(transcript, inputs);
        searches.push_back(ms(Clock::now() - start));
        // The same passes on a layout alone, to tell the layout's share from the view's.
        const auto layoutStart = Clock::now();
        (void)searchLayout.update(transcript, inputs);
        const double layoutMs = ms(Clock::now() - layoutStart);
        std::printf("search \"%s\": %zu matches, %.2f ms (find %.2f ms, layout alone %.2f ms)\n", query,
                    inputs.searchMatches.size(), searches.back(), ms(found - start), layoutMs);
    }
    inputs.searchMatches = transcript_search::findMatches(transcript, QStringLiteral("fog"));
    inputs.activeSearchMatchIndex = 0;
    view.setContent(transcript, inputs);

    // Playback: 30 updates a second through twenty seconds in the middle of the transcript.
    std::vector<double> ticks, painted, layoutOnly, fullRepaints;
    std::vector<double> paintedShare;  // of the viewport's area, per tick that painted
    PaintWatch watch;
    view.viewport()->installEventFilter(&watch);
    app.processEvents();
    TranscriptTextLayout pure;
    pure.update(transcript, inputs);
    const double viewArea = double(view.viewport()->width()) * view.viewport()->height();
    for (int i = 0; i < 30 * 20; ++i) {
        inputs.activeTimeSeconds = 3000 + i / 30.0;
        watch.area = 0;
        auto start = Clock::now();
        view.setContent(transcript, inputs);
        ticks.push_back(ms(Clock::now() - start));
        // The frame the update asks for, painted now: the region the tick marked dirty, as the window's next
        // update would paint it.
        QCoreApplication::sendPostedEvents(&view, QEvent::UpdateRequest);
        painted.push_back(ms(Clock::now() - start));
        if (watch.area > 0) paintedShare.push_back(watch.area / viewArea);
        if (i % 30 == 15) {
            // For comparison: the whole view painted, as a tick cost when it asked for everything.
            start = Clock::now();
            view.viewport()->repaint();
            fullRepaints.push_back(ms(Clock::now() - start));
        }
        start = Clock::now();
        pure.update(transcript, inputs);
        layoutOnly.push_back(ms(Clock::now() - start));
        if (i % 30 == 0) app.processEvents();
    }

    std::printf("words %d, cues %zu, text %d characters\n", words, transcript.cues.size(), view.layout().length());
    std::printf("open: best %.1f ms, median %.1f ms\n", *std::min_element(opens.begin(), opens.end()),
                bench::median(opens));
    std::printf("search: worst %.2f ms\n", *std::max_element(searches.begin(), searches.end()));
    std::printf("tick (view): p50 %.3f ms, p95 %.3f ms, p99 %.3f ms, max %.3f ms\n", percentile(ticks, 0.5),
                percentile(ticks, 0.95), percentile(ticks, 0.99), percentile(ticks, 1.0));
    std::printf("tick with its repaint: p50 %.3f ms, p95 %.3f ms, max %.3f ms\n", percentile(painted, 0.5),
                percentile(painted, 0.95), percentile(painted, 1.0));
    std::printf("repaints: %zu of %zu ticks painted, mean %.1f%% of the view each; the whole view: p50 %.3f ms\n",
                paintedShare.size(), painted.size(),
                paintedShare.empty() ? 0.0
                                     : 100 * std::accumulate(paintedShare.begin(), paintedShare.end(), 0.0) /
                                           double(paintedShare.size()),
                bench::median(fullRepaints));
    std::printf("tick (layout only): p50 %.4f ms, p95 %.4f ms\n", percentile(layoutOnly, 0.5), percentile(layoutOnly, 0.95));
    bench::Targets targets;
    targets.atMost("open, median", bench::median(opens), 300, " ms");
    targets.atMost("search, worst", *std::max_element(searches.begin(), searches.end()), 20, " ms");
    targets.atMost("tick (view), p95", percentile(ticks, 0.95), 4, " ms");
    targets.atMost("tick with its repaint, p95", percentile(painted, 0.95), 4, " ms");
    return targets.status();
}
