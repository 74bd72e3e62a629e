/*
 * Turns a string either into styled runs or into escaped rich text that honours code spans alone.
 * The run parser scans left to right, gathers plain characters and flushes them before each styled
 * span, which keeps the runs in text order. For emphasis and links it calls itself on the span's
 * content with the style extended, so nested styles add up.
 */
#include "app/InlineMarkdown.h"

namespace dorvik {
namespace {

struct Style {
    bool strong = false;
    bool emphasis = false;
    QString link;
};

bool isAsciiPunct(QChar c) { return c.unicode() < 128 && c.isPunct(); }
bool isWordChar(QChar c) { return c.isLetterOrNumber(); }

// Joins the text to the last run when style, code flag and link all match, so literal text that
// the parser flushes in pieces still comes out as one run. Empty text adds no run.
void append(std::vector<InlineRun>& runs, const QString& text, const Style& s, bool code = false) {
    if (text.isEmpty()) return;
    if (!runs.empty()) {
        InlineRun& last = runs.back();
        if (last.strong == s.strong && last.emphasis == s.emphasis && last.code == code && last.link == s.link) {
            last.text += text;
            return;
        }
    }
    runs.push_back({text, s.strong, s.emphasis, code, s.link});
}

void parse(const QString& text, const Style& style, std::vector<InlineRun>& runs);

// Closing delimiter of an emphasis span opened at `open` (length `len`), or -1.
qsizetype findClosing(const QString& text, qsizetype open, const QString& delim) {
    // The content must start and end with a non-space and hold at least one character, so "2 * 3 *
    // 4" has no emphasis.
    const qsizetype contentStart = open + delim.size();
    if (contentStart >= text.size() || text[contentStart].isSpace()) return -1;
    for (qsizetype j = contentStart + 1; j + delim.size() <= text.size(); ++j) {
        if (text[j - 1] == u'\\') continue;
        if (text.mid(j, delim.size()) != delim || text[j - 1].isSpace()) continue;
        // A single "*" must not be one half of a "**".
        if (delim.size() == 1 && j + 1 < text.size() && text[j + 1] == delim[0]) {
            // Steps over both stars, or the next pass would take the second for a single closer:
            // "*a**b*" closes at index 5, not 3.
            ++j;
            continue;
        }
        // An underscore with a letter or digit after it does not close, so "_a_b_" is one span
        // over "a_b".
        if (delim[0] == u'_' && j + delim.size() < text.size() && isWordChar(text[j + delim.size()])) continue;
        return j;
    }
    return -1;
}

void parse(const QString& text, const Style& style, std::vector<InlineRun>& runs) {
    QString plain;
    auto flush = [&] {
        append(runs, plain, style);
        plain.clear();
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // Tested first, so an escaped star never reaches the emphasis branch: "2 \* 3" reads "2 *
        // 3". A backslash before a letter stays as text.
        if (c == u'\\' && i + 1 < text.size() && isAsciiPunct(text[i + 1])) {
            plain += text[i + 1];
            i += 2;
            continue;
        }
        if (c == u'`') {
            const qsizetype close = text.indexOf(u'`', i + 1);
            // No partner gives -1 and an empty pair gives i + 1; both fail here and the backtick
            // becomes plain text. A span's content is copied verbatim, without looking for markers
            // in it.
            if (close > i + 1) {
                flush();
                append(runs, text.mid(i + 1, close - i - 1), style, true);
                i = close + 1;
                continue;
            }
        }
        if (c == u'[' && style.link.isEmpty()) {
            const qsizetype closeLabel = text.indexOf(u']', i + 1);
            if (closeLabel > i && closeLabel + 1 < text.size() && text[closeLabel + 1] == u'(') {
                const qsizetype closeTarget = text.indexOf(u')', closeLabel + 2);
                if (closeTarget > closeLabel + 1) {
                    flush();
                    Style inner = style;
                    inner.link = text.mid(closeLabel + 2, closeTarget - closeLabel - 2).trimmed();
                    // The label is parsed too, so "[**a**](b)" gives one strong run "a" with link
                    // "b".
                    parse(text.mid(i + 1, closeLabel - i - 1), inner, runs);
                    i = closeTarget + 1;
                    continue;
                }
            }
        }
        if (c == u'*' || c == u'_') {
            // An underscore inside a word cannot open a span, which keeps names such as
            // "snake_case_name" whole; a star can.
            const bool canOpen = c == u'*' || i == 0 || !isWordChar(text[i - 1]);
            const bool doubled = i + 1 < text.size() && text[i + 1] == c;
            const QString delim = doubled ? QString(2, c) : QString(1, c);
            const qsizetype close = canOpen ? findClosing(text, i, delim) : -1;
            if (close > 0) {
                flush();
                Style inner = style;
                (doubled ? inner.strong : inner.emphasis) = true;
                parse(text.mid(i + delim.size(), close - i - delim.size()), inner, runs);
                i = close + delim.size();
                continue;
            }
            // An unpaired double marker is kept whole, not retried as two single ones, so "**a*"
            // stays as written.
            plain += delim;
            i += delim.size();
            continue;
        }
        plain += c;
        ++i;
    }
    flush();
}

}  // namespace

std::vector<InlineRun> parseInlineMarkdown(const QString& text) {
    std::vector<InlineRun> runs;
    parse(text, Style{}, runs);
    return runs;
}

QString codeSpansAsRichText(const QString& text) {
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'`', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'`', open + 1);
        // The same spans parseInlineMarkdown reads: a backtick, some text, the next backtick.
        if (close < 0) {
            html += text.mid(at).toHtmlEscaped();
            break;
        }
        if (close == open + 1) {  // "``" opens nothing: the first stays as written
            html += text.mid(at, open + 1 - at).toHtmlEscaped();
            // Only the first backtick is passed, as the second may open a span: "``a`" gives a
            // literal backtick, then "a" as code.
            at = open + 1;
            continue;
        }
        html += text.mid(at, open - at).toHtmlEscaped();
        html += QStringLiteral("<code>") + text.mid(open + 1, close - open - 1).toHtmlEscaped() +
                QStringLiteral("</code>");
        at = close + 1;
    }
    // Runs after the escaping, which would otherwise turn the break tags into visible text.
    html.replace(u'\n', QStringLiteral("<br>"));
    return html + QStringLiteral("</span>");
}

QString inlineDisplayText(const std::vector<InlineRun>& runs) {
    QString out;
    for (const auto& run : runs) out += run.text;
    return out;
}

}  // namespace dorvik
