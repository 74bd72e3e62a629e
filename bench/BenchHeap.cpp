// Every benchmark runs with the application's allocator setting, made before main() as the application makes
// it first thing in main(): timings and memory figures are then those of the application's heap.
#include "platform/MemoryTrim.h"

namespace {

[[maybe_unused]] const bool oneHeap = (dorvik::memory::useOneHeap(), true);

}  // namespace
