#pragma once
// A recording geo recordset for the searches that run on a layer's recordsets: it captures the
// source text of every Open, the row count of every GetRows and the number of Close calls, and
// answers prepared GetRows results one after the other. get_EOF reads true once every prepared
// answer is handed out (or from the start with none prepared); a GetRows beyond them fails with
// E_FAIL and leaves its out value alone, as the recordset does at the end of its rows. Set
// keepAnswering to answer the last prepared result again and again while get_EOF stays false.
// Every other member answers E_NOTIMPL.
//
// The table builders make the result tables of the layer searches: two-dimensional arrays of
// VARIANT indexed (field, row) with lower bounds 0.
//
// One thread at a time.

#include "interfaces/kernel/GeoInterfaces.h"
#include "platform/com/ComObject.h"
#include "testing/doubles/FakeNotUsed.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

// One cell of a built table.
struct TableCell {
    enum class Kind { Empty, Long, ULong, Text, Longs } kind = Kind::Empty;
    int32_t number = 0;
    std::u16string text;
    std::vector<int32_t> longs;

    static TableCell Empty() { return {}; }
    static TableCell Long(int32_t v) { return {Kind::Long, v, {}, {}}; }
    static TableCell ULong(uint32_t v) { return {Kind::ULong, static_cast<int32_t>(v), {}, {}}; }
    static TableCell Text(std::u16string v) { return {Kind::Text, 0, std::move(v), {}}; }
    static TableCell Longs(std::vector<int32_t> v) { return {Kind::Longs, 0, {}, std::move(v)}; }
};

// A table of the given rows, each with the same number of fields; fields gives that number
// when there are no rows. The caller clears the returned VARIANT.
VARIANT MakeTable(const std::vector<std::vector<TableCell>>& rows, int32_t fields);

// The two-field ID table: IDHIGH, IDLOW (VT_I4).
struct ObjectId {
    int32_t high = 0;
    int32_t low = 0;
};
VARIANT IdTable(const std::vector<ObjectId>& ids);
// The three-field filtered table: IDHIGH, IDLOW (VT_I4), IDLOW again (VT_UI4).
VARIANT FilteredTable(const std::vector<ObjectId>& ids);
// The four-field nearest table: IDHIGH, IDLOW, distance (VT_I4), IDLOW (VT_UI4).
struct NearestHit {
    ObjectId id;
    int32_t distance = 0;
};
VARIANT NearestTable(const std::vector<NearestHit>& hits);
// A candidate row: its points (x, y alternating; none for VT_EMPTY) and its reference text
// (none for VT_EMPTY).
struct CandidateRow {
    ObjectId id;
    std::optional<std::vector<int32_t>> points;
    std::optional<std::u16string> reference;
};
// The rows of a candidate table, for a prepared answer of the recording recordset.
using TableRows = std::vector<std::vector<TableCell>>;
TableRows CandidateRows(const std::vector<CandidateRow>& rows);
// A packed block of "SELECT *": the record count, then the records' bytes.
std::vector<uint8_t> PackedBlock(int32_t count, const std::vector<uint8_t>& records);

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class RecordingGeoRecordset final : public ComObject<RecordingGeoRecordset, IGeoRecordset> {
public:
    struct Answer {
        std::optional<std::vector<std::vector<TableCell>>> table; // a table of VARIANT
        int32_t fields = 2;                                       // of a table of no rows
        std::optional<std::vector<uint8_t>> packed;               // a packed block
        HRESULT failure = S_OK;                                   // a failing GetRows
    };

    std::vector<std::u16string> sources;
    std::vector<LONG> fetches; // the row counts GetRows was asked for
    int closes = 0;
    std::vector<Answer> answers;
    bool keepAnswering = false;

    static Answer Table(std::vector<std::vector<TableCell>> rows, int32_t fields = 2) {
        Answer a;
        a.table = std::move(rows);
        a.fields = fields;
        return a;
    }
    static Answer Packed(std::vector<uint8_t> bytes) {
        Answer a;
        a.packed = std::move(bytes);
        return a;
    }
    static Answer Failure(HRESULT hr) {
        Answer a;
        a.failure = hr;
        return a;
    }

    HRESULT Open(VARIANT source, VARIANT activeConnection, LONG cursorType, LONG lockType,
                 LONG options) override;
    HRESULT Close() override;
    HRESULT get_EOF(VARIANT_BOOL* out) override;
    HRESULT GetRows(LONG rows, VARIANT start, VARIANT fields, VARIANT* out) override;

    CARTAVION_FAKE_NOT_USED(GetTypeInfoCount(UINT* count))
    CARTAVION_FAKE_NOT_USED(GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info))
    CARTAVION_FAKE_NOT_USED(GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                          DISPID* ids))
    CARTAVION_FAKE_NOT_USED(Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                   UINT* arg))
    CARTAVION_FAKE_NOT_USED(get_Properties(IGeoProperties** out))
    CARTAVION_FAKE_NOT_USED(get_AbsolutePosition(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_AbsolutePosition(LONG value))
    CARTAVION_FAKE_NOT_USED(putref_ActiveConnection(IDispatch* connection))
    CARTAVION_FAKE_NOT_USED(put_ActiveConnection(VARIANT connection))
    CARTAVION_FAKE_NOT_USED(get_ActiveConnection(VARIANT* out))
    CARTAVION_FAKE_NOT_USED(get_BOF(VARIANT_BOOL* out))
    CARTAVION_FAKE_NOT_USED(get_Bookmark(VARIANT* out))
    CARTAVION_FAKE_NOT_USED(put_Bookmark(VARIANT value))
    CARTAVION_FAKE_NOT_USED(get_CacheSize(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_CacheSize(LONG value))
    CARTAVION_FAKE_NOT_USED(get_CursorType(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_CursorType(LONG value))
    CARTAVION_FAKE_NOT_USED(get_Fields(IGeoFields** out))
    CARTAVION_FAKE_NOT_USED(get_LockType(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_LockType(LONG value))
    CARTAVION_FAKE_NOT_USED(get_MaxRecords(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_MaxRecords(LONG value))
    CARTAVION_FAKE_NOT_USED(get_RecordCount(LONG* out))
    CARTAVION_FAKE_NOT_USED(putref_Source(IDispatch* source))
    CARTAVION_FAKE_NOT_USED(put_Source(BSTR source))
    CARTAVION_FAKE_NOT_USED(get_Source(VARIANT* out))
    CARTAVION_FAKE_NOT_USED(AddNew(VARIANT fieldList, VARIANT values))
    CARTAVION_FAKE_NOT_USED(CancelUpdate())
    CARTAVION_FAKE_NOT_USED(Delete(LONG affectRecords))
    CARTAVION_FAKE_NOT_USED(Move(LONG numRecords, VARIANT start))
    CARTAVION_FAKE_NOT_USED(MoveNext())
    CARTAVION_FAKE_NOT_USED(MovePrevious())
    CARTAVION_FAKE_NOT_USED(MoveFirst())
    CARTAVION_FAKE_NOT_USED(MoveLast())
    CARTAVION_FAKE_NOT_USED(Requery(LONG options))
    CARTAVION_FAKE_NOT_USED(_xResync(LONG affectRecords))
    CARTAVION_FAKE_NOT_USED(Update(VARIANT fields, VARIANT values))
    CARTAVION_FAKE_NOT_USED(get_AbsolutePage(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_AbsolutePage(LONG value))
    CARTAVION_FAKE_NOT_USED(get_EditMode(LONG* out))
    CARTAVION_FAKE_NOT_USED(get_Filter(VARIANT* out))
    CARTAVION_FAKE_NOT_USED(put_Filter(VARIANT value))
    CARTAVION_FAKE_NOT_USED(get_PageCount(LONG* out))
    CARTAVION_FAKE_NOT_USED(get_PageSize(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_PageSize(LONG value))
    CARTAVION_FAKE_NOT_USED(get_Sort(BSTR* out))
    CARTAVION_FAKE_NOT_USED(put_Sort(BSTR value))
    CARTAVION_FAKE_NOT_USED(get_Status(LONG* out))
    CARTAVION_FAKE_NOT_USED(get_State(LONG* out))
    CARTAVION_FAKE_NOT_USED(_xClone(IGeoRecordset** out))
    CARTAVION_FAKE_NOT_USED(UpdateBatch(LONG affectRecords))
    CARTAVION_FAKE_NOT_USED(CancelBatch(LONG affectRecords))
    CARTAVION_FAKE_NOT_USED(get_CursorLocation(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_CursorLocation(LONG value))
    CARTAVION_FAKE_NOT_USED(NextRecordset(VARIANT* recordsAffected, IGeoRecordset** out))
    CARTAVION_FAKE_NOT_USED(Supports(LONG cursorOptions, VARIANT_BOOL* out))
    CARTAVION_FAKE_NOT_USED(get_Collect(VARIANT index, VARIANT* out))
    CARTAVION_FAKE_NOT_USED(put_Collect(VARIANT index, VARIANT value))
    CARTAVION_FAKE_NOT_USED(get_MarshalOptions(LONG* out))
    CARTAVION_FAKE_NOT_USED(put_MarshalOptions(LONG value))
    CARTAVION_FAKE_NOT_USED(Find(BSTR criteria, LONG skipRecords, LONG searchDirection,
                                 VARIANT start))
    CARTAVION_FAKE_NOT_USED(Cancel())
    CARTAVION_FAKE_NOT_USED(get_DataSource(IUnknown** out))
    CARTAVION_FAKE_NOT_USED(putref_DataSource(IUnknown* source))
    CARTAVION_FAKE_NOT_USED(Save(VARIANT destination, LONG persistFormat))
    CARTAVION_FAKE_NOT_USED(get_ActiveCommand(IDispatch** out))
    CARTAVION_FAKE_NOT_USED(put_StayInSync(VARIANT_BOOL value))
    CARTAVION_FAKE_NOT_USED(get_StayInSync(VARIANT_BOOL* out))
    CARTAVION_FAKE_NOT_USED(GetString(LONG stringFormat, LONG numRows, BSTR columnDelimiter,
                                      BSTR rowDelimiter, BSTR nullExpr, BSTR* out))
    CARTAVION_FAKE_NOT_USED(get_DataMember(BSTR* out))
    CARTAVION_FAKE_NOT_USED(put_DataMember(BSTR value))
    CARTAVION_FAKE_NOT_USED(CompareBookmarks(VARIANT first, VARIANT second, LONG* out))
    CARTAVION_FAKE_NOT_USED(Clone(LONG lockType, IGeoRecordset** out))
    CARTAVION_FAKE_NOT_USED(Resync(LONG affectRecords, LONG resyncValues))

private:
    size_t m_next = 0;
};

#pragma GCC diagnostic pop

} // namespace fixtures
