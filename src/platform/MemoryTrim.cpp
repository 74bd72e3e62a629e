#include "platform/MemoryTrim.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace dorvik::memory {

void useOneHeap() {
#if defined(__GLIBC__)
    ::mallopt(M_ARENA_MAX, 1);
#endif
}

void giveBackFreed() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void giveBackFreedSoon() {
    if (QCoreApplication* app = QCoreApplication::instance()) QTimer::singleShot(0, app, &giveBackFreed);
}

}  // namespace dorvik::memory
