#pragma once
// What the clip inspector does with each user action: one store edit for the shown clip's id. The widgets
// apply these through ProjectStore::apply and show the clip the caller passes back afterwards.
#include "model/VideoItem.h"
#include "store/ProjectEdit.h"

#include <QString>

#include <array>
#include <string>

namespace dorvik {

// The inspector's review flags, in the order of the flags row.
struct InspectorFlag {
    enum class Tint { accent, red };
    QString title;
    QString symbol;
    QString shortcut;  // the workspace key that toggles the flag, named in the pill's help text
    Tint tint;
    bool (*isOn)(const VideoItem&);
    ProjectEdit<> (*toggle)(std::string clipId);
};

const std::array<InspectorFlag, 5>& inspectorFlags();

namespace inspector_actions {

ProjectEdit<> rate(const VideoItem& clip, int rating);
// Steps the rotation override one place along its cycle.
ProjectEdit<> cycleRotation(const VideoItem& clip);
ProjectEdit<> resetRotation(const VideoItem& clip);
// Every change of the notes text, whole; the empty text clears the notes.
ProjectEdit<> setNotes(const VideoItem& clip, const QString& text);
ProjectEdit<> addTag(const VideoItem& clip, const QString& tag);
ProjectEdit<> removeTag(const VideoItem& clip, const QString& tag);

}  // namespace inspector_actions
}  // namespace dorvik
