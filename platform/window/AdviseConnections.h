#pragma once
// The connection list that the advise holders share (DataAdviseHolder.h, OleAdviseHolder.h):
// sinks with what each asked for, numbered from 1 in the order they were made and never
// reused. Every member takes the list's lock; sinks that go are released outside it, so a
// sink may end its own or another connection while it is being told.

#include "platform/com/ComPtr.h"
#include "platform/window/OleControl.h"

#include <mutex>
#include <vector>

struct AdviseConnection {
    FORMATETC format{0, nullptr, 0, -1, TYMED_NULL};
    DWORD advf = 0;
    ComPtr<IAdviseSink> sink;
    DWORD id = 0;
};

class AdviseConnections {
public:
    AdviseConnections() = default;
    AdviseConnections(const AdviseConnections&) = delete;
    AdviseConnections& operator=(const AdviseConnections&) = delete;

    // Numbers the connection, keeps it and answers its number; throws std::bad_alloc.
    DWORD Add(AdviseConnection connection);
    // OLE_E_NOCONNECTION for a number that is not there.
    HRESULT Remove(DWORD id);
    bool Present(DWORD id) const;
    // The connections as they are now, in the order they were made.
    std::vector<AdviseConnection> Snapshot() const;
    // An enumerator over a snapshot (IEnumSTATDATA, each entry with its own sink reference).
    HRESULT Enumerate(IEnumSTATDATA** result) const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<AdviseConnection> m_connections; // guarded by m_lock
    DWORD m_lastId = 0;                          // guarded by m_lock
};
