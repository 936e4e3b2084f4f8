#pragma once
// Connection points: how an object reports events to the sinks that hosts connect to it.
// IConnectionPointContainer finds the point of one outgoing interface; IConnectionPoint
// connects (Advise) and disconnects (Unadvise) sinks by cookie.
//
// ConnectionPoint is a ready-made point to embed in a container object; ConnectionPoints
// implements the container's side over a fixed set of them.

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

#include <mutex>
#include <vector>

inline constexpr IID IID_IConnectionPointContainer =
    MakeGuid("B196B284-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IEnumConnectionPoints = MakeGuid("B196B285-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IConnectionPoint = MakeGuid("B196B286-BAB4-101A-B69C-00AA00341D07");
inline constexpr IID IID_IEnumConnections = MakeGuid("B196B287-BAB4-101A-B69C-00AA00341D07");

class IConnectionPoint;
class IConnectionPointContainer;

struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

class IEnumConnections : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumConnections;
    using Base = IUnknown;

    // Each connection's sink with an added reference, and its cookie.
    virtual HRESULT Next(ULONG cConnections, CONNECTDATA* rgcd, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cConnections) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** ppEnum) = 0;

protected:
    ~IEnumConnections() = default;
};

class IEnumConnectionPoints : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumConnectionPoints;
    using Base = IUnknown;

    virtual HRESULT Next(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cConnections) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** ppEnum) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

class IConnectionPoint : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IConnectionPoint;
    using Base = IUnknown;

    virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
    virtual HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
    virtual HRESULT Unadvise(DWORD dwCookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IConnectionPointContainer;
    using Base = IUnknown;

    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// A connection point that lives inside its container object: its references are the
// container's (AddRef and Release go to the container), so the point lives as long as the
// container and holding the point keeps the container alive. Advise asks the sink for the
// point's interface (CONNECT_E_CANNOTCONNECT when it has none) and keeps that reference until
// Unadvise or Disconnect; cookies start at 1 and are never reused. Any thread may call.
class ConnectionPoint final : public IConnectionPoint {
public:
    // container: the object that embeds this point (borrowed; it owns the point).
    ConnectionPoint(IConnectionPointContainer* container, const IID& iid) noexcept;
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    // Releases the sinks still connected.
    ~ConnectionPoint();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetConnectionInterface(IID* pIID) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    HRESULT Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT EnumConnections(IEnumConnections** ppEnum) override;

    const IID& Iid() const noexcept { return m_iid; }

    // The connected sinks (as the point's interface) with references held, in Advise order.
    // Events go to this snapshot, so sinks may connect and disconnect while an event runs.
    std::vector<ComPtr<IUnknown>> Sinks() const;

    // Raises an event: InvokeEventSink(dispid, lcid, params) on every sink of the snapshot
    // that answers IDispatch, in Advise order. A sink that fails or throws is passed over and
    // the next one is called. Returns how many sinks succeeded. The caller passes the locale
    // its event is raised with, and keeps the container alive across the call.
    int FireDispatch(DISPID dispid, DISPPARAMS* params, LCID lcid) const noexcept;

    struct NoAnswer {
        void operator()(HRESULT) const noexcept {}
    };

    // Raises an event through the sinks' own interface I (the point's interface, or one that
    // the sinks also answer): com::CallEventSink(call) on every sink of the snapshot that
    // answers I, in Advise order. call(I&) calls the event's member and gives its answer. A sink
    // that fails or throws is passed over and the next one is called. Returns how many sinks
    // succeeded; answered, when given, hears each called sink's answer (DISP_E_EXCEPTION for
    // one that threw) in turn. As with FireDispatch, nothing of this point is read after the
    // snapshot, and the caller keeps the container alive across the call.
    template <class I, class Call, class Answered = NoAnswer>
    int Fire(Call&& call, Answered&& answered = Answered{}) const noexcept;

    // Releases every sink (the container calls this when it shuts down).
    void Disconnect() noexcept;

private:
    struct Connection {
        DWORD cookie;
        ComPtr<IUnknown> sink;
    };

    IConnectionPointContainer* m_container; // the owner, borrowed
    IID m_iid;
    mutable std::mutex m_mutex;
    std::vector<Connection> m_connections; // guarded by m_mutex
    DWORD m_nextCookie = 1;                // guarded by m_mutex
};

namespace com {

// The one way an event reaches a host's sink: IDispatch::Invoke with the event's dispatch id,
// IID_NULL, the given locale, DISPATCH_METHOD and the arguments (null: none), without result,
// exception information or argument error. The answer is the sink's; a sink that throws
// answers DISP_E_EXCEPTION. The host's code runs here, on whatever thread raises the event:
// neither its failure nor its exception may stop the firing, end a component's worker thread
// or reach the component's own caller.
HRESULT InvokeEventSink(IDispatch* sink, DISPID dispid, LCID lcid, DISPPARAMS* params) noexcept;

// The same for an event of a sink's own interface: call(*sink) calls the event's member and
// gives its answer; a sink that throws answers DISP_E_EXCEPTION, a null sink E_POINTER. Every
// event that reaches a host's sink through a custom interface goes through here (or through
// ConnectionPoint::Fire).
template <class I, class Call> HRESULT CallEventSink(I* sink, Call&& call) noexcept {
    if (sink == nullptr) {
        return E_POINTER;
    }
    try {
        return call(*sink);
    } catch (...) {
        return DISP_E_EXCEPTION;
    }
}

} // namespace com

template <class I, class Call, class Answered>
int ConnectionPoint::Fire(Call&& call, Answered&& answered) const noexcept {
    std::vector<ComPtr<IUnknown>> sinks;
    try {
        sinks = Sinks();
    } catch (...) {
        return 0;
    }
    int succeeded = 0;
    for (const ComPtr<IUnknown>& sink : sinks) {
        // The sink's QueryInterface is the host's code as well.
        bool called = false;
        const HRESULT answer = com::CallEventSink(sink.Get(), [&](IUnknown& unknown) -> HRESULT {
            ComPtr<I> target;
            if (FAILED(unknown.QueryInterface(I::kIid, target.PutVoid())) || !target) {
                return S_OK;
            }
            called = true;
            return com::CallEventSink(target.Get(), call);
        });
        if (!called) {
            continue; // not a sink of this event
        }
        if (SUCCEEDED(answer)) {
            ++succeeded;
        }
        try {
            answered(answer);
        } catch (...) {
        }
    }
    return succeeded;
}

// The container's side over its points (borrowed; they live in the container): FindConnection
// Point by interface (CONNECT_E_NOCONNECTION when none) and EnumConnectionPoints.
class ConnectionPoints {
public:
    explicit ConnectionPoints(std::vector<ConnectionPoint*> points) : m_points(std::move(points)) {}

    HRESULT Find(REFIID riid, IConnectionPoint** ppCP) const noexcept;
    HRESULT Enum(IEnumConnectionPoints** ppEnum) const noexcept;

private:
    std::vector<ConnectionPoint*> m_points;
};
