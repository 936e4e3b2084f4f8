// The replaced global allocation functions of the test program (see FailingAllocator.h). The
// aligned forms are left to the runtime: the library does not use them.

#include "kernel/geoaccess/tests/FailingAllocator.h"

#include <cstdlib>
#include <new>

namespace {

thread_local uint64_t t_countdown = 0; // 0: nothing armed
thread_local bool t_fired = false;

// Where a debugger stops to see which allocation fails ("break FailedAllocation").
[[gnu::noinline]] void FailedAllocation() noexcept {
    t_fired = true;
    asm volatile("");
}

void* Allocate(std::size_t size) noexcept {
    if (t_countdown != 0 && --t_countdown == 0) {
        FailedAllocation();
        return nullptr;
    }
    return std::malloc(size == 0 ? 1 : size); // NOLINT(*-no-malloc): this is the allocator
}

void* AllocateOrThrow(std::size_t size) {
    void* memory = Allocate(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

namespace failalloc {

FailingAllocation::FailingAllocation(uint64_t n) {
    t_fired = false;
    t_countdown = n;
}

FailingAllocation::~FailingAllocation() {
    t_countdown = 0;
}

bool FailingAllocation::Fired() const {
    return t_fired;
}

} // namespace failalloc

// NOLINTBEGIN(*-no-malloc, misc-new-delete-overloads)
void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return Allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept {
    std::free(memory);
}
// NOLINTEND(*-no-malloc, misc-new-delete-overloads)
