#pragma once
// How subclips read on screen, wherever they are listed: their times and their titles.
#include "model/Subclip.h"

#include <string>

namespace dorvik::subclip_text {

// Minutes, seconds and hundredths, "%02d:%02d.%02d", cut toward zero to whole hundredths; minutes are not
// wrapped into hours. A negative, infinite or not-a-number time reads "00:00".
std::string time(double seconds);
// "in → out".
std::string range(double inSeconds, double outSeconds);

// The label, or "Subclip " and the creation index for a subclip without one (shown in the secondary colour).
std::string title(const Subclip& subclip);
inline bool hasLabel(const Subclip& subclip) { return subclip.label.has_value(); }

}  // namespace dorvik::subclip_text
