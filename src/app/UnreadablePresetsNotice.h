#pragma once
// What a preset menu says once when the stored presets could not be read: that they were kept, and where.
#include "platform/PresetListSetting.h"

#include <string>
#include <string_view>

namespace dorvik {

// "The saved color presets could not be read. They were kept in /…/color-presets.unreadable.json.", `what`
// naming the kind of preset; when they could not be kept, that they stay where they are and are not replaced.
std::string unreadablePresetsNotice(std::string_view what, const PresetListSetting::Unreadable& unreadable);

}  // namespace dorvik
