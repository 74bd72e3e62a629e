/*
 * Gives the column what the player's minimum leaves, between 160 and 220: a 900 split with a 5
 * handle leaves 175.
 */
#include "workspace/ListColumn.h"

#include <algorithm>

namespace dorvik::list_column {

int widthInSplit(int splitWidth, int handleWidth) {
    return std::clamp(splitWidth - handleWidth - kPlayerMinimumWidth, kMinimumWidth, kIdealWidth);
}

}  // namespace dorvik::list_column
