/*
 * Declares the abstract classes, ids and constants through which hosts query map data. Control
 * starts at IGeoConnection: Open connects, Execute takes a query text and returns an
 * IGeoRecordset, and the recordset's Fields collection gives the columns of the row its cursor
 * stands on. Connection, parameter, field and recordset derive from _Geo and so share the
 * Properties call; the two collections derive from _GeoCollection and add their own Item.
 * Enumerations and flags travel partly as typed enums and partly as LONG, so the constants below
 * are also needed to read plain numbers.
 */
#pragma once
// The kernel's recordset model: a geo connection opened on a map folder runs query texts and
// hands out recordsets; connections, recordsets and fields carry a collection of named, typed
// properties. The interfaces are dual (late-bound callers reach them through IDispatch) and
// their slot order is a binary contract: never reorder.
//
// Every method returns an HRESULT. An in BSTR or VARIANT stays the caller's; an out BSTR,
// VARIANT or interface belongs to the caller afterwards.

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

#include <cstdint>

// These ids differ only in their first group, so compare that part with care when copying one.
// IGeoResultLimit has an unrelated id.
inline constexpr IID IID__GeoCollection = MakeGuid("8932B024-AB83-11D6-8732-00105A376200");
inline constexpr IID IID__Geo = MakeGuid("8932B026-AB83-11D6-8732-00105A376200");
inline constexpr IID IID_IGeoProperties = MakeGuid("8932B027-AB83-11D6-8732-00105A376200");
inline constexpr IID IID_IGeoProperty = MakeGuid("8932B028-AB83-11D6-8732-00105A376200");
inline constexpr IID IID_IGeoParameter = MakeGuid("8932B029-AB83-11D6-8732-00105A376200");
inline constexpr IID IID_IGeoConnection = MakeGuid("8932B02B-AB83-11D6-8732-00105A376200");
inline constexpr IID IID_IGeoRecordset = MakeGuid("8932B02C-AB83-11D6-8732-00105A376200");
inline constexpr IID IID_IGeoFields = MakeGuid("8932B02D-AB83-11D6-8732-00105A376200");
inline constexpr IID IID_IGeoField = MakeGuid("8932B02E-AB83-11D6-8732-00105A376200");
inline constexpr IID IID_IGeoResultLimit = MakeGuid("270CB1C6-85FF-4B99-858C-8661E21847A8");

// Access and sharing are separate bits meant to be combined: reading while denying others write
// access is 1 | 8 = 9.
enum GeoConnectModeEnum : int32_t {
    geoModeUnknown = 0,
    geoModeRead = 1,
    geoModeWrite = 2,
    // Equals geoModeRead | geoModeWrite, so testing the read bit alone also accepts this mode.
    geoModeReadWrite = 3,
    geoModeShareDenyRead = 4,
    geoModeShareDenyWrite = 8,
    // Equals geoModeShareDenyRead | geoModeShareDenyWrite, 4 + 8.
    geoModeShareExclusive = 12,
    geoModeShareDenyNone = 16,
};

// The states above zero are bits that can occur together: open while fetching is 1 | 8 = 9. Test
// them with a mask; only geoStateClosed, being 0, has to be tested by equality.
enum GeoObjectStateEnum : int32_t {
    geoStateClosed = 0,
    geoStateOpen = 1,
    geoStateConnecting = 2,
    geoStateExecuting = 4,
    geoStateFetching = 8,
};

// The value types of properties and fields: the platform's variant and database type numbers.
enum GeoDataTypeEnum : int32_t {
    // The low numbers equal the VARTYPE values, for example 8 for both geoBSTR and VT_BSTR. There
    // is no entry for 1, which is VT_NULL in a variant.
    geoEmpty = 0,
    geoSmallInt = 2,
    geoInteger = 3,
    geoSingle = 4,
    geoDouble = 5,
    geoCurrency = 6,
    geoDate = 7,
    geoBSTR = 8,
    geoIDispatch = 9,
    geoError = 10,
    geoBoolean = 11,
    geoVariant = 12,
    geoIUnknown = 13,
    geoDecimal = 14,
    geoTinyInt = 16,
    geoUnsignedTinyInt = 17,
    geoUnsignedSmallInt = 18,
    geoUnsignedInt = 19,
    geoBigInt = 20,
    geoUnsignedBigInt = 21,
    geoFileTime = 64,
    geoGUID = 72,
    geoBinary = 128,
    geoChar = 129,
    geoWChar = 130,
    geoNumeric = 131,
    geoUserDefined = 132,
    geoDBDate = 133,
    geoDBTime = 134,
    geoDBTimeStamp = 135,
    geoChapter = 136,
    geoDBFileTime = 137,
    geoPropVariant = 138,
    geoVarNumeric = 139,
    geoVarChar = 200,
    geoLongVarChar = 201,
    geoVarWChar = 202,
    geoLongVarWChar = 203,
    geoVarBinary = 204,
    geoLongVarBinary = 205,
    // A flag, not a type of its own: it is combined with an element type, so an array of doubles
    // is 8192 + 5 = 8197. Mask it off before comparing with the entries above.
    geoArray = 8192,
};

// Attribute bits of a property: readable and writable through IGeoProperty.
inline constexpr LONG kGeoPropertyReadable = 0x200;
// Independent of the readable bit: a property with both has 0x600, so check with a mask and not by
// equality.
inline constexpr LONG kGeoPropertyWritable = 0x400;

// Needed ahead of its definition because _Geo returns this type.
class IGeoProperties;

// A collection: its count, a snapshot enumerator of its items and a refresh.
class _GeoCollection : public IDispatch {
public:
    static constexpr const IID& kIid = IID__GeoCollection;
    using Base = IDispatch;

    virtual HRESULT get_count(LONG* c) = 0;
    // The enumerator comes back as IUnknown; ask it for IEnumVARIANT to walk the items. Being a
    // snapshot, it doesn't show items added or removed later, so fetch a new one after a change.
    virtual HRESULT get__NewEnum(IUnknown** out) = 0;
    virtual HRESULT Refresh() = 0;

protected:
    ~_GeoCollection() = default;
};

// The root of every geo object: its property collection.
class _Geo : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Geo;
    using Base = IDispatch;

    virtual HRESULT get_Properties(IGeoProperties** out) = 0;

protected:
    ~_Geo() = default;
};

// A named value with a type and attribute bits. The attributes tell whether the value may be read
// or written, so look at kGeoPropertyReadable and kGeoPropertyWritable before using get_Value or
// put_Value.
class IGeoProperty : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IGeoProperty;
    using Base = IDispatch;

    // The variant belongs to the caller, who releases its content with VariantClear.
    virtual HRESULT get_Value(VARIANT* out) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_name(BSTR* out) = 0;
    virtual HRESULT get_Type(GeoDataTypeEnum* out) = 0;
    virtual HRESULT get_Attributes(LONG* out) = 0;
    virtual HRESULT put_Attributes(LONG value) = 0;

protected:
    ~IGeoProperty() = default;
};

// The count, enumerator and refresh slots are inherited and come before get_Item. A text of digits
// counts as an index, so "3" asks for position 3 and not for a property of that name. Name
// matching differs from IGeoFields: here the case has to agree.
class IGeoProperties : public _GeoCollection {
public:
    static constexpr const IID& kIid = IID_IGeoProperties;
    using Base = _GeoCollection;

    // By index (a number, an empty variant or a text of digits) or by name (case-sensitive).
    virtual HRESULT get_Item(VARIANT index, IGeoProperty** out) = 0;

protected:
    ~IGeoProperties() = default;
};

class IGeoRecordset;

// Opened before it is used for queries. The setting properties and Open overlap, since a
// connection string can be stored through put_ConnectionString or handed to Open.
class IGeoConnection : public _Geo {
public:
    static constexpr const IID& kIid = IID_IGeoConnection;
    using Base = _Geo;

    virtual HRESULT get_ConnectionString(BSTR* out) = 0;
    virtual HRESULT put_ConnectionString(BSTR text) = 0;
    virtual HRESULT get_CommandTimeout(LONG* out) = 0;
    virtual HRESULT put_CommandTimeout(LONG value) = 0;
    virtual HRESULT get_ConnectionTimeout(LONG* out) = 0;
    virtual HRESULT put_ConnectionTimeout(LONG value) = 0;
    virtual HRESULT get_Version(BSTR* out) = 0;
    virtual HRESULT Close() = 0;
    // Two results come back: the variant for the affected records and the recordset, which the
    // caller must release.
    virtual HRESULT Execute(BSTR commandText, VARIANT* recordsAffected, LONG options,
                            IGeoRecordset** out) = 0;
    // Hands back a nesting level; CommitTrans and RollbackTrans take no level, so a caller can't
    // name the transaction it means to end.
    virtual HRESULT BeginTrans(LONG* level) = 0;
    virtual HRESULT CommitTrans() = 0;
    virtual HRESULT RollbackTrans() = 0;
    virtual HRESULT Open(BSTR connectionString, BSTR userId, BSTR password, LONG options) = 0;
    // Typed only as IDispatch, so its members are reached by late binding or after a
    // QueryInterface.
    virtual HRESULT get_Errors(IDispatch** out) = 0;
    virtual HRESULT get_DefaultDatabase(BSTR* out) = 0;
    virtual HRESULT put_DefaultDatabase(BSTR value) = 0;
    virtual HRESULT get_IsolationLevel(LONG* out) = 0;
    virtual HRESULT put_IsolationLevel(LONG value) = 0;
    virtual HRESULT get_Attributes(LONG* out) = 0;
    virtual HRESULT put_Attributes(LONG value) = 0;
    virtual HRESULT get_CursorLocation(LONG* out) = 0;
    virtual HRESULT put_CursorLocation(LONG value) = 0;
    virtual HRESULT get_mode(GeoConnectModeEnum* out) = 0;
    virtual HRESULT put_mode(GeoConnectModeEnum value) = 0;
    virtual HRESULT get_Provider(BSTR* out) = 0;
    virtual HRESULT put_Provider(BSTR value) = 0;
    // A LONG made of GeoObjectStateEnum bits; mask it with geoStateOpen instead of comparing it
    // with 1.
    virtual HRESULT get_State(LONG* out) = 0;
    virtual HRESULT OpenSchema(LONG schema, VARIANT restrictions, VARIANT schemaId,
                               IGeoRecordset** out) = 0;
    virtual HRESULT Cancel() = 0;

protected:
    ~IGeoConnection() = default;
};

// The result limit of a connection's searches; the connection only stores it.
class IGeoResultLimit : public IDispatch {
public:
    // Derived from IDispatch and not from IGeoConnection, so a connection pointer reaches it
    // through QueryInterface and not through a cast.
    static constexpr const IID& kIid = IID_IGeoResultLimit;
    using Base = IDispatch;

    // Read-only, unlike the limit itself, which has a put method below.
    virtual HRESULT get_ExceedsResultLimit(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_ResultLimit(LONG* out) = 0;
    virtual HRESULT put_ResultLimit(LONG value) = 0;

protected:
    ~IGeoResultLimit() = default;
};

// One value handed to a layer recordset (the text predicates read it).
class IGeoParameter : public _Geo {
public:
    static constexpr const IID& kIid = IID_IGeoParameter;
    using Base = _Geo;

    virtual HRESULT get_name(BSTR* out) = 0;
    virtual HRESULT put_name(BSTR value) = 0;
    virtual HRESULT get_Value(VARIANT* out) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_Type(GeoDataTypeEnum* out) = 0;
    virtual HRESULT put_Type(GeoDataTypeEnum value) = 0;
    // From here to Size the put slot comes before the get slot, while name, Value, Type and
    // Attributes have get first. Sorting them into one style would break compiled callers.
    virtual HRESULT put_Direction(LONG value) = 0;
    virtual HRESULT get_Direction(LONG* out) = 0;
    virtual HRESULT put_Precision(BYTE value) = 0;
    virtual HRESULT get_Precision(BYTE* out) = 0;
    virtual HRESULT put_NumericScale(BYTE value) = 0;
    virtual HRESULT get_NumericScale(BYTE* out) = 0;
    virtual HRESULT put_Size(LONG value) = 0;
    virtual HRESULT get_Size(LONG* out) = 0;
    virtual HRESULT AppendChunk(VARIANT value) = 0;
    virtual HRESULT get_Attributes(LONG* out) = 0;
    virtual HRESULT put_Attributes(LONG value) = 0;

protected:
    ~IGeoParameter() = default;
};

// One column of a recordset's row: its description and its value in the recordset's current
// row (read live, so the same object follows the cursor).
class IGeoField : public _Geo {
public:
    static constexpr const IID& kIid = IID_IGeoField;
    using Base = _Geo;

    virtual HRESULT get_ActualSize(LONG* out) = 0;
    virtual HRESULT get_Attributes(LONG* out) = 0;
    virtual HRESULT get_DefinedSize(LONG* out) = 0;
    virtual HRESULT get_name(BSTR* out) = 0;
    virtual HRESULT get_Type(GeoDataTypeEnum* out) = 0;
    // Because the value follows the cursor, copy it out before moving if the old row is still
    // needed; keeping the field object doesn't keep the value.
    virtual HRESULT get_Value(VARIANT* out) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_Precision(BYTE* out) = 0;
    virtual HRESULT get_NumericScale(BYTE* out) = 0;
    virtual HRESULT AppendChunk(VARIANT data) = 0;
    // The variant returned for each chunk belongs to the caller and has to be cleared before it is
    // reused.
    virtual HRESULT GetChunk(LONG length, VARIANT* out) = 0;
    virtual HRESULT get_OriginalValue(VARIANT* out) = 0;
    virtual HRESULT get_UnderlyingValue(VARIANT* out) = 0;
    virtual HRESULT get_DataFormat(IUnknown** out) = 0;
    // A putref method: late-bound callers reach it with the property-put-by-reference flag, not
    // with a plain property put.
    virtual HRESULT putref_DataFormat(IUnknown* format) = 0;
    // These setters stand at the end, far from their getters above. Moving them next to the
    // getters would shift every slot in between.
    virtual HRESULT put_Precision(BYTE value) = 0;
    virtual HRESULT put_NumericScale(BYTE value) = 0;
    virtual HRESULT put_Type(GeoDataTypeEnum value) = 0;
    virtual HRESULT put_DefinedSize(LONG value) = 0;
    virtual HRESULT put_Attributes(LONG value) = 0;

protected:
    ~IGeoField() = default;
};

// The fields of a recordset's row, in column order.
class IGeoFields : public _GeoCollection {
public:
    static constexpr const IID& kIid = IID_IGeoFields;
    using Base = _GeoCollection;

    // By position (anything that converts to a number, an empty variant giving 0) or by name
    // (case-insensitive); E_INVALIDARG when nothing answers the index.
    virtual HRESULT get_Item(VARIANT index, IGeoField** out) = 0;
    virtual HRESULT Append(BSTR name, GeoDataTypeEnum type, LONG definedSize, LONG attributes) = 0;
    virtual HRESULT Delete(VARIANT index) = 0;

protected:
    ~IGeoFields() = default;
};

// A recordset of the geo query language.
class IGeoRecordset : public _Geo {
public:
    static constexpr const IID& kIid = IID_IGeoRecordset;
    using Base = _Geo;

    virtual HRESULT get_AbsolutePosition(LONG* out) = 0;
    virtual HRESULT put_AbsolutePosition(LONG value) = 0;
    // Two setters serve one property: this one takes an object, the next a variant, which can also
    // hold a text. The getter returns a variant, so check its type before using it as an object.
    virtual HRESULT putref_ActiveConnection(IDispatch* connection) = 0;
    virtual HRESULT put_ActiveConnection(VARIANT connection) = 0;
    virtual HRESULT get_ActiveConnection(VARIANT* out) = 0;
    virtual HRESULT get_BOF(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_Bookmark(VARIANT* out) = 0;
    virtual HRESULT put_Bookmark(VARIANT value) = 0;
    virtual HRESULT get_CacheSize(LONG* out) = 0;
    virtual HRESULT put_CacheSize(LONG value) = 0;
    virtual HRESULT get_CursorType(LONG* out) = 0;
    virtual HRESULT put_CursorType(LONG value) = 0;
    // VARIANT_TRUE is -1, so a row loop should run while this equals VARIANT_FALSE. Test it before
    // the first read, because an empty recordset has no current row.
    virtual HRESULT get_EOF(VARIANT_BOOL* out) = 0;
    virtual HRESULT get_Fields(IGeoFields** out) = 0;
    virtual HRESULT get_LockType(LONG* out) = 0;
    virtual HRESULT put_LockType(LONG value) = 0;
    virtual HRESULT get_MaxRecords(LONG* out) = 0;
    virtual HRESULT put_MaxRecords(LONG value) = 0;
    virtual HRESULT get_RecordCount(LONG* out) = 0;
    virtual HRESULT putref_Source(IDispatch* source) = 0;
    virtual HRESULT put_Source(BSTR source) = 0;
    // A variant because the source can be set as an object or as a text; the caller has to look at
    // the type it gets.
    virtual HRESULT get_Source(VARIANT* out) = 0;
    virtual HRESULT AddNew(VARIANT fieldList, VARIANT values) = 0;
    virtual HRESULT CancelUpdate() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT Delete(LONG affectRecords) = 0;
    virtual HRESULT GetRows(LONG rows, VARIANT start, VARIANT fields, VARIANT* out) = 0;
    // The count is signed, so one method can step both ways from the start position.
    virtual HRESULT Move(LONG numRecords, VARIANT start) = 0;
    virtual HRESULT MoveNext() = 0;
    virtual HRESULT MovePrevious() = 0;
    virtual HRESULT MoveFirst() = 0;
    virtual HRESULT MoveLast() = 0;
    virtual HRESULT Open(VARIANT source, VARIANT activeConnection, LONG cursorType, LONG lockType,
                         LONG options) = 0;
    virtual HRESULT Requery(LONG options) = 0;
    // Resync at the end of the interface has the same purpose with one more argument. This slot
    // has to stay, as removing it would shift each later method by one.
    virtual HRESULT _xResync(LONG affectRecords) = 0;
    virtual HRESULT Update(VARIANT fields, VARIANT values) = 0;
    virtual HRESULT get_AbsolutePage(LONG* out) = 0;
    virtual HRESULT put_AbsolutePage(LONG value) = 0;
    virtual HRESULT get_EditMode(LONG* out) = 0;
    virtual HRESULT get_Filter(VARIANT* out) = 0;
    virtual HRESULT put_Filter(VARIANT value) = 0;
    virtual HRESULT get_PageCount(LONG* out) = 0;
    virtual HRESULT get_PageSize(LONG* out) = 0;
    virtual HRESULT put_PageSize(LONG value) = 0;
    virtual HRESULT get_Sort(BSTR* out) = 0;
    virtual HRESULT put_Sort(BSTR value) = 0;
    virtual HRESULT get_Status(LONG* out) = 0;
    // A bit combination like the connection's state; get_Status above is a separate value and
    // doesn't use GeoObjectStateEnum by its type.
    virtual HRESULT get_State(LONG* out) = 0;
    // Takes no lock type; Clone near the end does. Both hand the caller a recordset reference to
    // release.
    virtual HRESULT _xClone(IGeoRecordset** out) = 0;
    virtual HRESULT UpdateBatch(LONG affectRecords) = 0;
    virtual HRESULT CancelBatch(LONG affectRecords) = 0;
    virtual HRESULT get_CursorLocation(LONG* out) = 0;
    virtual HRESULT put_CursorLocation(LONG value) = 0;
    virtual HRESULT NextRecordset(VARIANT* recordsAffected, IGeoRecordset** out) = 0;
    virtual HRESULT Supports(LONG cursorOptions, VARIANT_BOOL* out) = 0;
    // Gets a column value by index in one call, without a field object to fetch and release.
    virtual HRESULT get_Collect(VARIANT index, VARIANT* out) = 0;
    virtual HRESULT put_Collect(VARIANT index, VARIANT value) = 0;
    virtual HRESULT get_MarshalOptions(LONG* out) = 0;
    virtual HRESULT put_MarshalOptions(LONG value) = 0;
    virtual HRESULT Find(BSTR criteria, LONG skipRecords, LONG searchDirection, VARIANT start) = 0;
    virtual HRESULT Cancel() = 0;
    virtual HRESULT get_DataSource(IUnknown** out) = 0;
    virtual HRESULT putref_DataSource(IUnknown* source) = 0;
    virtual HRESULT Save(VARIANT destination, LONG persistFormat) = 0;
    virtual HRESULT get_ActiveCommand(IDispatch** out) = 0;
    // Put comes before get here too, against the habit of most pairs above, and the order has to
    // remain.
    virtual HRESULT put_StayInSync(VARIANT_BOOL value) = 0;
    virtual HRESULT get_StayInSync(VARIANT_BOOL* out) = 0;
    virtual HRESULT GetString(LONG stringFormat, LONG numRows, BSTR columnDelimiter,
                              BSTR rowDelimiter, BSTR nullExpr, BSTR* out) = 0;
    virtual HRESULT get_DataMember(BSTR* out) = 0;
    virtual HRESULT put_DataMember(BSTR value) = 0;
    virtual HRESULT CompareBookmarks(VARIANT first, VARIANT second, LONG* out) = 0;
    virtual HRESULT Clone(LONG lockType, IGeoRecordset** out) = 0;
    virtual HRESULT Resync(LONG affectRecords, LONG resyncValues) = 0;

protected:
    // Not virtual, so it takes no slot after Resync; a recordset reference is given up with
    // Release and not with delete.
    ~IGeoRecordset() = default;
};
