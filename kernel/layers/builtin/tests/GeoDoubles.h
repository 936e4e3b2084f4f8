/*
 * Lets a test play the database side of a lookup without a map. The test fills the public fields
 * of StubConnection; the code under test calls Execute, which stores the command text unparsed and
 * wraps copies of the rows in a new StubRecordset; GetRows then hands these over as one VARIANT.
 * The query text has no influence on the answer, so a test checks the text through commands and
 * the handling of results through rows or packed. The unused-parameter warning is switched off for
 * these classes only and restored at the end.
 */
#pragma once
// Doubles of the geo connection and its recordset for the street model's segment lookup: the
// connection records the command texts it executes and answers a recordset that holds the
// rows (point lists or packed records) it was given; every other member answers E_NOTIMPL.

#include "interfaces/kernel/GeoInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"

#include <algorithm>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace geodoubles {

// Rows of one "Points" column: each row is a list of x, y values.
using PointRows = std::vector<std::vector<int32_t>>;
// The packed rows of "SELECT *": the row count (int32) and the packed records.
using PackedRows = std::vector<uint8_t>;

// Has no cursor and no fields: its content is fixed at construction and leaves it through GetRows
// alone.
class StubRecordset final : public ComObject<StubRecordset, IGeoRecordset> {
public:
    // Both arguments are taken by value and moved in, so the recordset owns its data and later
    // changes to the caller's lists do not reach it.
    StubRecordset(PointRows rows, PackedRows packed)
        : m_rows(std::move(rows)), m_packed(std::move(packed)) {}
    // Depends on the stored data only and does not turn true after GetRows, so a reader must take
    // everything in one call instead of looping until EOF. A packed buffer with just a zero row
    // count is four bytes long, hence not empty, and reports that there are rows.
    HRESULT get_EOF(VARIANT_BOOL* out) override {
        *out = m_rows.empty() && m_packed.empty() ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // The packed bytes when there are any, else a fields x rows array of VARIANTs, each
    // holding a VT_I4 array.
    HRESULT GetRows(LONG rows, VARIANT start, VARIANT fields, VARIANT* out) override {
        // The arguments rows, start and fields are ignored: each call delivers the full content
        // from the beginning.
        if (!m_packed.empty()) {
            // The bytes go out as given, so the test itself must put a row count in front that
            // fits the records.
            SAFEARRAY* bytes =
                SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(m_packed.size()));
            void* data = nullptr;
            // Access locks the array and yields its storage for one bulk copy; it must be matched
            // by the unaccess call, since a locked array cannot be destroyed.
            SafeArrayAccessData(bytes, &data);
            std::copy(m_packed.begin(), m_packed.end(), static_cast<uint8_t*>(data));
            SafeArrayUnaccessData(bytes);
            // The VARIANT is overwritten without being cleared, so the caller passes one that owns
            // nothing. Afterwards the array belongs to the caller, who frees it with VariantClear.
            out->vt = VT_ARRAY | VT_UI1;
            out->parray = bytes;
            return S_OK;
        }
        // Each bound is an element count and a lower bound. Three rows give one field by three
        // rows, with indices {0, 0} to {0, 2}. With no rows the second dimension has zero elements
        // and the loop below does not run.
        SAFEARRAYBOUND bounds[2] = {{1, 0}, {static_cast<ULONG>(m_rows.size()), 0}};
        SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
        for (size_t r = 0; r < m_rows.size(); ++r) {
            VARIANT cell;
            VariantInit(&cell);
            cell.vt = VT_ARRAY | VT_I4;
            // The coordinates stay flat: the row {10, 20, 30, 40} becomes a vector of four
            // integers, which stands for the two points (10, 20) and (30, 40).
            cell.parray = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(m_rows[r].size()));
            for (LONG i = 0; i < static_cast<LONG>(m_rows[r].size()); ++i) {
                // Putting an element copies the integer behind the pointer, so m_rows stays
                // unchanged for another call.
                SafeArrayPutElement(cell.parray, &i, &m_rows[r][static_cast<size_t>(i)]);
            }
            // The indices follow the order of the bounds, field first and row second; swapped, the
            // second row would already fall outside the single field.
            LONG at[2] = {0, static_cast<LONG>(r)};
            SafeArrayPutElement(array, at, &cell);
            // The put above stored a copy of the cell including its inner array, so the local one
            // must be released here or each row would leak an array.
            VariantClear(&cell);
        }
        out->vt = VT_ARRAY | VT_VARIANT;
        out->parray = array;
        return S_OK;
    }
    // From here to the last method nothing is simulated: arguments are ignored and out parameters
    // are left untouched, so a caller that skips the HRESULT sees only what it had put there
    // itself.
    HRESULT GetTypeInfoCount(UINT* count) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* ids) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, UINT* arg) override {
        return E_NOTIMPL;
    }
    HRESULT get_Properties(IGeoProperties** out) override { return E_NOTIMPL; }
    HRESULT get_AbsolutePosition(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_AbsolutePosition(LONG value) override { return E_NOTIMPL; }
    HRESULT putref_ActiveConnection(IDispatch* connection) override { return E_NOTIMPL; }
    HRESULT put_ActiveConnection(VARIANT connection) override { return E_NOTIMPL; }
    HRESULT get_ActiveConnection(VARIANT* out) override { return E_NOTIMPL; }
    HRESULT get_BOF(VARIANT_BOOL* out) override { return E_NOTIMPL; }
    HRESULT get_Bookmark(VARIANT* out) override { return E_NOTIMPL; }
    HRESULT put_Bookmark(VARIANT value) override { return E_NOTIMPL; }
    HRESULT get_CacheSize(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_CacheSize(LONG value) override { return E_NOTIMPL; }
    HRESULT get_CursorType(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_CursorType(LONG value) override { return E_NOTIMPL; }
    // Code that reads values field by field gets nothing here; it has to go through GetRows.
    HRESULT get_Fields(IGeoFields** out) override { return E_NOTIMPL; }
    HRESULT get_LockType(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_LockType(LONG value) override { return E_NOTIMPL; }
    HRESULT get_MaxRecords(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_MaxRecords(LONG value) override { return E_NOTIMPL; }
    // The number of rows has to come from the array bounds or from the count in the packed bytes.
    HRESULT get_RecordCount(LONG* out) override { return E_NOTIMPL; }
    HRESULT putref_Source(IDispatch* source) override { return E_NOTIMPL; }
    HRESULT put_Source(BSTR source) override { return E_NOTIMPL; }
    HRESULT get_Source(VARIANT* out) override { return E_NOTIMPL; }
    HRESULT AddNew(VARIANT fieldList, VARIANT values) override { return E_NOTIMPL; }
    HRESULT CancelUpdate() override { return E_NOTIMPL; }
    // Closing fails as well, so code under test must not depend on its success; the data is freed
    // with the object.
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT Delete(LONG affectRecords) override { return E_NOTIMPL; }
    HRESULT Move(LONG numRecords, VARIANT start) override { return E_NOTIMPL; }
    // There is no current row to move, and moving does not affect what GetRows or get_EOF answer.
    HRESULT MoveNext() override { return E_NOTIMPL; }
    HRESULT MovePrevious() override { return E_NOTIMPL; }
    HRESULT MoveFirst() override { return E_NOTIMPL; }
    HRESULT MoveLast() override { return E_NOTIMPL; }
    // A recordset is usable from construction on and cannot be opened again with another source.
    HRESULT Open(VARIANT source, VARIANT activeConnection, LONG cursorType, LONG lockType,
                 LONG options) override {
        return E_NOTIMPL;
    }
    HRESULT Requery(LONG options) override { return E_NOTIMPL; }
    HRESULT _xResync(LONG affectRecords) override { return E_NOTIMPL; }
    HRESULT Update(VARIANT fields, VARIANT values) override { return E_NOTIMPL; }
    HRESULT get_AbsolutePage(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_AbsolutePage(LONG value) override { return E_NOTIMPL; }
    HRESULT get_EditMode(LONG* out) override { return E_NOTIMPL; }
    HRESULT get_Filter(VARIANT* out) override { return E_NOTIMPL; }
    HRESULT put_Filter(VARIANT value) override { return E_NOTIMPL; }
    HRESULT get_PageCount(LONG* out) override { return E_NOTIMPL; }
    HRESULT get_PageSize(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_PageSize(LONG value) override { return E_NOTIMPL; }
    HRESULT get_Sort(BSTR* out) override { return E_NOTIMPL; }
    HRESULT put_Sort(BSTR value) override { return E_NOTIMPL; }
    HRESULT get_Status(LONG* out) override { return E_NOTIMPL; }
    HRESULT get_State(LONG* out) override { return E_NOTIMPL; }
    HRESULT _xClone(IGeoRecordset** out) override { return E_NOTIMPL; }
    HRESULT UpdateBatch(LONG affectRecords) override { return E_NOTIMPL; }
    HRESULT CancelBatch(LONG affectRecords) override { return E_NOTIMPL; }
    HRESULT get_CursorLocation(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_CursorLocation(LONG value) override { return E_NOTIMPL; }
    HRESULT NextRecordset(VARIANT* recordsAffected, IGeoRecordset** out) override {
        return E_NOTIMPL;
    }
    HRESULT Supports(LONG cursorOptions, VARIANT_BOOL* out) override { return E_NOTIMPL; }
    HRESULT get_Collect(VARIANT index, VARIANT* out) override { return E_NOTIMPL; }
    HRESULT put_Collect(VARIANT index, VARIANT value) override { return E_NOTIMPL; }
    HRESULT get_MarshalOptions(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_MarshalOptions(LONG value) override { return E_NOTIMPL; }
    HRESULT Find(BSTR criteria, LONG skipRecords, LONG searchDirection, VARIANT start) override {
        return E_NOTIMPL;
    }
    HRESULT Cancel() override { return E_NOTIMPL; }
    HRESULT get_DataSource(IUnknown** out) override { return E_NOTIMPL; }
    HRESULT putref_DataSource(IUnknown* source) override { return E_NOTIMPL; }
    HRESULT Save(VARIANT destination, LONG persistFormat) override { return E_NOTIMPL; }
    HRESULT get_ActiveCommand(IDispatch** out) override { return E_NOTIMPL; }
    HRESULT put_StayInSync(VARIANT_BOOL value) override { return E_NOTIMPL; }
    HRESULT get_StayInSync(VARIANT_BOOL* out) override { return E_NOTIMPL; }
    HRESULT GetString(LONG stringFormat, LONG numRows, BSTR columnDelimiter, BSTR rowDelimiter,
                      BSTR nullExpr, BSTR* out) override {
        return E_NOTIMPL;
    }
    HRESULT get_DataMember(BSTR* out) override { return E_NOTIMPL; }
    HRESULT put_DataMember(BSTR value) override { return E_NOTIMPL; }
    HRESULT CompareBookmarks(VARIANT first, VARIANT second, LONG* out) override {
        return E_NOTIMPL;
    }
    HRESULT Clone(LONG lockType, IGeoRecordset** out) override { return E_NOTIMPL; }
    HRESULT Resync(LONG affectRecords, LONG resyncValues) override { return E_NOTIMPL; }

private:
    // Used only when m_packed is empty.
    PointRows m_rows;
    PackedRows m_packed;
};

// The fields are public so that a test can set them before the call and inspect them after it. No
// method but Execute changes any of them.
class StubConnection final : public ComObject<StubConnection, IGeoConnection> {
public:
    // Open by default; a test that needs another state assigns it. Execute does not look at it and
    // answers in any state.
    LONG state = geoStateOpen;
    // Copied at each Execute, so a change made between two calls shows up in the second recordset
    // but not in the first.
    PointRows rows;
    // Takes precedence over rows when both are filled; leave it empty to test the point lists.
    PackedRows packed;
    // Grows by one entry per Execute in call order and is not cleared here, so after two lookups
    // commands[0] is the first text and commands[1] the second.
    std::vector<std::u16string> commands;

    HRESULT get_State(LONG* out) override {
        *out = state;
        return S_OK;
    }
    HRESULT Execute(BSTR commandText, VARIANT* recordsAffected, LONG options,
                    IGeoRecordset** out) override {
        // The length is read from the BSTR itself, so the text is kept whole even if it contains a
        // null character.
        commands.emplace_back(commandText, SysStringLen(commandText));
        *out = MakeComObject<StubRecordset>(rows, packed).Detach();
        // Any text succeeds, and recordsAffected is not written. Detach has passed the new
        // object's reference to the caller, who must release it.
        return S_OK;
    }
    // The remaining members only refuse, as in the recordset, and record nothing in commands.
    HRESULT GetTypeInfoCount(UINT* count) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                          DISPID* ids) override {
        return E_NOTIMPL;
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* excep, UINT* arg) override {
        return E_NOTIMPL;
    }
    HRESULT get_Properties(IGeoProperties** out) override { return E_NOTIMPL; }
    HRESULT get_ConnectionString(BSTR* out) override { return E_NOTIMPL; }
    HRESULT put_ConnectionString(BSTR text) override { return E_NOTIMPL; }
    HRESULT get_CommandTimeout(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_CommandTimeout(LONG value) override { return E_NOTIMPL; }
    HRESULT get_ConnectionTimeout(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_ConnectionTimeout(LONG value) override { return E_NOTIMPL; }
    HRESULT get_Version(BSTR* out) override { return E_NOTIMPL; }
    // Leaves state as it is: only the test itself can make the connection look closed.
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT BeginTrans(LONG* level) override { return E_NOTIMPL; }
    HRESULT CommitTrans() override { return E_NOTIMPL; }
    HRESULT RollbackTrans() override { return E_NOTIMPL; }
    // Not needed, because the connection reports itself open as soon as it is created.
    HRESULT Open(BSTR connectionString, BSTR userId, BSTR password, LONG options) override {
        return E_NOTIMPL;
    }
    HRESULT get_Errors(IDispatch** out) override { return E_NOTIMPL; }
    HRESULT get_DefaultDatabase(BSTR* out) override { return E_NOTIMPL; }
    HRESULT put_DefaultDatabase(BSTR value) override { return E_NOTIMPL; }
    HRESULT get_IsolationLevel(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_IsolationLevel(LONG value) override { return E_NOTIMPL; }
    HRESULT get_Attributes(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_Attributes(LONG value) override { return E_NOTIMPL; }
    HRESULT get_CursorLocation(LONG* out) override { return E_NOTIMPL; }
    HRESULT put_CursorLocation(LONG value) override { return E_NOTIMPL; }
    HRESULT get_mode(GeoConnectModeEnum* out) override { return E_NOTIMPL; }
    HRESULT put_mode(GeoConnectModeEnum value) override { return E_NOTIMPL; }
    HRESULT get_Provider(BSTR* out) override { return E_NOTIMPL; }
    HRESULT put_Provider(BSTR value) override { return E_NOTIMPL; }
    // Gives no recordset, which leaves Execute as the one way to get rows.
    HRESULT OpenSchema(LONG schema, VARIANT restrictions, VARIANT schemaId,
                       IGeoRecordset** out) override {
        return E_NOTIMPL;
    }
    HRESULT Cancel() override { return E_NOTIMPL; }
};

} // namespace geodoubles

#pragma GCC diagnostic pop
