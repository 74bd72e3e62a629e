#pragma once
// Gives the allocator's free memory back to the system. The C library keeps what a closed window freed in its
// arenas for reuse; after a large project's window closes that is hundreds of megabytes that the system would
// otherwise count against us until the next window reuses it.

namespace dorvik::memory {

// Returns freed heap memory to the system now. Costs a walk over the allocator's free lists: call it after a
// large release, not on a hot path.
void giveBackFreed();

// Calls giveBackFreed() once the event loop has turned, after deferred deletions have run.
void giveBackFreedSoon();

}  // namespace dorvik::memory
