/*
 * Keeps the sinks in one mutex-guarded vector and works on copies of it wherever sinks may be
 * called. Enumerate wraps a Snapshot in a shared constant vector, from which ConnectionPolicy
 * copies entries out, so later changes to the list do not reach a running enumerator.
 */
#include "platform/window/AdviseConnections.h"

#include "platform/com/Enumerator.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

struct ConnectionPolicy {
    using Stored = AdviseConnection;
    using Out = STATDATA;
    static HRESULT Copy(Out& out, const Stored& in) {
        out.formatetc = in.format;
        out.advf = in.advf;
        out.pAdvSink = in.sink.Get();
        if (out.pAdvSink != nullptr) {
            // The copied STATDATA holds its own reference to the sink; Free gives that one back.
            out.pAdvSink->AddRef();
        }
        out.dwConnection = in.id;
        return S_OK;
    }
    static void Free(Out& out) {
        if (out.pAdvSink != nullptr) {
            out.pAdvSink->Release();
            out.pAdvSink = nullptr;
        }
    }
};

} // namespace

DWORD AdviseConnections::Add(AdviseConnection connection) {
    std::lock_guard guard(m_lock);
    // The counter moves only after push_back has succeeded: if it throws with m_lastId at 4, the
    // next Add still answers 5.
    connection.id = m_lastId + 1;
    m_connections.push_back(std::move(connection));
    m_lastId = m_connections.back().id;
    return m_lastId;
}

HRESULT AdviseConnections::Remove(DWORD id) {
    // Locals die in reverse order, so this must stand before the guard for the Release to follow
    // the unlock.
    ComPtr<IAdviseSink> released; // let go outside the lock
    std::lock_guard guard(m_lock);
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [&](const AdviseConnection& c) { return c.id == id; });
    if (found == m_connections.end()) {
        return OLE_E_NOCONNECTION;
    }
    released = std::move(found->sink);
    m_connections.erase(found);
    return S_OK;
}

bool AdviseConnections::Present(DWORD id) const {
    std::lock_guard guard(m_lock);
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [id](const AdviseConnection& c) { return c.id == id; });
}

std::vector<AdviseConnection> AdviseConnections::Snapshot() const {
    std::lock_guard guard(m_lock);
    return m_connections;
}

HRESULT AdviseConnections::Enumerate(IEnumSTATDATA** result) const {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        auto items = std::make_shared<const std::vector<AdviseConnection>>(Snapshot());
        return Enumerator<IEnumSTATDATA, ConnectionPolicy>::Create(std::move(items), result);
    });
}

void AdviseConnections::Clear() {
    std::vector<AdviseConnection> ended; // let go outside the lock
    std::lock_guard guard(m_lock);
    // The counter is left alone, so numbering goes on after a Clear.
    ended.swap(m_connections);
}
