/*
 * Ties one hold on the shared picture memory to an object's lifetime.
 */
#include "platform/media/PictureMemoryHold.h"

#include "platform/media/PictureMemory.h"

namespace dorvik {

PictureMemoryHold::PictureMemoryHold() { ff::PictureMemory::shared().hold(); }

PictureMemoryHold::~PictureMemoryHold() { ff::PictureMemory::shared().release(); }

}  // namespace dorvik
