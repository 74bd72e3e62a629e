#pragma once
// Gives the allocator's free memory back to the system. The C library keeps what a closed window freed for
// reuse; after a large project's window closes that is hundreds of megabytes that the system would otherwise
// count against us until the next window reuses it.

namespace dorvik::memory {

// Serves every thread from the one heap that giveBackFreed() can empty. By default each thread that
// allocates gets an arena of its own, and an arena keeps the top of what it once held however much of it is
// freed: decoders and readers opened for a window leave a dozen such tops behind, beyond the reach of any
// trim. Small allocations still come from each thread's own cache. Call it first thing in main(), before any
// thread starts; a thread that has allocated already keeps its arena.
void useOneHeap();

// Returns freed heap memory to the system now. Costs a walk over the allocator's free lists: call it after a
// large release, not on a hot path.
void giveBackFreed();

// Calls giveBackFreed() once the event loop has turned, after deferred deletions have run.
void giveBackFreedSoon();

}  // namespace dorvik::memory
