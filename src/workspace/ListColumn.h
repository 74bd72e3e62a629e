#pragma once
// How wide the review workspace's list column is beside the player side: at least 160, ideally 220, at
// most 380 points; the player side keeps at least 720.
namespace dorvik::list_column {

inline constexpr int kMinimumWidth = 160;
inline constexpr int kIdealWidth = 220;
inline constexpr int kMaximumWidth = 380;
inline constexpr int kPlayerMinimumWidth = 720;

// The column's width in a split `splitWidth` wide with a handle `handleWidth` wide, until the user drags
// the handle: the ideal width where the player side keeps its minimum beside it, else what is left for
// the column, never below the column's minimum.
int widthInSplit(int splitWidth, int handleWidth);

}  // namespace dorvik::list_column
