#include "platform/window/OleAdviseHolder.h"

#include "platform/com/Enumerator.h"

#include <algorithm>
#include <memory>

namespace {

struct ConnectionPolicy {
    using Stored = OleAdviseHolder::Connection;
    using Out = STATDATA;
    static HRESULT Copy(Out& out, const Stored& in) {
        out.formatetc = FORMATETC{0, nullptr, 0, -1, TYMED_NULL};
        out.advf = 0;
        out.pAdvSink = in.sink.Get();
        if (out.pAdvSink != nullptr) {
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

HRESULT OleAdviseHolder::Advise(IAdviseSink* sink, DWORD* connection) {
    if (connection == nullptr) {
        return E_POINTER;
    }
    *connection = 0;
    if (sink == nullptr) {
        return E_INVALIDARG;
    }
    try {
        std::lock_guard guard(m_lock);
        const DWORD id = ++m_lastId;
        m_connections.push_back({ComPtr<IAdviseSink>(sink), id});
        *connection = id;
        return S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

HRESULT OleAdviseHolder::Unadvise(DWORD connection) {
    ComPtr<IAdviseSink> released; // let go outside the lock
    std::lock_guard guard(m_lock);
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [&](const Connection& c) { return c.id == connection; });
    if (found == m_connections.end()) {
        return OLE_E_NOCONNECTION;
    }
    released = std::move(found->sink);
    m_connections.erase(found);
    return S_OK;
}

HRESULT OleAdviseHolder::EnumAdvise(IEnumSTATDATA** connections) const {
    if (connections == nullptr) {
        return E_POINTER;
    }
    *connections = nullptr;
    try {
        std::shared_ptr<const std::vector<Connection>> items;
        {
            std::lock_guard guard(m_lock);
            items = std::make_shared<const std::vector<Connection>>(m_connections);
        }
        return Enumerator<IEnumSTATDATA, ConnectionPolicy>::Create(std::move(items), connections);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

std::vector<ComPtr<IAdviseSink>> OleAdviseHolder::Sinks() const {
    std::vector<ComPtr<IAdviseSink>> sinks;
    std::lock_guard guard(m_lock);
    sinks.reserve(m_connections.size());
    for (const Connection& connection : m_connections) {
        sinks.push_back(connection.sink);
    }
    return sinks;
}

void OleAdviseHolder::SendOnSave() {
    for (const ComPtr<IAdviseSink>& sink : Sinks()) {
        sink->OnSave();
    }
}

void OleAdviseHolder::SendOnClose() {
    for (const ComPtr<IAdviseSink>& sink : Sinks()) {
        sink->OnClose();
    }
}

void OleAdviseHolder::SendOnRename(IMoniker* moniker) {
    for (const ComPtr<IAdviseSink>& sink : Sinks()) {
        sink->OnRename(moniker);
    }
}

void OleAdviseHolder::Clear() {
    std::vector<Connection> ended;
    std::lock_guard guard(m_lock);
    ended.swap(m_connections);
}

void ViewAdviseHolder::Set(DWORD aspects, DWORD advf, IAdviseSink* sink, DWORD primeAspect) {
    Connection made;
    Connection ended;
    {
        std::lock_guard guard(m_lock);
        ended = std::move(m_connection);
        m_connection = Connection{};
        if (sink != nullptr) {
            m_connection = Connection{aspects, advf, ComPtr<IAdviseSink>(sink), ++m_generation};
            made = m_connection;
        }
    }
    if (made.sink != nullptr && (advf & ADVF_PRIMEFIRST) != 0) {
        Notify(made, primeAspect, -1);
    }
}

void ViewAdviseHolder::Get(DWORD* aspects, DWORD* advf, IAdviseSink** sink) const {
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
    if (connection.sink != nullptr && (connection.aspects & aspect) != 0) {
        Notify(connection, aspect, lindex);
    }
}

void ViewAdviseHolder::Clear() {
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
        if (m_connection.generation != connection.generation) {
            return;
        }
        ended = std::move(m_connection);
        m_connection = Connection{};
    }
    connection.sink->OnViewChange(aspect, lindex);
}
