/*
 * Turns shared kernel objects into handle values and back, through one process-wide table behind a
 * mutex. Inserting puts a reference into a slot, and the handle packs the slot's index and
 * generation. Lookup decodes both and returns its own shared_ptr, so an object once found stays
 * alive even if another thread removes its handle. Removal gives the table's reference to the
 * caller and advances the generation, so the old value stops matching. The calling thread's last
 * error code is kept here too.
 */
#include "platform/sync/HandleTable.h"

#include <deque>
#include <mutex>
#include <vector>

namespace platform::sync {
namespace {

constexpr uint32_t kSlotBits = 18;
constexpr uint32_t kMaxSlots = (1u << kSlotBits) - 1; // slot 0 is never used
constexpr uint32_t kGenerationMask = 0xFFF;           // 12 bits: 2 + 18 + 12 = 32

struct Slot {
    std::shared_ptr<KernelObject> object;
    uint32_t generation = 0;
};

class Table {
public:
    HANDLE Insert(std::shared_ptr<KernelObject> object) {
        std::lock_guard lock(m_mutex);
        uint32_t index;
        // Freed slots are reused oldest first, which puts off the moment an index comes round
        // again.
        if (!m_free.empty()) {
            index = m_free.front();
            m_free.pop_front();
        } else {
            if (m_slots.size() >= kMaxSlots) {
                return nullptr;
            }
            if (m_slots.empty()) {
                m_slots.emplace_back(); // slot 0 stays empty so no value is null
            }
            index = static_cast<uint32_t>(m_slots.size());
            m_slots.emplace_back();
        }
        Slot& slot = m_slots[index];
        slot.object = std::move(object);
        // Slot 1 gives 4 in generation 0 and 0x100004 in generation 1; the two lowest bits stay
        // zero, which Find checks.
        const uintptr_t value = ((uintptr_t{slot.generation} << kSlotBits) | index) << 2;
        return reinterpret_cast<HANDLE>(value);
    }

    std::shared_ptr<KernelObject> Lookup(HANDLE handle, unsigned accept) {
        std::lock_guard lock(m_mutex);
        Slot* slot = Find(handle, accept);
        return slot ? slot->object : nullptr;
    }

    std::shared_ptr<KernelObject> Remove(HANDLE handle, unsigned accept) {
        std::lock_guard lock(m_mutex);
        Slot* slot = Find(handle, accept);
        if (!slot) {
            return nullptr;
        }
        // Moved out so that a last reference is dropped by the caller, after m_mutex is released;
        // a destructor that closes other handles could not lock it again in here.
        std::shared_ptr<KernelObject> object = std::move(slot->object);
        slot->object.reset();
        slot->generation = (slot->generation + 1) & kGenerationMask;
        m_free.push_back(static_cast<uint32_t>(slot - m_slots.data()));
        return object;
    }

private:
    // Guarded by m_mutex.
    Slot* Find(HANDLE handle, unsigned accept) {
        const uintptr_t value = reinterpret_cast<uintptr_t>(handle);
        if (value == 0 || (value & 3) != 0 || value > 0xFFFFFFFFu) {
            return nullptr;
        }
        const uintptr_t raw = value >> 2;
        const uint32_t index = static_cast<uint32_t>(raw & kMaxSlots);
        const uint32_t generation = static_cast<uint32_t>(raw >> kSlotBits);
        if (index == 0 || index >= m_slots.size()) {
            return nullptr;
        }
        Slot& slot = m_slots[index];
        // The test for an empty slot comes first, because Kind is called on the object.
        if (!slot.object || slot.generation != generation ||
            (accept & KindBit(slot.object->Kind())) == 0) {
            return nullptr;
        }
        // The pointer holds only while the caller keeps m_mutex, since an Insert may grow the
        // vector and move the slots.
        return &slot;
    }

    std::mutex m_mutex;
    std::vector<Slot> m_slots;   // guarded by m_mutex
    std::deque<uint32_t> m_free; // guarded by m_mutex
};

// The table lives as long as the process: objects with static storage in other libraries
// close their handles while the process exits, possibly after this library's own statics are
// gone, as kernel handles outlive every user on the original platform.
Table& TheTable() {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): never freed on purpose
    static Table* const table = new Table;
    return *table;
}

} // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
    HANDLE handle = TheTable().Insert(std::move(object));
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return handle;
}

// A miss returns null and leaves the last error code as it was.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, HandleKind kind) {
    return TheTable().Lookup(handle, KindBit(kind));
}

std::shared_ptr<KernelObject> LookupHandleOf(HANDLE handle, unsigned accept) {
    return TheTable().Lookup(handle, accept);
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle, unsigned accept) {
    return TheTable().Remove(handle, accept);
}

} // namespace platform::sync

namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() noexcept {
    return t_lastError;
}
void SetLastError(DWORD code) noexcept {
    t_lastError = code;
}
