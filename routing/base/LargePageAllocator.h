#pragma once
// LargePageAllocator: a standard allocator for the large arrays a search reads at random. A
// block of 2 MiB or more begins on a 2 MiB boundary, spans whole 2 MiB pages and is offered to
// the kernel for transparent huge pages, so that reading it at random takes few page walks;
// where the kernel keeps small pages the block works as any other. Smaller blocks come from
// operator new. Allocation failures throw std::bad_alloc.

#include <cstddef>
#include <cstdint>
#include <new>

namespace rtg {

// The bytes of a large page; blocks from this size on are laid out for large pages.
inline constexpr size_t kLargePageBytes = size_t{2} << 20;

// A block of bytes as described above; FreeLarge takes the same byte count back.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* block, size_t bytes) noexcept;

template <typename T> struct LargePageAllocator {
    using value_type = T;

    LargePageAllocator() noexcept = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>& /*other*/) noexcept {} // NOLINT

    T* allocate(size_t count) {
        if (count > SIZE_MAX / sizeof(T)) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(AllocateLarge(count * sizeof(T)));
    }
    void deallocate(T* block, size_t count) noexcept { FreeLarge(block, count * sizeof(T)); }

    template <typename U> bool operator==(const LargePageAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

} // namespace rtg
