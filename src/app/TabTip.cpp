#include "app/TabTip.h"

namespace dorvik {

TabTip tabTipFor(DorvikMode mode) {
    struct Entry {
        DorvikMode mode;
        const char16_t* symbol;
        const char16_t* text;
    };
    static const Entry entries[] = {
        {DorvikMode::review, u"checkmark.seal",
         u"Rate and flag your clips. Press 1 to 5 to star, S to keep one for export, X to cut it."},
        {DorvikMode::transcript, u"text.bubble",
         u"Turn talking clips into text, then pull subclips straight from it. Select a line to make a clip from "
         u"those words."},
        {DorvikMode::reframe, u"crop",
         u"Crop to any aspect ratio. Pick a ratio, drag the box, then apply it to all your selects at once."},
        {DorvikMode::color, u"paintpalette",
         u"Grade your footage. Turn on color, pick a transform or LUT, dial it in, then apply to several clips at "
         u"once."},
    };
    for (const Entry& e : entries)
        if (mode == e.mode) return TabTip{QString::fromUtf16(e.symbol), QString::fromUtf16(e.text)};
    return {};
}

}  // namespace dorvik
