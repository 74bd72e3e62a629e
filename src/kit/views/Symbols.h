#pragma once
// The one table from the symbol names the screens use to icons of the installed icon theme.
#include "app/Styling.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace dorvik::symbols {

// The theme icon for a symbol name in `tint`, with a drawn glyph when the theme has none.
QIcon icon(const QString& symbolName, const QColor& tint = style::veil(230));

}  // namespace dorvik::symbols
