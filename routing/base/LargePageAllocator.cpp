#include "routing/base/LargePageAllocator.h"

#include <sys/mman.h>

namespace rtg {

void* AllocateLarge(size_t bytes) {
    if (bytes < kLargePageBytes) {
        return ::operator new(bytes);
    }
    if (bytes > SIZE_MAX - kLargePageBytes) {
        throw std::bad_alloc();
    }
    const size_t whole = (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    void* block = ::operator new (whole, std::align_val_t{kLargePageBytes});
    // Advice only: a kernel without transparent huge pages, or one that refuses them, keeps
    // the block on small pages.
    (void)madvise(block, whole, MADV_HUGEPAGE);
    return block;
}

void FreeLarge(void* block, size_t bytes) noexcept {
    if (block == nullptr) {
        return;
    }
    if (bytes < kLargePageBytes) {
        ::operator delete(block);
        return;
    }
    ::operator delete (block, std::align_val_t{kLargePageBytes});
}

} // namespace rtg
