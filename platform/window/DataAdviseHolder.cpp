/*
 * Connects a data object's sinks to its changes: Advise checks the format and stores the
 * connection, SendOnDataChange walks a snapshot, and Notify fetches the data and calls one sink.
 * The list and its lock live in AdviseConnections.
 */
#include "platform/window/DataAdviseHolder.h"

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Enumerator.h"
#include "platform/com/QuietGuard.h"

#include <memory>

namespace {

struct FormatPolicy {
    using Stored = FORMATETC;
    using Out = FORMATETC;
    static HRESULT Copy(Out& out, const Stored& in) {
        out = in;
        // A plain copy would share the ptd pointer; with it cleared an entry owns no memory, and
        // Free has nothing to do.
        out.ptd = nullptr;
        return S_OK;
    }
    static void Free(Out& /*out*/) {}
};

} // namespace

HRESULT DataAdviseHolder::Advise(IDataObject& data, const FORMATETC* format, DWORD advf,
                                 IAdviseSink* sink, DWORD* connection) {
    // Zeroed before the checks, so a failed call leaves 0, which is no connection's number.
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
    AdviseConnection made{wanted, advf, ComPtr<IAdviseSink>(sink), 0};
    const HRESULT added = com::QuietGuarded(E_OUTOFMEMORY, [&] {
        // Add numbers its own copy, so the number is put into the local one by hand for the
        // Unadvise below.
        made.id = m_connections.Add(made);
        return S_OK;
    });
    if (FAILED(added)) {
        return added;
    }
    *connection = made.id;
    // With both flags set the connection ends only if the sink was told; when GetData failed it
    // stays for the next change.
    if ((advf & ADVF_PRIMEFIRST) != 0 && Notify(data, made) && (advf & ADVF_ONLYONCE) != 0) {
        (void)Unadvise(made.id);
    }
    return S_OK;
}

HRESULT DataAdviseHolder::Unadvise(DWORD connection) {
    return m_connections.Remove(connection);
}

HRESULT DataAdviseHolder::EnumAdvise(IEnumSTATDATA** connections) const {
    return m_connections.Enumerate(connections);
}

void DataAdviseHolder::SendOnDataChange(IDataObject& data) {
    // A connection that a sink makes during this loop is not in the snapshot and first hears of
    // the next change.
    for (const AdviseConnection& connection : m_connections.Snapshot()) {
        // A sink told before may have ended this connection.
        if (m_connections.Present(connection.id) && Notify(data, connection) &&
            (connection.advf & ADVF_ONLYONCE) != 0) {
            (void)Unadvise(connection.id);
        }
    }
}

void DataAdviseHolder::Clear() {
    m_connections.Clear();
}

bool DataAdviseHolder::Notify(IDataObject& data, const AdviseConnection& connection) {
    FORMATETC format = connection.format;
    STGMEDIUM medium{};
    medium.tymed = TYMED_NULL;
    // With ADVF_NODATA the sink gets the format and an empty medium.
    if ((connection.advf & ADVF_NODATA) == 0 && data.GetData(&format, &medium) != S_OK) {
        return false;
    }
    // A sink that throws does not keep the others from their notice.
    (void)com::CallEventSink(connection.sink.Get(), [&](IAdviseSink& sink) {
        sink.OnDataChange(&format, &medium);
        return S_OK;
    });
    // Freed once the sink has returned, so a sink must copy what it wants to keep.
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
