#pragma once
// The checkbox's box as QuivaneCheckbox paints it (kit/views/Style.cpp), for rows that item delegates paint,
// so their boxes read as the widget.
class QFont;
class QPainter;
class QRectF;

namespace dorvik::view_style {

// The accent outline in `box`, filled with a black check mark (in `markFont`) when `checked`.
void paintCheckBox(QPainter& painter, const QRectF& box, double cornerRadius, bool checked, const QFont& markFont);

}  // namespace dorvik::view_style
