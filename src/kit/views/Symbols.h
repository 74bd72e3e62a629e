#pragma once
// The one table from the symbol names the screens use to icons of the installed icon theme.
#include <QColor>
#include <QIcon>
#include <QString>

namespace dorvik::symbols {

// The theme icon for a symbol name in `tint`, with a drawn glyph when the theme has none.
QIcon icon(const QString& symbolName, const QColor& tint = QColor(255, 255, 255, 230));

}  // namespace dorvik::symbols
