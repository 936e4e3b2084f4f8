#pragma once
// The geo connection of the recordset model, the base of the town, street and area layer
// models. A client opens it on a place in the map data and runs query texts against it.
//
// CGeoConnection holds the connection string, mode, state, command timeout and result limit
// under the connection lock (a recursive mutex whose waits pump messages); CLayerGeoConnection
// adds the map data: Open finds every "*.lv?" file in and below the folder of the connection
// string, opens each through the module's data access manager, merges the bounding
// rectangles of the ".lv1" files (in map units) into the total rectangle and publishes the
// countries of the files as the property "AvailableCountries" (an n x 2 array: the id as
// VT_UI2 and the three-letter code). Close releases the files. A connection that holds no open
// file reports itself closed.
//
// Results (messages go to the kernel's log and the thread's error info, with IID_IGeoConnection):
//   Open       E_FAIL "IGeoConnection::Open: The table is still open" while open;
//              E_INVALIDARG "...: Invalid connection string" for an empty string;
//              E_INVALIDARG "...: Locate failed"; E_FAIL when a found file does not open (the
//              files opened so far are released and the connection stays closed). A folder
//              without map files opens with S_OK and then reports closed.
//   put_ConnectionString  E_FAIL "...: The table is still open" while open (the state is not
//              refreshed first).
//   put_mode   E_FAIL while open; geoModeRead and geoModeReadWrite only, else E_INVALIDARG.
//   Execute    E_FAIL "IGeoConnection::Execute: The connection is not open"; otherwise a new
//              recordset of the model (CreateRecordset), bound to the connection, and opened
//              on the command text unless it is empty.
//   The other database-style members answer E_NOTIMPL without error info. A null out pointer
//   gives E_FAIL with the operation's "An exception occured" message; get_CommandTimeout
//   accepts it with S_OK.
// Every successful Open rebuilds the country table from the files it opened, and the one
// "AvailableCountries" property holds that list: a reopen on another folder lists that folder's
// countries only. Keeping the earlier folder's countries would offer a client countries the open
// data does not have, and a further property per Open would leave empty duplicates behind the
// first. Destroying the connection releases the files that Close would.
//
// A concrete model derives from GeoConnectionObject<Model, CLayerGeoConnection, ...> and
// supplies CreateRecordset. Any thread may call.

#include "common/bstr/ExtBSTR.h"
#include "common/coord/GeoRect.h"
#include "common/sync/SyncObject.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/layers/GeoProperties.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"

#include <memory>
#include <vector>

class CCountryData;
class CDataAccess;
class CDataAccessManager_Impl;

namespace layers {

// The late-bound side of the two dual interfaces (GeoConnectionDispatch.cpp). The names of
// IGeoConnection's members (with _Geo's Properties), and with withResultLimit those of
// IGeoResultLimit as well, for an object whose own IDispatch serves both.
HRESULT GeoConnectionIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId,
                                bool withResultLimit = false) noexcept;
HRESULT GeoResultLimitIDsOfNames(LPOLESTR* rgszNames, UINT cNames, DISPID* rgDispId) noexcept;
// A late-bound call of a member those names give, made through the interface's own method:
// properties are read (DISPATCH_PROPERTYGET or DISPATCH_METHOD) and written
// (DISPATCH_PROPERTYPUT) as the interface has them, the methods take their arguments in the
// interface's order with its defaults for the optional ones. DISP_E_MEMBERNOTFOUND for any
// other id (for IGeoResultLimit's when limit is null) and for a put of a read-only property,
// DISP_E_UNKNOWNINTERFACE for a riid other than IID_NULL, E_INVALIDARG for malformed arguments;
// otherwise the method's answer.
HRESULT InvokeGeoConnection(IGeoConnection& connection, IGeoResultLimit* limit, DISPID id,
                            REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                            UINT* argErr) noexcept;
HRESULT InvokeGeoResultLimit(IGeoResultLimit& limit, DISPID id, REFIID riid, WORD flags,
                             DISPPARAMS* params, VARIANT* result, UINT* argErr) noexcept;

class CGeoConnection : public CGeo {
public:
    CGeoConnection();
    ~CGeoConnection() override;
    CGeoConnection(const CGeoConnection&) = delete;
    CGeoConnection& operator=(const CGeoConnection&) = delete;

    // The operations of IGeoConnection and IGeoResultLimit that the object forwards here.
    HRESULT GetConnectionString(BSTR* out) noexcept;
    virtual HRESULT PutConnectionString(BSTR text) noexcept;
    HRESULT GetCommandTimeout(LONG* out) noexcept;
    HRESULT PutCommandTimeout(LONG value) noexcept;
    HRESULT GetMode(GeoConnectModeEnum* out) noexcept;
    HRESULT PutMode(GeoConnectModeEnum value) noexcept;
    HRESULT GetState(LONG* out) noexcept;
    virtual HRESULT OpenConnection(BSTR connectionString, BSTR userId, BSTR password,
                                   LONG options) noexcept;
    virtual HRESULT CloseConnection() noexcept;
    HRESULT ExecuteCommand(BSTR commandText, VARIANT* recordsAffected, LONG options,
                           IGeoRecordset** out) noexcept;
    HRESULT GetExceedsResultLimit(VARIANT_BOOL* out) noexcept;
    HRESULT GetResultLimit(LONG* out) noexcept;
    HRESULT PutResultLimit(LONG value) noexcept;

    // Called once right after construction: empties the property collection, then runs
    // OnFinalConstruct.
    virtual HRESULT FinalConstruct() noexcept;

protected:
    // A new recordset of the model in *out with one reference for the caller.
    virtual HRESULT CreateRecordset(IGeoRecordset** out) noexcept = 0;
    virtual HRESULT OnFinalConstruct() noexcept { return S_OK; }
    // Brings the state up to date; called under the connection lock.
    virtual void UpdateState() noexcept {}
    // The object's own IGeoConnection, without a new reference.
    virtual IGeoConnection* Self() noexcept = 0;

    CSyncMutex& ConnectionLock() noexcept { return m_lock; }
    LONG m_nMode = geoModeRead;
    LONG m_nState = geoStateClosed;
    ExtBSTR m_connectionString;

private:
    CSyncMutex m_lock; // recursive for its owner, so Open may store the string through it
    LONG m_nCommandTimeout = 0;
    LONG m_nResultLimit = 2000;
    LONG m_bResultLimitExceeded = 0;
};

class CLayerGeoConnection : public CGeoConnection {
public:
    CLayerGeoConnection();
    ~CLayerGeoConnection() override;

    HRESULT OpenConnection(BSTR connectionString, BSTR userId, BSTR password,
                           LONG options) noexcept override;
    HRESULT CloseConnection() noexcept override;

    // The total rectangle of the ".lv1" files of the last Open, in map units.
    const GeoRect& TotalRect() const noexcept { return m_totalRect; }
    // The open files, in the order they were found (borrowed; valid while open).
    const std::vector<CDataAccess*>& DataAccesses() const noexcept { return m_accesses; }
    const CCountryData& Countries() const noexcept { return *m_countries; }

protected:
    void UpdateState() noexcept override;
    // The manager the files are opened through; the module's own unless a test sets another.
    virtual CDataAccessManager_Impl* Manager() noexcept;

private:
    void ReleaseAccesses() noexcept;
    void PublishCountries();

    std::vector<CDataAccess*> m_accesses;          // one use each at the manager
    CDataAccessManager_Impl* m_pManager = nullptr; // the manager m_accesses came from
    GeoRect m_totalRect;
    std::unique_ptr<CCountryData> m_countries;
};

// The methods of IGeoConnection and of IGeoResultLimit, forwarded to the connection class
// (CLayerGeoConnection or a class derived from it) that Derived also derives from. A layer
// model lists them among its interfaces next to its own; GeoConnectionObject below is the
// plain connection object.
template <class Derived> class GeoConnectionPart : public IGeoConnection {
public:
    // _Geo
    HRESULT get_Properties(IGeoProperties** out) override {
        return Connection().GetProperties(out);
    }
    // IGeoConnection
    HRESULT get_ConnectionString(BSTR* out) override {
        return Connection().GetConnectionString(out);
    }
    HRESULT put_ConnectionString(BSTR text) override {
        return Connection().PutConnectionString(text);
    }
    HRESULT get_CommandTimeout(LONG* out) override { return Connection().GetCommandTimeout(out); }
    HRESULT put_CommandTimeout(LONG value) override {
        return Connection().PutCommandTimeout(value);
    }
    HRESULT get_ConnectionTimeout(LONG*) override { return E_NOTIMPL; }
    HRESULT put_ConnectionTimeout(LONG) override { return E_NOTIMPL; }
    HRESULT get_Version(BSTR*) override { return E_NOTIMPL; }
    HRESULT Close() override { return Connection().CloseConnection(); }
    HRESULT Execute(BSTR commandText, VARIANT* recordsAffected, LONG options,
                    IGeoRecordset** out) override {
        return Connection().ExecuteCommand(commandText, recordsAffected, options, out);
    }
    HRESULT BeginTrans(LONG*) override { return E_NOTIMPL; }
    HRESULT CommitTrans() override { return E_NOTIMPL; }
    HRESULT RollbackTrans() override { return E_NOTIMPL; }
    HRESULT Open(BSTR connectionString, BSTR userId, BSTR password, LONG options) override {
        return Connection().OpenConnection(connectionString, userId, password, options);
    }
    HRESULT get_Errors(IDispatch**) override { return E_NOTIMPL; }
    HRESULT get_DefaultDatabase(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_DefaultDatabase(BSTR) override { return E_NOTIMPL; }
    HRESULT get_IsolationLevel(LONG*) override { return E_NOTIMPL; }
    HRESULT put_IsolationLevel(LONG) override { return E_NOTIMPL; }
    HRESULT get_Attributes(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Attributes(LONG) override { return E_NOTIMPL; }
    HRESULT get_CursorLocation(LONG*) override { return E_NOTIMPL; }
    HRESULT put_CursorLocation(LONG) override { return E_NOTIMPL; }
    HRESULT get_mode(GeoConnectModeEnum* out) override { return Connection().GetMode(out); }
    HRESULT put_mode(GeoConnectModeEnum value) override { return Connection().PutMode(value); }
    HRESULT get_Provider(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Provider(BSTR) override { return E_NOTIMPL; }
    HRESULT get_State(LONG* out) override { return Connection().GetState(out); }
    HRESULT OpenSchema(LONG, VARIANT, VARIANT, IGeoRecordset**) override { return E_NOTIMPL; }
    HRESULT Cancel() override { return E_NOTIMPL; }
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) override { return GeoGetTypeInfoCount(pctinfo); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo != nullptr) {
            *ppTInfo = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                          DISPID* rgDispId) override {
        return GeoConnectionIDsOfNames(rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr) override {
        return InvokeGeoConnection(*this, nullptr, dispIdMember, riid, wFlags, pDispParams,
                                   pVarResult, puArgErr);
    }

protected:
    GeoConnectionPart() = default;
    ~GeoConnectionPart() = default;

private:
    Derived& Connection() noexcept { return static_cast<Derived&>(*this); }
};

template <class Derived> class GeoResultLimitPart : public IGeoResultLimit {
public:
    HRESULT get_ExceedsResultLimit(VARIANT_BOOL* out) override {
        return static_cast<Derived&>(*this).GetExceedsResultLimit(out);
    }
    HRESULT get_ResultLimit(LONG* out) override {
        return static_cast<Derived&>(*this).GetResultLimit(out);
    }
    HRESULT put_ResultLimit(LONG value) override {
        return static_cast<Derived&>(*this).PutResultLimit(value);
    }
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) override { return GeoGetTypeInfoCount(pctinfo); }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo != nullptr) {
            *ppTInfo = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                          DISPID* rgDispId) override {
        return GeoResultLimitIDsOfNames(rgszNames, cNames, rgDispId);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr) override {
        return InvokeGeoResultLimit(*this, dispIdMember, riid, wFlags, pDispParams, pVarResult,
                                    puArgErr);
    }

protected:
    GeoResultLimitPart() = default;
    ~GeoResultLimitPart() = default;
};

// The component object of a connection class Core (CLayerGeoConnection or a class derived from
// it): IGeoConnection (the identity), IGeoResultLimit and ISupportErrorInfo, then Own....
template <class Derived, class Core, class... Own>
class GeoConnectionObject
    : public ComObject<Derived, GeoConnectionPart<Derived>, GeoResultLimitPart<Derived>,
                       ISupportErrorInfo, Own...>,
      public Core {
public:
    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == IID_IGeoConnection || riid == IID_IGeoResultLimit ? S_OK : S_FALSE;
    }
    // IDispatch of both dual interfaces, once for callers of the object itself.
    HRESULT GetTypeInfoCount(UINT* pctinfo) override { return GeoGetTypeInfoCount(pctinfo); }
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override {
        return GeoConnectionPart<Derived>::GetTypeInfo(iTInfo, lcid, ppTInfo);
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                          DISPID* rgDispId) override {
        return GeoConnectionIDsOfNames(rgszNames, cNames, rgDispId, true);
    }
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                   VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr) override {
        return InvokeGeoConnection(*static_cast<IGeoConnection*>(this),
                                   static_cast<IGeoResultLimit*>(this), dispIdMember, riid, wFlags,
                                   pDispParams, pVarResult, puArgErr);
    }

protected:
    GeoConnectionObject() = default;
    ~GeoConnectionObject() override = default;
    IGeoConnection* Self() noexcept override { return this; }
};

} // namespace layers
