#pragma once
// The process-wide table of kernel object handles.
//
// A HANDLE value encodes a slot of the table and the slot's generation, so a value that was
// closed, or that never came from the table (a stray pointer, a number from another
// process), is refused: the look-up returns null and nothing is touched. Values are multiples
// of 4 below 2^32, never null and never INVALID_HANDLE_VALUE. A slot is reused only after the
// other free slots, and with a new generation, so a stale value aliases a new object only
// after 4096 reuses of its slot.
//
// All functions may be called from any thread.

#include "platform/sync/BaseTypes.h"

#include <memory>

namespace platform::sync {

enum class HandleKind {
    Event,
    Mutex,
    Semaphore,
    Thread,
    FileSearch,
    Module,
    DeviceContext,
    GdiObject,
    GlobalMemory,
    Window,
    Cursor,
    Menu
};

// Base of every object a handle can name. The table holds one reference per open handle;
// code that works on an object holds its own reference while it does.
class KernelObject {
public:
    explicit KernelObject(HandleKind kind) : m_kind(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    HandleKind Kind() const { return m_kind; }

private:
    HandleKind m_kind;
};

// Adds an object; null (with ERROR_NOT_ENOUGH_MEMORY) when the table is full.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);

// The object of a handle, or null for a closed or foreign value or another kind.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, HandleKind kind);

// Looks up a handle of one of the kinds accepted by `accept` (a bit per HandleKind).
std::shared_ptr<KernelObject> LookupHandleOf(HANDLE handle, unsigned accept);

// Removes a handle of one of the accepted kinds and returns its object (null when refused).
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle, unsigned accept);

constexpr unsigned KindBit(HandleKind kind) {
    return 1u << static_cast<unsigned>(kind);
}

template <typename T> std::shared_ptr<T> LookupHandleAs(HANDLE handle, HandleKind kind) {
    return std::static_pointer_cast<T>(LookupHandle(handle, kind));
}

} // namespace platform::sync
