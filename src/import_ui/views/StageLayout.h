#pragma once
// Layout helpers the import stages share.
class QLayout;

namespace dorvik {

// Takes every widget out of `layout` and deletes it once control is back in the event loop: a row may be
// rebuilt from inside the click of one of its own buttons.
void clearLayout(QLayout& layout);

}  // namespace dorvik
