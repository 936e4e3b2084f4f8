#include "platform/com/ConnectionPoint.h"

#include "platform/com/Enumerator.h"
#include "platform/com/QuietGuard.h"

namespace {

struct ConnectionEntry {
    ComPtr<IUnknown> sink;
    DWORD cookie;
};

struct ConnectionPolicy {
    using Stored = ConnectionEntry;
    using Out = CONNECTDATA;
    static HRESULT Copy(Out& out, const Stored& in) {
        out.pUnk = in.sink.Get();
        out.dwCookie = in.cookie;
        if (out.pUnk != nullptr) {
            out.pUnk->AddRef();
        }
        return S_OK;
    }
    static void Free(Out& out) {
        if (out.pUnk != nullptr) {
            out.pUnk->Release();
            out.pUnk = nullptr;
        }
    }
};

using CEnumConnections = Enumerator<IEnumConnections, ConnectionPolicy>;
using CEnumConnectionPoints =
    Enumerator<IEnumConnectionPoints, InterfaceEnumPolicy<IConnectionPoint>>;

} // namespace

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, const IID& iid) noexcept
    : m_container(container), m_iid(iid) {}

ConnectionPoint::~ConnectionPoint() {
    Disconnect();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *ppv = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG ConnectionPoint::AddRef() {
    return m_container->AddRef();
}

ULONG ConnectionPoint::Release() {
    return m_container->Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID) {
    if (pIID == nullptr) {
        return E_POINTER;
    }
    *pIID = m_iid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (ppCPC == nullptr) {
        return E_POINTER;
    }
    *ppCPC = m_container;
    m_container->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (pUnkSink == nullptr || pdwCookie == nullptr) {
        return E_POINTER;
    }
    *pdwCookie = 0;
    ComPtr<IUnknown> sink;
    if (FAILED(pUnkSink->QueryInterface(m_iid, sink.PutVoid()))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    // The only failure is memory for the connection.
    return com::QuietGuarded(E_OUTOFMEMORY, [&]() -> HRESULT {
        std::lock_guard guard(m_mutex);
        if (m_nextCookie == 0) {
            return CONNECT_E_ADVISELIMIT; // every cookie has been handed out once
        }
        const DWORD cookie = m_nextCookie++;
        m_connections.push_back(Connection{cookie, std::move(sink)});
        *pdwCookie = cookie;
        return S_OK;
    });
}

HRESULT ConnectionPoint::Unadvise(DWORD dwCookie) {
    ComPtr<IUnknown> released; // released after the lock is given up
    {
        std::lock_guard guard(m_mutex);
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if (it->cookie == dwCookie) {
                released = std::move(it->sink);
                m_connections.erase(it);
                return S_OK;
            }
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** ppEnum) {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        auto items = std::make_shared<std::vector<ConnectionEntry>>();
        {
            std::lock_guard guard(m_mutex);
            for (const Connection& c : m_connections) {
                items->push_back(ConnectionEntry{c.sink, c.cookie});
            }
        }
        return CEnumConnections::Create(std::move(items), ppEnum);
    });
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::Sinks() const {
    std::vector<ComPtr<IUnknown>> sinks;
    std::lock_guard guard(m_mutex);
    sinks.reserve(m_connections.size());
    for (const Connection& c : m_connections) {
        sinks.push_back(c.sink);
    }
    return sinks;
}

int ConnectionPoint::FireDispatch(DISPID dispid, DISPPARAMS* params, LCID lcid) const noexcept {
    std::vector<ComPtr<IUnknown>> sinks;
    try {
        sinks = Sinks();
    } catch (...) {
        return 0;
    }
    // The snapshot holds each sink: one that unadvises, or releases this point's container,
    // inside the event leaves the others to be called. Nothing of this object is read after
    // the snapshot.
    int succeeded = 0;
    for (const ComPtr<IUnknown>& sink : sinks) {
        ComPtr<IDispatch> dispatch;
        if (FAILED(sink.As(&dispatch))) {
            continue;
        }
        if (SUCCEEDED(com::InvokeEventSink(dispatch.Get(), dispid, lcid, params))) {
            ++succeeded;
        }
    }
    return succeeded;
}

void ConnectionPoint::Disconnect() noexcept {
    std::vector<Connection> released;
    {
        std::lock_guard guard(m_mutex);
        released.swap(m_connections);
    }
}

namespace com {

HRESULT InvokeEventSink(IDispatch* sink, DISPID dispid, LCID lcid, DISPPARAMS* params) noexcept {
    if (sink == nullptr) {
        return E_POINTER;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    try {
        return sink->Invoke(dispid, IID_NULL, lcid, DISPATCH_METHOD,
                            params != nullptr ? params : &none, nullptr, nullptr, nullptr);
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
}

} // namespace com

HRESULT ConnectionPoints::Find(REFIID riid, IConnectionPoint** ppCP) const noexcept {
    if (ppCP == nullptr) {
        return E_POINTER;
    }
    *ppCP = nullptr;
    for (ConnectionPoint* point : m_points) {
        if (point->Iid() == riid) {
            *ppCP = point;
            point->AddRef();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoints::Enum(IEnumConnectionPoints** ppEnum) const noexcept {
    if (ppEnum == nullptr) {
        return E_POINTER;
    }
    *ppEnum = nullptr;
    return com::QuietGuarded(E_OUTOFMEMORY, [&] {
        auto items = std::make_shared<std::vector<ComPtr<IConnectionPoint>>>();
        for (ConnectionPoint* point : m_points) {
            items->emplace_back(point);
        }
        return CEnumConnectionPoints::Create(std::move(items), ppEnum);
    });
}
