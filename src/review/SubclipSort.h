#pragma once
// The order subclip lists show: by creation, ties kept as stored.
#include "model/Subclip.h"

#include <vector>

namespace dorvik {

// Sorts by ascending creationIndex; stable, so subclips with equal indices keep their stored order.
void sortSubclipsByCreationIndex(std::vector<Subclip>& subclips);
// The same order over pointers into a clip's subclips, for lists that must not copy the records.
void sortSubclipsByCreationIndex(std::vector<const Subclip*>& subclips);

}  // namespace dorvik
