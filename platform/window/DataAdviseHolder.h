#pragma once
// The advise connections of a data object: the sinks that asked to hear when its data
// changes, each with the format it wants and its flags. A data object keeps one holder, hands
// DAdvise, DUnadvise and EnumDAdvise to it and calls SendOnDataChange when its data changed.
// Sinks are called outside the holder's lock, on the thread that sends; a sink may end its
// own or another connection while it is called.

#include "platform/com/ComPtr.h"
#include "platform/window/AdviseConnections.h"
#include "platform/window/OleControl.h"

#include <vector>

class DataAdviseHolder {
public:
    DataAdviseHolder() = default;
    DataAdviseHolder(const DataAdviseHolder&) = delete;
    DataAdviseHolder& operator=(const DataAdviseHolder&) = delete;

    // Adds a connection for a format that the data object hands out (its QueryGetData's
    // failure is the answer otherwise); with ADVF_PRIMEFIRST the sink hears at once. The
    // format's target device is not kept.
    HRESULT Advise(IDataObject& data, const FORMATETC* format, DWORD advf, IAdviseSink* sink,
                   DWORD* connection);
    // Ends a connection; OLE_E_NOCONNECTION for one that is not there.
    HRESULT Unadvise(DWORD connection);
    // A snapshot of the connections, in the order they were made.
    HRESULT EnumAdvise(IEnumSTATDATA** connections) const;
    // Tells every sink that the data changed: with the data in its format, drawn anew for
    // each, unless the connection asked for no data; a connection made ADVF_ONLYONCE ends
    // with its notification. A sink whose data cannot be made is not told.
    void SendOnDataChange(IDataObject& data);
    // Ends every connection.
    void Clear();

private:
    // Tells one sink; true when it was told.
    static bool Notify(IDataObject& data, const AdviseConnection& connection);

    AdviseConnections m_connections;
};

// An enumerator over a snapshot of formats (their target devices are not handed out).
HRESULT CreateFormatEnumerator(const std::vector<FORMATETC>& formats, IEnumFORMATETC** result);
