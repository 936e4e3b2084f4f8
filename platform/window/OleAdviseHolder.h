#pragma once
// The advise sinks of an embedded object, besides those of its data (DataAdviseHolder.h):
//
// OleAdviseHolder keeps the connections of IOleObject::Advise, the sinks that hear when the
// object is saved, closed or renamed. Cookies count up from 1 and are never reused.
//
// ViewAdviseHolder keeps the one sink of IViewObject::SetAdvise with the aspects it asked
// for and its flags: ADVF_PRIMEFIRST tells the sink at once, ADVF_ONLYONCE ends the connection
// with its first notice.
//
// Both call their sinks outside their lock, on the thread that sends; a sink may end its own
// or another connection, or make a new one, while it is called.

#include "platform/com/ComPtr.h"
#include "platform/window/AdviseConnections.h"
#include "platform/window/OleControl.h"

#include <cstdint>
#include <mutex>
#include <vector>

class OleAdviseHolder {
public:
    OleAdviseHolder() = default;
    OleAdviseHolder(const OleAdviseHolder&) = delete;
    OleAdviseHolder& operator=(const OleAdviseHolder&) = delete;

    // E_INVALIDARG without a sink, E_POINTER without a place for the cookie (0 on failure).
    HRESULT Advise(IAdviseSink* sink, DWORD* connection);
    // OLE_E_NOCONNECTION for a cookie that is not connected.
    HRESULT Unadvise(DWORD connection);
    // A snapshot of the connections in the order they were made (no format, no flags).
    HRESULT EnumAdvise(IEnumSTATDATA** connections) const;
    void SendOnSave();
    void SendOnClose();
    // moniker: the object's new full moniker.
    void SendOnRename(IMoniker* moniker);
    // Ends every connection without a notice.
    void Clear();

private:
    // The sinks connected now, each with a reference.
    std::vector<ComPtr<IAdviseSink>> Sinks() const;

    AdviseConnections m_connections;
};

class ViewAdviseHolder {
public:
    ViewAdviseHolder() = default;
    ViewAdviseHolder(const ViewAdviseHolder&) = delete;
    ViewAdviseHolder& operator=(const ViewAdviseHolder&) = delete;

    // Replaces the connection; a null sink only ends the one there was. With ADVF_PRIMEFIRST
    // the sink hears of primeAspect at once (and, with ADVF_ONLYONCE, no more).
    void Set(DWORD aspects, DWORD advf, IAdviseSink* sink, DWORD primeAspect);
    // The connection's aspects, flags and sink (with a reference); 0, 0 and null without one.
    // Any of the three may be null.
    void Get(DWORD* aspects, DWORD* advf, IAdviseSink** sink) const;
    // Tells the sink that the aspect was drawn anew, when it asked for that aspect.
    void SendOnViewChange(DWORD aspect, LONG lindex);
    void Clear();

private:
    struct Connection {
        DWORD aspects = 0;
        DWORD advf = 0;
        ComPtr<IAdviseSink> sink;
        uint64_t generation = 0;
    };
    // Tells the connection taken as connection; ends it when it was made for one notice and
    // is still the one set.
    void Notify(const Connection& connection, DWORD aspect, LONG lindex);

    mutable std::mutex m_lock;
    Connection m_connection;   // guarded by m_lock
    uint64_t m_generation = 0; // guarded by m_lock
};
