#pragma once
// The recordset of the geo query language: an ADO-shaped cursor over the objects of one layer
// that satisfy a query text such as SELECT * WHERE CATEGORY IN (1, 5).
//
// Open parses the text into a select list and a predicate tree (the parser base), then fetches
// the first row by asking the root for the next matching object, into the layer's record (made
// once per open by CreateRecord). With the option bit 0x20 the first fetch runs on a worker
// thread while the state reads 8 (fetching); every later call that takes the lock waits for it.
// The worker holds a reference to the recordset for the thread's whole life, so a client that
// releases the recordset during an asynchronous open never frees it under the worker.
//
// A predicate tree that cannot answer (GeoPredicate::Failure: its hits cannot be placed on the
// map) makes the first fetch fail with that text: Open and MoveFirst answer E_FAIL and the
// recordset is at its end, so a caller never reads the failure as "nothing found".
//
// Rows are read with MoveFirst, MoveNext and get_EOF, or many at a time with GetRows: after
// SELECT * as records serialised back to back behind a row count in byte arrays of 32 768
// bytes (a larger first row comes alone in an array of its size plus 4), after named columns
// as a two-dimensional VARIANT array, element (column, row). ORDER BY is kept, never applied.
// The record's columns are its column model (GetColumns, GetColumnGroup, GetColumnValue); a
// selected name that matches no column gives empty values. get_Fields hands out a new field
// collection over the column list (GeoFields.h); the field masks of the selected columns tell
// the searches which fields the rows need.
//
// Only opening, forward moves, EOF, the state, the fields, GetRows, the source text, the active
// connection, Close and Cancel are served; every other method answers E_NOTIMPL. Failures are set
// as error info (IID_IGeoRecordset where the method's message concerns the interface) and logged on
// "CVN.KE". Every method but get_State and Cancel holds the recordset's mutex for its whole
// run, so one may call another on the same thread. Cancel may come from any thread while a
// fetch runs: it takes only the lock of the predicate tree, which Open and MoveFirst hold while
// they clear, build or reset the tree.
//
// A layer derives its recordset from this class, adds reference counting (the IUnknown
// methods stay pure here) and overrides CreateRecord and the predicate factories it supports.

#include "common/bstr/ExtBSTR.h"
#include "common/sync/SyncObject.h"
#include "common/thread/WorkerThread.h"
#include "interfaces/kernel/GeoInterfaces.h"
#include "kernel/geoquery/GeoQueryParser.h"
#include "kernel/layers/GeoProperties.h"
#include "kernel/layers/GeoRecordBase.h"
#include "platform/com/ComPtr.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CDataAccess;

namespace layers {
class CLayerGeoConnection;
}

namespace geoquery {

class CGeoRecordset : public IGeoRecordset, public layers::CGeo, public GeoQueryParser {
public:
    // Open's option bit for a first fetch on the worker thread.
    static constexpr LONG kAsyncFetch = 0x20;
    static constexpr int32_t kRowBufferSize = 32768;
    static constexpr int32_t kRowGrowth = 10000;

    CGeoRecordset();
    ~CGeoRecordset() override;
    CGeoRecordset(const CGeoRecordset&) = delete;
    CGeoRecordset& operator=(const CGeoRecordset&) = delete;
    CGeoRecordset(CGeoRecordset&&) = delete;
    CGeoRecordset& operator=(CGeoRecordset&&) = delete;

    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) noexcept override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) noexcept override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) noexcept override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) noexcept override;
    // _Geo
    HRESULT get_Properties(IGeoProperties** out) noexcept override;

    // IGeoRecordset: the served methods.
    HRESULT put_ActiveConnection(VARIANT connection) noexcept override;
    HRESULT get_ActiveConnection(VARIANT* out) noexcept override;
    HRESULT put_Source(BSTR source) noexcept override;
    HRESULT get_Source(VARIANT* out) noexcept override;
    HRESULT Open(VARIANT source, VARIANT activeConnection, LONG cursorType, LONG lockType,
                 LONG options) noexcept override;
    HRESULT Close() noexcept override;
    HRESULT MoveFirst() noexcept override;
    HRESULT MoveNext() noexcept override;
    HRESULT MovePrevious() noexcept override;
    HRESULT get_EOF(VARIANT_BOOL* out) noexcept override;
    HRESULT GetRows(LONG rows, VARIANT start, VARIANT fields, VARIANT* out) noexcept override;
    HRESULT get_Fields(IGeoFields** out) noexcept override;
    HRESULT get_State(LONG* out) noexcept override;
    HRESULT Cancel() noexcept override;

    // IGeoRecordset: not served (E_NOTIMPL).
    HRESULT get_AbsolutePosition(LONG* out) noexcept override;
    HRESULT put_AbsolutePosition(LONG value) noexcept override;
    HRESULT putref_ActiveConnection(IDispatch* connection) noexcept override;
    HRESULT get_BOF(VARIANT_BOOL* out) noexcept override;
    HRESULT get_Bookmark(VARIANT* out) noexcept override;
    HRESULT put_Bookmark(VARIANT value) noexcept override;
    HRESULT get_CacheSize(LONG* out) noexcept override;
    HRESULT put_CacheSize(LONG value) noexcept override;
    HRESULT get_CursorType(LONG* out) noexcept override;
    HRESULT put_CursorType(LONG value) noexcept override;
    HRESULT get_LockType(LONG* out) noexcept override;
    HRESULT put_LockType(LONG value) noexcept override;
    HRESULT get_MaxRecords(LONG* out) noexcept override;
    HRESULT put_MaxRecords(LONG value) noexcept override;
    HRESULT get_RecordCount(LONG* out) noexcept override;
    HRESULT putref_Source(IDispatch* source) noexcept override;
    HRESULT AddNew(VARIANT fieldList, VARIANT values) noexcept override;
    HRESULT CancelUpdate() noexcept override;
    HRESULT Delete(LONG affectRecords) noexcept override;
    HRESULT Move(LONG numRecords, VARIANT start) noexcept override;
    HRESULT MoveLast() noexcept override;
    HRESULT Requery(LONG options) noexcept override;
    HRESULT _xResync(LONG affectRecords) noexcept override;
    HRESULT Update(VARIANT fields, VARIANT values) noexcept override;
    HRESULT get_AbsolutePage(LONG* out) noexcept override;
    HRESULT put_AbsolutePage(LONG value) noexcept override;
    HRESULT get_EditMode(LONG* out) noexcept override;
    HRESULT get_Filter(VARIANT* out) noexcept override;
    HRESULT put_Filter(VARIANT value) noexcept override;
    HRESULT get_PageCount(LONG* out) noexcept override;
    HRESULT get_PageSize(LONG* out) noexcept override;
    HRESULT put_PageSize(LONG value) noexcept override;
    HRESULT get_Sort(BSTR* out) noexcept override;
    HRESULT put_Sort(BSTR value) noexcept override;
    HRESULT get_Status(LONG* out) noexcept override;
    HRESULT _xClone(IGeoRecordset** out) noexcept override;
    HRESULT UpdateBatch(LONG affectRecords) noexcept override;
    HRESULT CancelBatch(LONG affectRecords) noexcept override;
    HRESULT get_CursorLocation(LONG* out) noexcept override;
    HRESULT put_CursorLocation(LONG value) noexcept override;
    HRESULT NextRecordset(VARIANT* recordsAffected, IGeoRecordset** out) noexcept override;
    HRESULT Supports(LONG cursorOptions, VARIANT_BOOL* out) noexcept override;
    HRESULT get_Collect(VARIANT index, VARIANT* out) noexcept override;
    HRESULT put_Collect(VARIANT index, VARIANT value) noexcept override;
    HRESULT get_MarshalOptions(LONG* out) noexcept override;
    HRESULT put_MarshalOptions(LONG value) noexcept override;
    HRESULT Find(BSTR criteria, LONG skipRecords, LONG searchDirection,
                 VARIANT start) noexcept override;
    HRESULT get_DataSource(IUnknown** out) noexcept override;
    HRESULT putref_DataSource(IUnknown* source) noexcept override;
    HRESULT Save(VARIANT destination, LONG persistFormat) noexcept override;
    HRESULT get_ActiveCommand(IDispatch** out) noexcept override;
    HRESULT put_StayInSync(VARIANT_BOOL value) noexcept override;
    HRESULT get_StayInSync(VARIANT_BOOL* out) noexcept override;
    HRESULT GetString(LONG stringFormat, LONG numRows, BSTR columnDelimiter, BSTR rowDelimiter,
                      BSTR nullExpr, BSTR* out) noexcept override;
    HRESULT get_DataMember(BSTR* out) noexcept override;
    HRESULT put_DataMember(BSTR value) noexcept override;
    HRESULT CompareBookmarks(VARIANT first, VARIANT second, LONG* out) noexcept override;
    HRESULT Clone(LONG lockType, IGeoRecordset** out) noexcept override;
    HRESULT Resync(LONG affectRecords, LONG resyncValues) noexcept override;

    // Run by the derived class when the last reference goes: Close.
    virtual void FinalRelease() noexcept;
    // The hook after a connection was bound: takes the layer model behind it (none when the
    // connection is not a layer model); S_OK.
    virtual HRESULT OnActiveConnection();
    // The open files of the connection's layer model, handed to the layer's searches; null
    // without a layer model. Borrowed from the model, valid while the connection stays open.
    const std::vector<CDataAccess*>* GetLayerData() const noexcept;
    // The total rectangle of the connection's layer model; the parser's empty rectangle
    // without one.
    void GetExtent(GeoRect& out) override;

    // The current row's column `index` (the field objects read it).
    virtual HRESULT RecordGetActualSize(int32_t index, LONG* out) noexcept;
    virtual HRESULT RecordGetValue(int32_t index, VARIANT* out) noexcept;
    virtual HRESULT RecordPutValue(int32_t index, VARIANT value) noexcept;
    virtual HRESULT RecordGetOriginalValue(int32_t index, VARIANT* out) noexcept;
    virtual HRESULT RecordGetUnderlyingValue(int32_t index, VARIANT* out) noexcept;

    // For each column of a row, in row order, the record's column index (-1: none).
    const std::vector<int32_t>& ColumnList() const noexcept { return m_columns; }
    IGeoConnection* Connection() const noexcept { return m_connection.Get(); }

protected:
    // Drops the record, the parse results and the predicate tree; closed and EOF.
    virtual void ResetResults();
    // Called first by get_EOF, GetRows, MoveFirst and get_State; empty here.
    virtual void WaitForFetch();
    // The layer's record factory.
    virtual std::unique_ptr<layers::GeoRecordBase> CreateRecord() = 0;
    virtual int32_t GetRowBufferSize() const { return kRowBufferSize; }
    virtual bool BuildColumnList();
    // Fills the recordset from a ready predicate tree instead of a query text: every column of
    // the record selected in table order, rows handed to GetRows as VARIANTs, the first row
    // fetched (an S_FALSE of that fetch becomes S_OK). Without root it stays closed (S_OK).
    // With async the state becomes 8 (fetching) instead and the first fetch is left to
    // StartFetch, which the caller runs once it has released the lock. The caller holds the
    // recordset's lock.
    HRESULT FillFromRoot(std::unique_ptr<GeoPredicate> root, bool async = false);
    // Starts the first fetch of an asynchronous open on the worker thread and returns once the
    // worker holds the lock. The caller must not hold the recordset's lock.
    void StartFetch();
    CSyncMutex& RecordsetLock() noexcept { return m_lock; }
    LONG CurrentState() const noexcept { return m_state.load(); }
    virtual int32_t GetRequiredFieldMask();

    // Runs the first fetch of an asynchronous open. It is started with the recordset as its
    // owner, so the thread holds a reference to the recordset while it runs; when that is the
    // last one, the recordset goes on this thread, which then waits for nothing.
    class FetchThread : public WorkerThread {
    public:
        explicit FetchThread(CGeoRecordset& owner) noexcept : m_owner(owner) {}
        ~FetchThread() override;
        FetchThread(const FetchThread&) = delete;
        FetchThread& operator=(const FetchThread&) = delete;
        FetchThread(FetchThread&&) = delete;
        FetchThread& operator=(FetchThread&&) = delete;

    protected:
        bool Run() override;

    private:
        CGeoRecordset& m_owner;
    };

private:
    // Answers in startFetch whether the caller must start the first fetch on the worker.
    HRESULT OpenLocked(const VARIANT& source, LONG options, bool& startFetch);
    HRESULT GetRowsBytes(LONG rows, VARIANT* out);
    HRESULT GetRowsVariants(LONG rows, VARIANT* out);
    void EnsureRecord();

    CSyncMutex m_lock;
    // Held wherever the predicate tree is built, reordered, replaced or deleted, and by Cancel
    // while it walks the tree: Cancel does not take m_lock, which a running fetch holds.
    std::mutex m_treeLock;
    // Set by the worker's first fetch once it holds the lock.
    CSyncEvent m_fetchStarted{FALSE};
    bool m_bEOF = true;
    std::vector<int32_t> m_columns;
    ComPtr<IGeoConnection> m_connection;
    std::atomic<LONG> m_state{geoStateClosed};
    ExtBSTR m_source;
    std::unique_ptr<layers::GeoRecordBase> m_record;
    // The layer model behind m_connection, which keeps it alive.
    layers::CLayerGeoConnection* m_model = nullptr;
    // Declared last so that its destructor, which waits for a running fetch, runs first.
    std::unique_ptr<FetchThread> m_worker;
};

} // namespace geoquery
