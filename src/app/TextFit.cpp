#include "app/TextFit.h"

#include <algorithm>
#include <cmath>

namespace dorvik::text_fit {
namespace {

const QString kEllipsis = QStringLiteral("…");

bool isSpace(QChar c) { return c.isSpace(); }
bool isPrimaryBreak(QChar c) { return isSpace(c) || c == u'/' || c == u'\\'; }
// Not ".": a break there would part a name from its extension.
bool isSecondaryBreak(QChar c) { return c == u'-' || c == u'_' || c == u','; }

QString withoutTrailingSpaces(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isSpace(text[end - 1])) --end;
    return text.left(end);
}

QString withoutLeadingSpaces(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    return text.mid(start);
}

// A cut never falls between the two halves of a surrogate pair.
qsizetype cutBefore(const QString& text, qsizetype n) {
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate() && text[n].isLowSurrogate()) --n;
    return n;
}

bool fitsLine(const QString& line, double width, const Measure& measure) {
    return measure(withoutTrailingSpaces(line)) <= width;
}

// The largest n in [0, size] for which `fits(n)` holds, for a `fits` that holds up to some n and not after.
template <typename Fits>
qsizetype largestFitting(qsizetype size, Fits fits) {
    qsizetype lo = 0, hi = size;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (fits(mid)) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

// How many leading characters of `rest` make its next line: at least one, ending after the last space or
// separator that fits, else after the last weaker break, else where the line is full.
qsizetype nextLineLength(const QString& rest, double width, const Measure& measure) {
    const qsizetype full =
        largestFitting(rest.size(), [&](qsizetype n) { return fitsLine(rest.left(n), width, measure); });
    if (full >= rest.size()) return rest.size();
    // A space right after the full part also ends the line: the word before it fits whole.
    if (full > 0 && isSpace(rest[full])) {
        qsizetype end = full;
        while (end < rest.size() && isSpace(rest[end])) ++end;
        return end;
    }
    for (const auto isBreak : {isPrimaryBreak, isSecondaryBreak})
        for (qsizetype i = full; i > 0; --i)
            if (isBreak(rest[i - 1])) {
                qsizetype end = i;
                while (end < rest.size() && isSpace(rest[end])) ++end;  // the spaces stay on this line
                return end;
            }
    return std::max<qsizetype>(cutBefore(rest, full), std::min<qsizetype>(rest.size(), rest[0].isHighSurrogate() ? 2 : 1));
}

}  // namespace

int naturalWidth(const QString& text, const Measure& measure) {
    return static_cast<int>(std::ceil(measure(text) - 1e-9));
}

int columnWidth(const QStringList& texts, int minimum, const Measure& measure) {
    int width = minimum;
    for (const QString& text : texts) width = std::max(width, naturalWidth(text, measure));
    return width;
}

QString elide(const QString& text, double width, Qt::TextElideMode mode, const Measure& measure) {
    if (mode == Qt::ElideNone || measure(text) <= width) return text;
    if (measure(kEllipsis) > width) return {};
    const qsizetype size = text.size();
    switch (mode) {
        case Qt::ElideRight: {
            const auto keep = [&](qsizetype n) { return withoutTrailingSpaces(text.left(cutBefore(text, n))); };
            const qsizetype n = largestFitting(size, [&](qsizetype k) { return measure(keep(k) + kEllipsis) <= width; });
            return keep(n) + kEllipsis;
        }
        case Qt::ElideLeft: {
            const auto keep = [&](qsizetype n) {
                return withoutLeadingSpaces(text.right(size - cutBefore(text, size - n)));
            };
            const qsizetype n = largestFitting(size, [&](qsizetype k) { return measure(kEllipsis + keep(k)) <= width; });
            return kEllipsis + keep(n);
        }
        case Qt::ElideMiddle:
        default: {
            // The start keeps the odd character: "abc…yz".
            const auto keep = [&](qsizetype n) {
                const qsizetype head = cutBefore(text, (n + 1) / 2);
                const qsizetype tail = size - cutBefore(text, size - n / 2);
                return withoutTrailingSpaces(text.left(head)) + kEllipsis + withoutLeadingSpaces(text.right(tail));
            };
            const qsizetype n = largestFitting(size, [&](qsizetype k) { return measure(keep(k)) <= width; });
            return keep(n);
        }
    }
}

QStringList lines(const QString& text, double width, int maxLines, Qt::TextElideMode mode, const Measure& measure) {
    if (width <= 0 || text.isEmpty() || fitsLine(text, width, measure)) return {text};
    if (maxLines <= 1) return {elide(text, width, mode, measure)};
    QStringList out;
    QString rest = text;
    while (int(out.size()) < maxLines - 1 && !fitsLine(rest, width, measure)) {
        const qsizetype n = nextLineLength(rest, width, measure);
        out << rest.left(n);
        rest = rest.mid(n);
    }
    if (rest.isEmpty()) return out;
    // Shortened in the middle, the whole text keeps its start in the lines above and its end here.
    const Qt::TextElideMode last = mode == Qt::ElideMiddle ? Qt::ElideLeft : mode == Qt::ElideNone ? Qt::ElideRight : mode;
    out << (fitsLine(rest, width, measure) ? rest : elide(rest, width, last, measure));
    return out;
}

bool isShortened(const QString& text, const QStringList& shown) { return shown.join(QString()) != text; }

}  // namespace dorvik::text_fit
