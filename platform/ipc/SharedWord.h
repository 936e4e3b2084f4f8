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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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

} // namespace platform::ipc
