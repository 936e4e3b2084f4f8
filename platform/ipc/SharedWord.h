#pragma once
// A 32-bit word of a shared mapping that two threads or two processes read and write without a
// lock: the status, command, progress and abort words of the routing module's blocks. Each
// access is one atomic operation on the word in place (std::atomic_ref), with acquire loads
// and release stores, so what one side wrote before a store is visible to the side that loads
// the stored value. This works across processes because the operations are lock-free, which
// is checked below for every build.
//
// A SharedWord borrows its word: the mapping it points into must outlive it. It is made only
// through At, which checks that the word lies inside the mapping and is 4-byte aligned. Any
// thread may use a SharedWord.
//
// For a wait on a word that another processor is about to write: SpinPause, the processor's
// hint between two looks at the word, and WaitMaySpin, whether the calling thread can spin at
// all without keeping the writer, another process, from running.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sched.h>
#include <span>
#include <sys/types.h>

namespace platform::ipc {

class SharedWord {
public:
    static_assert(std::atomic_ref<int32_t>::required_alignment == alignof(int32_t) &&
                      alignof(int32_t) == 4,
                  "a shared word is a naturally aligned 32-bit integer");
    static_assert(std::atomic_ref<int32_t>::is_always_lock_free,
                  "words shared between processes need lock-free atomics");

    // The int32 at byte `offset` of `mapping`; empty when the word does not lie wholly inside
    // the mapping or its address is not a multiple of 4. An aligned word is lock-free by the
    // assertion above; asking at run time would need the atomics library under clang.
    static std::optional<SharedWord> At(std::span<std::byte> mapping, size_t offset) noexcept {
        if (offset > mapping.size() || mapping.size() - offset < sizeof(int32_t)) {
            return std::nullopt;
        }
        std::byte* const address = mapping.data() + offset;
        if (reinterpret_cast<uintptr_t>(address) % alignof(int32_t) != 0) {
            return std::nullopt;
        }
        // The mapping holds bytes that a process treats as an int32 object; shared memory has
        // no declared type, so the word is begun as one here.
        auto* const word = reinterpret_cast<int32_t*>(address);
        return SharedWord(word);
    }

    int32_t Load() const noexcept { return Ref().load(std::memory_order_acquire); }
    void Store(int32_t value) const noexcept { Ref().store(value, std::memory_order_release); }
    // Writes `value` and returns the value it replaced, in one step.
    int32_t Exchange(int32_t value) const noexcept {
        return Ref().exchange(value, std::memory_order_acq_rel);
    }
    // Writes `desired` when the word holds `expected` and returns true; otherwise returns
    // false and `expected` gets the value found.
    bool CompareExchange(int32_t& expected, int32_t desired) const noexcept {
        return Ref().compare_exchange_strong(expected, desired, std::memory_order_acq_rel,
                                             std::memory_order_acquire);
    }

private:
    explicit SharedWord(int32_t* word) noexcept : m_word(word) {}
    std::atomic_ref<int32_t> Ref() const noexcept { return std::atomic_ref<int32_t>(*m_word); }

    int32_t* m_word; // borrowed: a word of the caller's mapping
};

// Tells the processor that the thread spins on a word (x86 and ARM have an instruction for
// it; elsewhere nothing). It gives no processor away: the thread keeps running.
inline void SpinPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Whether the calling thread and the process `other` (its first thread) may run on two
// processors or more between them, so that the process it waits for can run beside it while it
// spins; where both have one and the same processor, a spinning wait only keeps the writer
// waiting for its turn. When the other's processors cannot be read (no such process, or no
// right), the calling thread's own must number two or more. Two system calls; the answer may
// change when the processors of either are set anew.
inline bool WaitMaySpin(pid_t other) noexcept {
    cpu_set_t own;
    CPU_ZERO(&own);
    if (::sched_getaffinity(0, sizeof own, &own) != 0) {
        return false;
    }
    cpu_set_t theirs;
    CPU_ZERO(&theirs);
    if (other > 0 && ::sched_getaffinity(other, sizeof theirs, &theirs) == 0) {
        CPU_OR(&own, &own, &theirs);
    }
    return CPU_COUNT(&own) >= 2;
}

} // namespace platform::ipc
