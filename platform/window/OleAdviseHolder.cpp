/*
 * Passes an object's save, close and rename notices to a list of sinks, and its view changes to a
 * single sink. The list holder leaves its bookkeeping to AdviseConnections and walks a fresh
 * snapshot for each notice. The view holder copies its connection under the lock and calls the
 * sink from that copy after unlocking. A generation number lets a one-notice connection be matched
 * with the one still set before it is used up.
 */
#include "platform/window/OleAdviseHolder.h"

#include "platform/com/ConnectionPoint.h"
#include "platform/com/QuietGuard.h"

#include <utility>

HRESULT OleAdviseHolder::Advise(IAdviseSink* sink, DWORD* connection) {
    // Checked first because the cookie is zeroed before the sink is looked at; with both null the
    // answer is E_POINTER.
    if (connection == nullptr) {
        return E_POINTER;
    }
    *connection = 0;
    if (sink == nullptr) {
        return E_INVALIDARG;
    }
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        AdviseConnection made;
        made.sink = ComPtr<IAdviseSink>(sink);
        *connection = m_connections.Add(std::move(made));
        return S_OK;
    });
}

HRESULT OleAdviseHolder::Unadvise(DWORD connection) {
    return m_connections.Remove(connection);
}

HRESULT OleAdviseHolder::EnumAdvise(IEnumSTATDATA** connections) const {
    return m_connections.Enumerate(connections);
}

std::vector<ComPtr<IAdviseSink>> OleAdviseHolder::Sinks() const {
    std::vector<ComPtr<IAdviseSink>> sinks;
    for (AdviseConnection& connection : m_connections.Snapshot()) {
        // The snapshot is this function's own, so its references can be moved out.
        sinks.push_back(std::move(connection.sink));
    }
    return sinks;
}

// Each sink hears of it through the one guarded call of a host's sink: one that throws does
// not keep the others from it.
void OleAdviseHolder::SendOnSave() {
    // The list is fixed before the first call: a sink added during the round waits for the next
    // notice, and one removed during it is still called.
    for (const ComPtr<IAdviseSink>& sink : Sinks()) {
        (void)com::CallEventSink(sink.Get(), [](IAdviseSink& s) {
            s.OnSave();
            return S_OK;
        });
    }
}

void OleAdviseHolder::SendOnClose() {
    for (const ComPtr<IAdviseSink>& sink : Sinks()) {
        (void)com::CallEventSink(sink.Get(), [](IAdviseSink& s) {
            s.OnClose();
            return S_OK;
        });
    }
}

void OleAdviseHolder::SendOnRename(IMoniker* moniker) {
    for (const ComPtr<IAdviseSink>& sink : Sinks()) {
        (void)com::CallEventSink(sink.Get(), [&](IAdviseSink& s) {
            s.OnRename(moniker);
            return S_OK;
        });
    }
}

void OleAdviseHolder::Clear() {
    m_connections.Clear();
}

void ViewAdviseHolder::Set(DWORD aspects, DWORD advf, IAdviseSink* sink, DWORD primeAspect) {
    Connection made;
    // Declared outside the locked block so that the old sink's reference is dropped after
    // unlocking; its Release may run host code that calls back into this holder.
    Connection ended;
    {
        std::lock_guard guard(m_lock);
        ended = std::move(m_connection);
        m_connection = Connection{};
        if (sink != nullptr) {
            // Generations start at 1, which leaves 0 to mean no connection.
            m_connection = Connection{aspects, advf, ComPtr<IAdviseSink>(sink), ++m_generation};
            made = m_connection;
        }
    }
    if (made.sink != nullptr && (advf & ADVF_PRIMEFIRST) != 0) {
        Notify(made, primeAspect, -1);
    }
}

void ViewAdviseHolder::Get(DWORD* aspects, DWORD* advf, IAdviseSink** sink) const {
    // One lock spans all three reads, so the answers belong to the same connection.
    std::lock_guard guard(m_lock);
    if (aspects != nullptr) {
        *aspects = m_connection.aspects;
    }
    if (advf != nullptr) {
        *advf = m_connection.advf;
    }
    if (sink != nullptr) {
        *sink = ComPtr<IAdviseSink>(m_connection.sink).Detach();
    }
}

void ViewAdviseHolder::SendOnViewChange(DWORD aspect, LONG lindex) {
    Connection connection;
    {
        std::lock_guard guard(m_lock);
        connection = m_connection;
    }
    // Aspects are a bit mask: a sink that asked for 5 (content 1 and icon 4) hears of 4 but not of
    // 2.
    if (connection.sink != nullptr && (connection.aspects & aspect) != 0) {
        Notify(connection, aspect, lindex);
    }
}

void ViewAdviseHolder::Clear() {
    // Declared before the guard, hence destroyed after it, so the sink is released unlocked. The
    // generation counter is not reset, so an older copy cannot match a later connection.
    Connection ended;
    std::lock_guard guard(m_lock);
    ended = std::move(m_connection);
    m_connection = Connection{};
}

void ViewAdviseHolder::Notify(const Connection& connection, DWORD aspect, LONG lindex) {
    if ((connection.advf & ADVF_ONLYONCE) != 0) {
        // The connection ends before its one notice, so a second sender cannot tell it again.
        Connection ended;
        std::lock_guard guard(m_lock);
        // If two senders both copied generation 3, the first resets the member to 0 and the second
        // finds 0 instead of 3 and leaves. A replacement numbered 4 is likewise left alone.
        if (m_connection.generation != connection.generation) {
            return;
        }
        ended = std::move(m_connection);
        m_connection = Connection{};
    }
    (void)com::CallEventSink(connection.sink.Get(), [&](IAdviseSink& sink) {
        sink.OnViewChange(aspect, lindex);
        return S_OK;
    });
}
