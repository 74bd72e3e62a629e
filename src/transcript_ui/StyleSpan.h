#pragma once
// One attribute the transcript text should carry over a range, as a styling pass wants it. The text widget
// applies a pass's spans in order, so a later span wins where two overlap.
#include "transcript_ui/TextRange.h"

#include <QColor>

#include <optional>

namespace dorvik {

enum class StyleAttribute { foreground, background, underline };
enum class UnderlineStyle { none, thick, thickDouble };

struct StyleSpan {
    TextRange range;
    StyleAttribute attribute = StyleAttribute::foreground;
    // Foreground: none gives the text the colour it was built with. Background and underline: none removes it.
    std::optional<QColor> color;
    UnderlineStyle underline = UnderlineStyle::none;

    friend bool operator==(const StyleSpan&, const StyleSpan&) = default;
};

}  // namespace dorvik
