#pragma once
// The column a sheet (import, export, hand-off) lays its settings, sources, results or report in.
#include <Qt>

class QHBoxLayout;
class QWidget;

namespace dorvik::view_style {

// The widest a sheet's column grows. A wider window centres it, so its lines stay readable and the room
// beside it is shared on both sides instead of left empty on the right.
inline constexpr int kSheetColumnMaxWidth = 1120;

// Puts `column` into `row` centred, as wide as the row allows up to kSheetColumnMaxWidth; names it
// "sheetColumn" unless it has a name.
void centreSheetColumn(QHBoxLayout* row, QWidget* column, Qt::Alignment alignment = {});

}  // namespace dorvik::view_style
