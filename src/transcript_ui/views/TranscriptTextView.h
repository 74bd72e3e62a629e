#pragma once
// The transcript's reading surface: the built text, selectable and never editable, styled by the layout's
// passes. The text and its built colours go into the document once per content key; everything that moves
// with playback, search and the speaker filter is an overlay drawn over the document (its extra
// selections, for the visible lines only, since the text is one long paragraph), so a tick never lays the
// text out again. Each pass's spans are applied in one batch, the
// underlines are painted by the view, a newly active cue is scrolled into view, and selections, clicks,
// Return and Esc go to the callbacks. It never changes the transcript.
#include "transcript_ui/TranscriptTextLayout.h"

#include <QTextEdit>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace dorvik {

class TextScaler;

class TranscriptTextView : public QTextEdit {
    Q_OBJECT
public:
    struct Callbacks {
        // The selected words' time span and their cues' ids (TranscriptTextLayout).
        std::function<void(std::optional<TimeRange>, std::vector<std::string>)> onSelectionTimeRange;
        std::function<void(double)> onClickAtTime;
        std::function<void()> onCommitMakeSubclip;
        std::function<void()> onReturnEmpty;   // optional
        std::function<void()> onEscapeEmpty;   // optional
        std::function<void(const std::string&)> onClickSubclipMark;  // optional
    };
    // One overlay run: a colour (or underline) from `start` up to `end`.
    struct Run {
        int end = 0;
        QColor color;
        UnderlineStyle underline = UnderlineStyle::none;
    };

    TranscriptTextView(Callbacks callbacks, TextScaler* scaler, QWidget* parent = nullptr);

    // Rebuilds the text when the content key changed, then runs the passes.
    void setContent(const Transcript& transcript, const TranscriptTextLayout::Inputs& inputs);

    const TranscriptTextLayout& layout() const { return layout_; }
    // The overlay as it stands, by start position.
    const std::map<int, Run>& foregroundRuns() const { return foreground_; }
    const std::map<int, Run>& backgroundRuns() const { return background_; }
    const std::map<int, Run>& underlineRuns() const { return underline_; }
    // The character under a point of the viewport, or none.
    std::optional<int> characterAt(const QPoint& viewportPoint) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildDocument();
    // Gives the document's text the built colours that changed, where it stands (no new layout of the text).
    void recolorDocument(const std::vector<StyleSpan>& spans);
    // Returns whether the foreground or background overlay changed.
    bool applyPass(const std::vector<StyleSpan>& spans);
    void refreshOverlay();
    // The characters on the lines the viewport shows, as [first, second).
    std::pair<int, int> visibleCharacters() const;
    int characterTop(int position) const;
    void scrollRangeIntoView(TextRange range);
    void reportSelection();

    Callbacks callbacks_;
    TextScaler* scaler_;
    TranscriptTextLayout layout_;
    std::map<int, Run> foreground_;
    std::map<int, Run> background_;
    std::map<int, Run> underline_;
    // The character whose line a text size change keeps at `top` in the viewport, while the view stays at `scroll`.
    struct Reading {
        int character = 0;
        int top = 0;
        int scroll = -1;
    } reading_;
    QPoint pressPoint_;
    bool pressed_ = false;
};

}  // namespace dorvik
