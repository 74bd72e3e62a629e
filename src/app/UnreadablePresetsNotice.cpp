#include "app/UnreadablePresetsNotice.h"

namespace dorvik {

std::string unreadablePresetsNotice(std::string_view what, const PresetListSetting::Unreadable& unreadable) {
    const std::string lead = "The saved " + std::string(what) + " presets could not be read. ";
    if (unreadable.keptAs) return lead + "They were kept in " + unreadable.keptAs->string() + ".";
    return lead + "They could not be kept aside either, so they stay as they are and new presets are not saved.";
}

}  // namespace dorvik
