#pragma once
// The allocator for memory that crosses interfaces: whoever receives a block allocated here
// frees it with CoTaskMemFree, whichever module allocated it.

#include <cstddef>

// A block of at least cb bytes (a valid, unique block also for 0), or null when memory is out.
void* CoTaskMemAlloc(size_t cb) noexcept;
// Resizes a block from CoTaskMemAlloc (null: allocates); null when memory is out, the old block
// then stays valid. A size of 0 frees the block and returns null.
void* CoTaskMemRealloc(void* block, size_t cb) noexcept;
// Frees a block from CoTaskMemAlloc; null is ignored.
void CoTaskMemFree(void* block) noexcept;
