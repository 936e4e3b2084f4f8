#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

// The heap record that WideString, Utf8String and AnsiString objects point at: the text as an
// array of code units (16-bit for WideString, bytes for the other two) terminated by a zero
// unit, and the number of string objects that refer to it.
//
// The layout {data pointer, 32-bit count} is part of the interface to the outside logging
// library, which follows a Utf8String's buffer pointer to this record and reads its data
// pointer; it is pinned in SharedBuffer.cpp.
//
// Arrays of units are allocated with new[] and freed with delete[]; this is the allocator of
// every array that a string hands out (DetachBuffer, ToWide) or takes over (Attach).
//
// Threads: the count is changed only atomically, so strings on different threads may share a
// record, copy it and release it at the same time. A record with count 1 belongs to one string,
// which may write it in place; a record with a higher count is read-only.
class SharedBuffer {
public:
    // A new record with count 1 that owns `units` (allocated with new[]; may be null). When the
    // record cannot be allocated the units are freed and std::bad_alloc reaches the caller.
    template <typename Unit> static SharedBuffer* Adopt(Unit* units) {
        try {
            return new SharedBuffer(units);
        } catch (const std::bad_alloc&) {
            delete[] units;
            throw;
        }
    }

    // A new record with count 1 holding a copy of n units followed by a zero unit. Byte texts
    // keep their units after the record, in one allocation: they are copied by the thousand
    // (ini keys and values), and no string hands out their array. Wide texts keep an array of
    // their own, which DetachBuffer hands out without a copy.
    template <typename Unit> static SharedBuffer* Copy(const Unit* units, size_t n) {
        if constexpr (sizeof(Unit) == 1) {
            void* block = ::operator new(sizeof(SharedBuffer) + n + 1);
            Unit* array = reinterpret_cast<Unit*>(static_cast<char*>(block) + sizeof(SharedBuffer));
            if (n != 0) {
                std::memcpy(array, units, n);
            }
            array[n] = Unit(0);
            auto* record = new (block) SharedBuffer(array);
            record->m_inline = true;
            return record;
        } else {
            Unit* array = AllocUnits<Unit>(n + 1);
            if (n != 0) {
                std::memcpy(array, units, n * sizeof(Unit));
            }
            array[n] = Unit(0);
            return Adopt(array);
        }
    }

    static void AddRef(SharedBuffer* record) noexcept {
        record->m_count.fetch_add(1, std::memory_order_relaxed);
    }

    // Drops one reference; the holder whose decrement reaches zero frees the array and the
    // record. The decision rests on the decrement's own result, so two holders releasing at
    // once never both free it.
    template <typename Unit> static void Release(SharedBuffer* record) noexcept {
        if (record != nullptr && record->m_count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            Free<Unit>(record);
        }
    }

    // Returns a record that the caller may write: the same one when it is not shared, else a
    // new one with a copy of the first n units (the old one loses the caller's reference).
    template <typename Unit> static SharedBuffer* MakeUnique(SharedBuffer* record, size_t n) {
        if (record->m_count.load(std::memory_order_acquire) == 1) {
            return record;
        }
        SharedBuffer* unique = Copy(record->Data<Unit>(), n);
        Release<Unit>(record);
        return unique;
    }
    static SharedBuffer* MakeUniqueWide(SharedBuffer* record, size_t n) {
        return MakeUnique<char16_t>(record, n);
    }
    static SharedBuffer* MakeUniqueNarrow(SharedBuffer* record, size_t n) {
        return MakeUnique<char>(record, n);
    }
    static SharedBuffer* MakeUniqueAnsi(SharedBuffer* record, size_t n) {
        return MakeUnique<char>(record, n);
    }

    // Takes the array out of a record the caller holds: the record's own array when the
    // caller is its only holder and the array is one of its own (the record is freed), else
    // a copy of the first n units and the terminator (the caller's reference is released).
    // Null when the record has none.
    template <typename Unit> static Unit* Detach(SharedBuffer* record, size_t n) {
        if (record->m_count.load(std::memory_order_acquire) == 1 && !record->m_inline) {
            Unit* units = record->Data<Unit>();
            delete record;
            return units;
        }
        Unit* units = nullptr;
        if (record->m_data != nullptr) {
            units = AllocUnits<Unit>(n + 1);
            std::memcpy(units, record->Data<Unit>(), n * sizeof(Unit));
            units[n] = Unit(0);
        }
        Release<Unit>(record);
        return units;
    }

    template <typename Unit> static Unit* AllocUnits(size_t n) { return new Unit[n]; }
    template <typename Unit> static void FreeUnits(Unit* units) noexcept { delete[] units; }

    template <typename Unit> Unit* Data() const noexcept { return static_cast<Unit*>(m_data); }
    int32_t Count() const noexcept { return m_count.load(std::memory_order_acquire); }

    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;

private:
    explicit SharedBuffer(void* data) noexcept : m_data(data), m_count(1) {}
    ~SharedBuffer() = default;

    // Frees the record and its units, after the last holder let go.
    template <typename Unit> static void Free(SharedBuffer* record) noexcept {
        if (record->m_inline) {
            record->~SharedBuffer();
            ::operator delete(record);
            return;
        }
        delete[] static_cast<Unit*>(record->m_data);
        delete record;
    }

    friend struct SharedBufferLayout;

    void* m_data;
    std::atomic<int32_t> m_count;
    // The units follow the record in its allocation (Copy of byte texts); otherwise they are an
    // array of their own (Adopt).
    bool m_inline = false;
};
