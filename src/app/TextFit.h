#pragma once
// How a text is fitted into a width: which lines it takes, where they break and where it is shortened.
// Labels measure with their font; the rules take the measure as a function so they hold for any font.
//
// Lines break after a space or a path separator, so words and folder names stay whole; only a line
// without such a place (a long file name) breaks after "-", "_" or ",", and a line without any of
// those breaks where it is full. What still does not fit in the last line is shortened with "…".
#include <QString>
#include <QStringList>

#include <functional>

namespace dorvik::text_fit {

// The width of a text on one line, in the font's units (fractions included).
using Measure = std::function<double(const QString&)>;

// The width a label needs to show `text` whole on one line: the measure rounded up, so that a label
// given exactly this width never shortens the text.
int naturalWidth(const QString& text, const Measure& measure);

// The width of a column of labels that lines up: `minimum`, or the natural width of its widest text.
int columnWidth(const QStringList& texts, int minimum, const Measure& measure);

// `text` on one line of `width`: whole when it fits, else shortened with "…" at the end, at the start
// or in the middle (start and end stay readable, as for file names and paths). Spaces next to the "…"
// are dropped. Empty when not even the "…" fits; ElideNone returns the text as it is.
QString elide(const QString& text, double width, Qt::TextElideMode mode, const Measure& measure);

// `text` in at most `maxLines` lines of `width` (see the header). A space that ends a line stays on it
// and takes no room, so the lines joined give the text back exactly when nothing was shortened.
QStringList lines(const QString& text, double width, int maxLines, Qt::TextElideMode mode, const Measure& measure);

// True when `shown` (lines from `lines`) leave out part of `text`.
bool isShortened(const QString& text, const QStringList& shown);

}  // namespace dorvik::text_fit
