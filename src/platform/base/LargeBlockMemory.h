#pragma once
// Memory for large blocks that are filled once and dropped soon after: a file's whole text, a parse arena.
// Blocks of 2 MiB and more are aligned to 2 MiB and marked for transparent huge pages, which spares the
// kernel one page fault per 4 KiB while the block is filled; smaller ones come from malloc.
#include <cstddef>
#include <memory>

namespace dorvik {

struct LargeBlockMemory {
    // Throws std::bad_alloc when the memory cannot be had.
    static void* allocate(std::size_t bytes);
    static void release(void* block) noexcept;

    struct Releaser {
        void operator()(void* block) const noexcept { release(block); }
    };
};

// A char buffer in large-block memory.
using LargeCharBuffer = std::unique_ptr<char[], LargeBlockMemory::Releaser>;

}  // namespace dorvik
