#include "platform/base/LargeBlockMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace dorvik {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

}  // namespace

void* LargeBlockMemory::allocate(std::size_t bytes) {
    void* block = nullptr;
    if (bytes >= hugePage) {
        const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        block = std::aligned_alloc(hugePage, rounded);
        // Advice only: where huge pages are off or unavailable the block works as plain pages.
        if (block) ::madvise(block, rounded, MADV_HUGEPAGE);
    } else {
        block = std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (!block) throw std::bad_alloc();
    return block;
}

void LargeBlockMemory::release(void* block) noexcept { std::free(block); }

}  // namespace dorvik
