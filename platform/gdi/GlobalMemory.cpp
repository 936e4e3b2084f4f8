// Global memory blocks.

#include "platform/gdi/GlobalMemory.h"
#include "platform/sync/HandleTable.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Serves memory blocks named in two ways: a fixed block by its address in a process-wide map, a
// movable one by its handle in the handle table. GlobalAlloc enters a block in one of the two,
// Find resolves a value against both for the calls that resize, lock or measure, and GlobalFree
// removes the entry. Those calls hold a shared reference while they work, so a block freed
// meanwhile on another thread lives until they finish. FixedMutex guards the map alone; a block's
// own mutex guards its bytes, size and lock count.
constexpr size_t kMaxBlock = size_t{1} << 30;

class GlobalBlock final : public platform::sync::KernelObject {
public:
    explicit GlobalBlock(bool movable)
        : KernelObject(platform::sync::HandleKind::GlobalMemory), m_movable(movable) {}

    const bool m_movable;
    std::mutex m_mutex;
    std::vector<std::byte> m_bytes; // guarded by m_mutex; never empty, so it has an address
    size_t m_size = 0;              // guarded by m_mutex; may be below m_bytes.size()
    int m_locks = 0;                // guarded by m_mutex
};

// Fixed blocks by their address, guarded by FixedMutex().
std::mutex& FixedMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unordered_map<const void*, std::shared_ptr<GlobalBlock>>& FixedBlocks() {
    static std::unordered_map<const void*, std::shared_ptr<GlobalBlock>> blocks;
    return blocks;
}

// Tries the address map first, then the handle table. The map's lock is dropped before the table
// is asked, so the two are not held together.
std::shared_ptr<GlobalBlock> Find(HGLOBAL memory) {
    if (!memory) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    {
        std::lock_guard lock(FixedMutex());
        auto found = FixedBlocks().find(memory);
        if (found != FixedBlocks().end()) {
            return found->second;
        }
    }
    auto block = std::static_pointer_cast<GlobalBlock>(
        platform::sync::LookupHandle(memory, platform::sync::HandleKind::GlobalMemory));
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    return block;
}

// At least one byte, so every block has an address of its own; always cleared, so no block
// shows stale heap contents. False when memory runs out.
bool Allocate(std::vector<std::byte>& bytes, size_t size) {
    try {
        bytes.assign(size ? size : 1, std::byte{0});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
    // Checked before allocating: the cap keeps the request within what a vector can hold, so
    // running out shows as the bad_alloc that Allocate catches.
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const bool movable = (flags & GMEM_MOVEABLE) != 0;
    auto block = std::make_shared<GlobalBlock>(movable);
    if (!Allocate(block->m_bytes, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->m_size = bytes;
    if (!movable) {
        // Read before block is moved into the map; moving the pointer leaves the bytes in place,
        // so the address stays valid as key and result.
        void* address = block->m_bytes.data();
        std::lock_guard lock(FixedMutex());
        FixedBlocks().emplace(address, std::move(block));
        return address;
    }
    return platform::sync::InsertHandle(std::move(block));
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, size_t bytes, UINT flags) {
    auto block = Find(memory);
    if (!block) {
        return nullptr;
    }
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(block->m_mutex);
    if (bytes == block->m_size) {
        return memory;
    }
    // A fixed block, or a locked movable one, cannot move: its address is in use.
    if (!block->m_movable || block->m_locks > 0) {
        // A block shrunk in place keeps its buffer, so it can grow again up to that capacity: a
        // fixed block of 100 bytes cut to 40 may return to 80, with bytes 40 to 79 cleared, but
        // 101 is refused.
        if (bytes <= block->m_bytes.size()) {
            std::memset(block->m_bytes.data() + block->m_size, 0,
                        bytes > block->m_size ? bytes - block->m_size : 0);
            block->m_size = bytes;
            return memory;
        }
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    std::vector<std::byte> grown;
    if (!Allocate(grown, bytes)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const size_t kept = bytes < block->m_size ? bytes : block->m_size;
    std::memcpy(grown.data(), block->m_bytes.data(), kept);
    (void)flags; // new bytes are always cleared
    // The handle stays the same while the buffer changes, so addresses from earlier, already
    // released locks are no longer valid.
    block->m_bytes = std::move(grown);
    block->m_size = bytes;
    return memory;
}

void* GlobalLock(HGLOBAL memory) {
    auto block = Find(memory);
    if (!block) {
        return nullptr;
    }
    std::lock_guard lock(block->m_mutex);
    // Fixed blocks are not counted, so GlobalUnlock on one reports ERROR_NOT_LOCKED.
    if (block->m_movable) {
        ++block->m_locks;
    }
    return block->m_bytes.data();
}

BOOL GlobalUnlock(HGLOBAL memory) {
    auto block = Find(memory);
    if (!block) {
        return FALSE;
    }
    std::lock_guard lock(block->m_mutex);
    if (block->m_locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    --block->m_locks;
    // Tells the last unlock from a failure: after two locks, successive calls give TRUE, FALSE
    // with ERROR_SUCCESS, then FALSE with ERROR_NOT_LOCKED.
    SetLastError(ERROR_SUCCESS);
    return block->m_locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    if (!memory) {
        return nullptr;
    }
    {
        std::lock_guard lock(FixedMutex());
        if (FixedBlocks().erase(memory) != 0) {
            return nullptr;
        }
    }
    if (!platform::sync::RemoveHandle(
            memory, platform::sync::KindBit(platform::sync::HandleKind::GlobalMemory))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    return nullptr;
}

size_t GlobalSize(HGLOBAL memory) {
    auto block = Find(memory);
    if (!block) {
        return 0;
    }
    std::lock_guard lock(block->m_mutex);
    return block->m_size;
}
