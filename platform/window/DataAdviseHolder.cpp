#include "platform/window/DataAdviseHolder.h"

#include "platform/com/Enumerator.h"

#include <algorithm>
#include <memory>

namespace {

struct FormatPolicy {
    using Stored = FORMATETC;
    using Out = FORMATETC;
    static HRESULT Copy(Out& out, const Stored& in) {
        out = in;
        out.ptd = nullptr;
        return S_OK;
    }
    static void Free(Out& /*out*/) {}
};

struct ConnectionPolicy {
    using Stored = DataAdviseHolder::Connection;
    using Out = STATDATA;
    static HRESULT Copy(Out& out, const Stored& in) {
        out.formatetc = in.format;
        out.advf = in.advf;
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

HRESULT DataAdviseHolder::Advise(IDataObject& data, const FORMATETC* format, DWORD advf,
                                 IAdviseSink* sink, DWORD* connection) {
    if (connection != nullptr) {
        *connection = 0;
    }
    if (format == nullptr || sink == nullptr || connection == nullptr) {
        return E_POINTER;
    }
    FORMATETC wanted = *format;
    wanted.ptd = nullptr;
    const HRESULT usable = data.QueryGetData(&wanted);
    if (FAILED(usable)) {
        return usable;
    }
    Connection made{wanted, advf, ComPtr<IAdviseSink>(sink), 0};
    {
        std::lock_guard guard(m_lock);
        made.id = ++m_lastId;
        m_connections.push_back(made);
    }
    *connection = made.id;
    if ((advf & ADVF_PRIMEFIRST) != 0 && Notify(data, made) && (advf & ADVF_ONLYONCE) != 0) {
        (void)Unadvise(made.id);
    }
    return S_OK;
}

HRESULT DataAdviseHolder::Unadvise(DWORD connection) {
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

HRESULT DataAdviseHolder::EnumAdvise(IEnumSTATDATA** connections) const {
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

void DataAdviseHolder::SendOnDataChange(IDataObject& data) {
    std::vector<Connection> connections;
    {
        std::lock_guard guard(m_lock);
        connections = m_connections;
    }
    for (const Connection& connection : connections) {
        // A sink told before may have ended this connection.
        if (Present(connection.id) && Notify(data, connection) &&
            (connection.advf & ADVF_ONLYONCE) != 0) {
            (void)Unadvise(connection.id);
        }
    }
}

void DataAdviseHolder::Clear() {
    std::vector<Connection> ended;
    {
        std::lock_guard guard(m_lock);
        ended.swap(m_connections);
    }
}

bool DataAdviseHolder::Present(DWORD id) const {
    std::lock_guard guard(m_lock);
    return std::any_of(m_connections.begin(), m_connections.end(),
                       [id](const Connection& c) { return c.id == id; });
}

bool DataAdviseHolder::Notify(IDataObject& data, const Connection& connection) {
    FORMATETC format = connection.format;
    STGMEDIUM medium{};
    medium.tymed = TYMED_NULL;
    if ((connection.advf & ADVF_NODATA) == 0 && data.GetData(&format, &medium) != S_OK) {
        return false;
    }
    connection.sink->OnDataChange(&format, &medium);
    ReleaseStgMedium(&medium);
    return true;
}

HRESULT CreateFormatEnumerator(const std::vector<FORMATETC>& formats, IEnumFORMATETC** result) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = nullptr;
    try {
        return Enumerator<IEnumFORMATETC, FormatPolicy>::Create(
            std::make_shared<const std::vector<FORMATETC>>(formats), result);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}
