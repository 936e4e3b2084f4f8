#pragma once
// The test program's allocator, which lets a test make one allocation fail: the global
// operator new and new[] of this program (FailingAllocator.cpp) serve the whole process, the
// map data library included, from malloc; while a FailingAllocation is armed on a thread, the
// n-th allocation that thread makes from then on fails as an exhausted heap does (std::bad_alloc,
// or null from the nothrow forms). Only this test program carries it; the library has no hook.

#include <cstdint>

namespace failalloc {

class FailingAllocation {
public:
    // n counts from 1; the allocations of other threads are never counted.
    explicit FailingAllocation(uint64_t n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // True once the n-th allocation has failed.
    bool Fired() const;
};

} // namespace failalloc
