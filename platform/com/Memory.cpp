#include "platform/com/Memory.h"

#include <cstdlib>

// The task allocator hands raw blocks across the component interfaces by contract; the
// caller frees them with CoTaskMemFree.
// NOLINTBEGIN(cppcoreguidelines-owning-memory)

void* CoTaskMemAlloc(size_t cb) noexcept {
    return std::malloc(cb == 0 ? 1 : cb);
}

void* CoTaskMemRealloc(void* block, size_t cb) noexcept {
    if (cb == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, cb);
}

void CoTaskMemFree(void* block) noexcept {
    std::free(block);
}
// NOLINTEND(cppcoreguidelines-owning-memory)
