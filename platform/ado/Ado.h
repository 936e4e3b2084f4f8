#pragma once
// The database access objects: connections, commands with parameters, recordsets with their
// fields, and the Jet engine, as abstract classes in the component model's style. Each
// interface holds the members its clients use, in their documented order: the raw members
// (raw_X, get_X, put_X, putref_X) return an HRESULT and fill the thread's error info; the
// plain-named wrappers beside them (X, GetX, PutX) throw _com_error for a failure.
//
// Objects are created by class id (CoCreateInstance of CLSID_Connection, CLSID_Recordset,
// CLSID_Command, CLSID_JetEngine), served by the platform library itself. A connection
// object serialises its callers: it may be opened on one thread and used on another.
//
// Texts cross as BSTR; out-parameters are owned by the caller (SysFreeString, VariantClear,
// Release). Optional VARIANT arguments that are left out are VT_ERROR / DISP_E_PARAMNOTFOUND
// (ado::Missing()).

#include "platform/ado/AdoTypes.h"
#include "platform/ado/ConnectionString.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"

#include <string>
#include <string_view>

class _Connection;
class _Recordset;
class _Command;
class Fields;
class Field;
class Parameters;
class _Parameter;

namespace ado {

// The component layer's owners of a text and of a value, under the names the wrappers use.
using OwnedBstr = ::OwnedBstr;
using OwnedVariant = ::OwnedVariant;

inline VARIANT Missing() noexcept {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}
inline VARIANT Long(LONG value) noexcept {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
// A variant that borrows text (for calls only; never cleared by the callee).
inline VARIANT Text(const OwnedBstr& text) noexcept {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.Get();
    return v;
}
// A variant that borrows an object (for calls only).
inline VARIANT Object(IDispatch* object) noexcept {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    return v;
}

} // namespace ado

class Field : public IDispatch {
public:
    static constexpr const IID& kIid = IID_Field;
    using Base = IDispatch;

    virtual HRESULT get_DefinedSize(LONG* pl) = 0;
    virtual HRESULT get_Name(BSTR* pbstr) = 0;
    virtual HRESULT get_Type(DataTypeEnum* pDataType) = 0;
    virtual HRESULT get_Value(VARIANT* pvar) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;

    LONG GetDefinedSize() {
        LONG size = 0;
        ComCheck(get_DefinedSize(&size));
        return size;
    }
    std::u16string GetName() {
        ado::OwnedBstr name;
        ComCheck(get_Name(name.Out()));
        return name.Text();
    }
    DataTypeEnum GetType() {
        DataTypeEnum type = adEmpty;
        ComCheck(get_Type(&type));
        return type;
    }
    ado::OwnedVariant GetValue() {
        ado::OwnedVariant value;
        ComCheck(get_Value(value.Out()));
        return value;
    }
    void PutValue(const VARIANT& value) { ComCheck(put_Value(value)); }

protected:
    ~Field() = default;
};

class Fields : public IDispatch {
public:
    static constexpr const IID& kIid = IID_Fields;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* c) = 0;
    // By position (number kinds) or by name (VT_BSTR, any letter case; a duplicated name
    // finds the first). adErrItemNotFound for neither.
    virtual HRESULT get_Item(VARIANT Index, Field** ppvObject) = 0;
    // A field of a recordset that is closed and has no connection (a recordset made by its
    // user): adInteger, adUnsignedTinyInt, adDouble, adVarWChar (DefinedSize characters at
    // most) and adLongVarWChar. FieldValue must be left out. adErrObjectOpen on an open
    // recordset, adErrFeatureNotAvailable for another type.
    virtual HRESULT raw_Append(BSTR Name, DataTypeEnum Type, LONG DefinedSize,
                               FieldAttributeEnum Attrib, VARIANT FieldValue) = 0;

    LONG GetCount() {
        LONG count = 0;
        ComCheck(get_Count(&count));
        return count;
    }
    void Append(std::u16string_view name, DataTypeEnum type, LONG definedSize,
                FieldAttributeEnum attributes = adFldUnspecified) {
        const ado::OwnedBstr text(name);
        ComCheck(raw_Append(text.Get(), type, definedSize, attributes, ado::Missing()));
    }
    ComPtr<Field> GetItem(LONG index) {
        ComPtr<Field> field;
        ComCheck(get_Item(ado::Long(index), field.ReleaseAndGetAddressOf()));
        return field;
    }
    ComPtr<Field> GetItem(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ComPtr<Field> field;
        ComCheck(get_Item(ado::Text(text), field.ReleaseAndGetAddressOf()));
        return field;
    }

protected:
    ~Fields() = default;
};

class _Parameter : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Parameter;
    using Base = IDispatch;

    virtual HRESULT get_Name(BSTR* pbstr) = 0;
    virtual HRESULT put_Name(BSTR bstr) = 0;
    virtual HRESULT get_Value(VARIANT* pvar) = 0;
    virtual HRESULT put_Value(VARIANT val) = 0;
    virtual HRESULT get_Type(DataTypeEnum* psDataType) = 0;
    virtual HRESULT put_Type(DataTypeEnum sDataType) = 0;
    virtual HRESULT put_Direction(ParameterDirectionEnum lParmDirection) = 0;
    virtual HRESULT get_Direction(ParameterDirectionEnum* plParmDirection) = 0;
    virtual HRESULT put_Size(LONG l) = 0;
    virtual HRESULT get_Size(LONG* pl) = 0;

    void PutValue(const VARIANT& value) { ComCheck(put_Value(value)); }
    ado::OwnedVariant GetValue() {
        ado::OwnedVariant value;
        ComCheck(get_Value(value.Out()));
        return value;
    }

protected:
    ~_Parameter() = default;
};

class Parameters : public IDispatch {
public:
    static constexpr const IID& kIid = IID_Parameters;
    using Base = IDispatch;

    virtual HRESULT get_Count(LONG* c) = 0;
    virtual HRESULT raw_Append(IDispatch* Object) = 0;
    virtual HRESULT raw_Delete(VARIANT Index) = 0;
    virtual HRESULT get_Item(VARIANT Index, _Parameter** ppvObject) = 0;

    LONG GetCount() {
        LONG count = 0;
        ComCheck(get_Count(&count));
        return count;
    }
    void Append(IDispatch* parameter) { ComCheck(raw_Append(parameter)); }
    ComPtr<_Parameter> GetItem(LONG index) {
        ComPtr<_Parameter> parameter;
        ComCheck(get_Item(ado::Long(index), parameter.ReleaseAndGetAddressOf()));
        return parameter;
    }

protected:
    ~Parameters() = default;
};

class _Connection : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Connection;
    using Base = IDispatch;

    // The text as opened, with every password value masked.
    virtual HRESULT get_ConnectionString(BSTR* pbstr) = 0;
    virtual HRESULT put_ConnectionString(BSTR bstr) = 0;
    virtual HRESULT get_CommandTimeout(LONG* plTimeout) = 0;
    virtual HRESULT put_CommandTimeout(LONG lTimeout) = 0;
    virtual HRESULT get_ConnectionTimeout(LONG* plTimeout) = 0;
    virtual HRESULT put_ConnectionTimeout(LONG lTimeout) = 0;
    virtual HRESULT get_Version(BSTR* pbstr) = 0;
    virtual HRESULT raw_Close() = 0;
    // One statement. A query gives a forward-only, read-only recordset; other statements (and
    // adExecuteNoRecords) a closed one or none when ppiRset is null.
    virtual HRESULT raw_Execute(BSTR CommandText, VARIANT* RecordsAffected, LONG Options,
                                _Recordset** ppiRset) = 0;
    // The new nesting level (1 for the outer transaction; deeper levels are savepoints).
    virtual HRESULT raw_BeginTrans(LONG* TransactionLevel) = 0;
    // Ends the innermost level; adErrIllegalOperation when there is none.
    virtual HRESULT raw_CommitTrans() = 0;
    virtual HRESULT raw_RollbackTrans() = 0;
    virtual HRESULT raw_Open(BSTR ConnectionString, BSTR UserID, BSTR Password, LONG Options) = 0;
    virtual HRESULT get_CursorLocation(CursorLocationEnum* plCursorLoc) = 0;
    virtual HRESULT put_CursorLocation(CursorLocationEnum lCursorLoc) = 0;
    virtual HRESULT get_State(LONG* plObjState) = 0;
    // A static, read-only recordset on a client cursor that describes the database:
    // adSchemaTables (TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE "TABLE" or "VIEW";
    // restrictions {catalog, schema, table, type}) or adSchemaColumns (TABLE_CATALOG,
    // TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, IS_NULLABLE, DATA_TYPE as the
    // ADO type number, CHARACTER_MAXIMUM_LENGTH; restrictions {catalog, schema, table,
    // column}). Restrictions are an array of variants; an empty or missing element restricts
    // nothing, names match without regard to letter case. SchemaID must be left out.
    // adErrFeatureNotAvailable for other schemas.
    virtual HRESULT raw_OpenSchema(SchemaEnum Schema, VARIANT Restrictions, VARIANT SchemaID,
                                   _Recordset** pprset) = 0;

    std::u16string GetConnectionString() {
        ado::OwnedBstr text;
        ComCheck(get_ConnectionString(text.Out()));
        return text.Text();
    }
    void PutCommandTimeout(LONG seconds) { ComCheck(put_CommandTimeout(seconds)); }
    void PutConnectionTimeout(LONG seconds) { ComCheck(put_ConnectionTimeout(seconds)); }
    std::u16string GetVersion() {
        ado::OwnedBstr text;
        ComCheck(get_Version(text.Out()));
        return text.Text();
    }
    void Close() { ComCheck(raw_Close()); }
    ComPtr<_Recordset> Execute(std::u16string_view text, VARIANT* recordsAffected = nullptr,
                               LONG options = adCmdText) {
        const ado::OwnedBstr command(text);
        ComPtr<_Recordset> result;
        ComCheck(
            raw_Execute(command.Get(), recordsAffected, options, result.ReleaseAndGetAddressOf()));
        return result;
    }
    LONG BeginTrans() {
        LONG level = 0;
        ComCheck(raw_BeginTrans(&level));
        return level;
    }
    void CommitTrans() { ComCheck(raw_CommitTrans()); }
    void RollbackTrans() { ComCheck(raw_RollbackTrans()); }
    void Open(std::u16string_view connectionString, std::u16string_view user = {},
              std::u16string_view password = {}, LONG options = adConnectUnspecified) {
        const ado::OwnedBstr text(connectionString);
        const ado::OwnedBstr userText(user);
        const ado::OwnedBstr passwordText(password);
        ComCheck(raw_Open(text.Get(), userText.Get(), passwordText.Get(), options));
    }
    void PutCursorLocation(CursorLocationEnum location) { ComCheck(put_CursorLocation(location)); }
    LONG GetState() {
        LONG state = 0;
        ComCheck(get_State(&state));
        return state;
    }
    ComPtr<_Recordset> OpenSchema(SchemaEnum schema, const VARIANT& restrictions = ado::Missing()) {
        ComPtr<_Recordset> result;
        ComCheck(
            raw_OpenSchema(schema, restrictions, ado::Missing(), result.ReleaseAndGetAddressOf()));
        return result;
    }

protected:
    ~_Connection() = default;
};

class _Command : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Command;
    using Base = IDispatch;

    virtual HRESULT get_ActiveConnection(_Connection** ppvObject) = 0;
    virtual HRESULT putref_ActiveConnection(_Connection* pCon) = 0;
    virtual HRESULT get_CommandText(BSTR* pbstr) = 0;
    virtual HRESULT put_CommandText(BSTR bstr) = 0;
    virtual HRESULT get_CommandTimeout(LONG* pl) = 0;
    virtual HRESULT put_CommandTimeout(LONG Timeout) = 0;
    // Runs the command with its parameters; a Parameters argument that holds an array of
    // values replaces the parameters' values for this run.
    virtual HRESULT raw_Execute(VARIANT* RecordsAffected, VARIANT* ParameterValues, LONG Options,
                                _Recordset** ppiRs) = 0;
    virtual HRESULT raw_CreateParameter(BSTR Name, DataTypeEnum Type,
                                        ParameterDirectionEnum Direction, LONG Size, VARIANT Value,
                                        _Parameter** ppiprm) = 0;
    virtual HRESULT get_Parameters(Parameters** ppvObject) = 0;
    virtual HRESULT put_CommandType(CommandTypeEnum lCmdType) = 0;
    virtual HRESULT get_CommandType(CommandTypeEnum* plCmdType) = 0;
    // A read-only command runs only one query that the backend confirms writes nothing
    // (no ATTACH, DETACH or PRAGMA either); anything else is refused with E_ACCESSDENIED
    // before it runs. For query texts that come from outside.
    virtual HRESULT get_ReadOnly(VARIANT_BOOL* pReadOnly) = 0;
    virtual HRESULT put_ReadOnly(VARIANT_BOOL readOnly) = 0;

    void PutRefActiveConnection(_Connection* connection) {
        ComCheck(putref_ActiveConnection(connection));
    }
    void PutCommandText(std::u16string_view text) {
        const ado::OwnedBstr command(text);
        ComCheck(put_CommandText(command.Get()));
    }
    void PutCommandTimeout(LONG seconds) { ComCheck(put_CommandTimeout(seconds)); }
    ComPtr<_Recordset> Execute(VARIANT* recordsAffected = nullptr, VARIANT* parameters = nullptr,
                               LONG options = adCmdText) {
        ComPtr<_Recordset> result;
        ComCheck(
            raw_Execute(recordsAffected, parameters, options, result.ReleaseAndGetAddressOf()));
        return result;
    }
    ComPtr<_Parameter> CreateParameter(std::u16string_view name, DataTypeEnum type,
                                       ParameterDirectionEnum direction, LONG size,
                                       const VARIANT& value) {
        const ado::OwnedBstr text(name);
        ComPtr<_Parameter> parameter;
        ComCheck(raw_CreateParameter(text.Get(), type, direction, size, value,
                                     parameter.ReleaseAndGetAddressOf()));
        return parameter;
    }
    ComPtr<Parameters> GetParameters() {
        ComPtr<Parameters> parameters;
        ComCheck(get_Parameters(parameters.ReleaseAndGetAddressOf()));
        return parameters;
    }
    void PutReadOnly(bool readOnly) {
        ComCheck(put_ReadOnly(readOnly ? VARIANT_TRUE : VARIANT_FALSE));
    }

protected:
    ~_Command() = default;
};

class _Recordset : public IDispatch {
public:
    static constexpr const IID& kIid = IID__Recordset;
    using Base = IDispatch;

    // Null (a null object, VT_NULL or VT_EMPTY) disconnects an open recordset on a client
    // cursor: its rows stay readable after the connection closes, and it no longer writes
    // (adErrFeatureNotAvailable). A pending change is written first. On a closed recordset a
    // connection object or string is the connection that Open uses when it is given none.
    virtual HRESULT putref_ActiveConnection(IDispatch* pconn) = 0;
    virtual HRESULT put_ActiveConnection(VARIANT vConn) = 0;
    // The connection object, or VT_NULL when there is none.
    virtual HRESULT get_ActiveConnection(VARIANT* pvar) = 0;
    virtual HRESULT get_BOF(VARIANT_BOOL* pb) = 0;
    virtual HRESULT get_EOF(VARIANT_BOOL* pb) = 0;
    virtual HRESULT get_Fields(Fields** ppvObject) = 0;
    virtual HRESULT get_LockType(LockTypeEnum* plLockType) = 0;
    virtual HRESULT get_CursorType(CursorTypeEnum* plCursorType) = 0;
    // -1 for a forward-only server cursor, the number of rows otherwise.
    virtual HRESULT get_RecordCount(LONG* pl) = 0;
    virtual HRESULT raw_AddNew(VARIANT FieldList, VARIANT Values) = 0;
    virtual HRESULT raw_Close() = 0;
    virtual HRESULT raw_Delete(AffectEnum AffectRecords) = 0;
    // Up to Rows rows (adGetRowsRest: all) from the current one, as a two-dimensional array of
    // VARIANT, fields by rows; the cursor moves past them. Start and Fields must be left out.
    virtual HRESULT raw_GetRows(LONG Rows, VARIANT Start, VARIANT FieldList, VARIANT* pvar) = 0;
    virtual HRESULT raw_Move(LONG NumRecords, VARIANT Start) = 0;
    virtual HRESULT raw_MoveNext() = 0;
    virtual HRESULT raw_MovePrevious() = 0;
    virtual HRESULT raw_MoveFirst() = 0;
    virtual HRESULT raw_MoveLast() = 0;
    // Source: a text or a command. ActiveConnection: a connection object or a connection
    // string. Keyset and dynamic cursors with optimistic locks are updatable; they are offered
    // for one table's rows only. With Source and ActiveConnection left out, a recordset whose
    // fields were appended opens empty, in memory, updatable unless adLockReadOnly; its rows
    // live as long as it and its clones.
    virtual HRESULT raw_Open(VARIANT Source, VARIANT ActiveConnection, CursorTypeEnum CursorType,
                             LockTypeEnum LockType, LONG Options) = 0;
    virtual HRESULT raw_Update(VARIANT FieldList, VARIANT Values) = 0;
    // The rows that meet a criterion of the filter grammar (see RecordFilter.h), or all rows
    // for adFilterNone or an empty text; the cursor goes to the first of them. A criterion that
    // does not parse fails (adErrInvalidArgument, an unknown field adErrItemNotFound) and the
    // filter stays as it was.
    virtual HRESULT get_Filter(VARIANT* Criteria) = 0;
    virtual HRESULT put_Filter(VARIANT Criteria) = 0;
    // "Field [ASC|DESC], ..." orders the rows (an empty text: the order they came in); the
    // cursor goes to the first row. Client cursors only.
    virtual HRESULT get_Sort(BSTR* Criteria) = 0;
    virtual HRESULT put_Sort(BSTR Criteria) = 0;
    // Writes the pending change; adAffectAll or adAffectCurrent.
    virtual HRESULT raw_UpdateBatch(AffectEnum AffectRecords) = 0;
    virtual HRESULT get_CursorLocation(CursorLocationEnum* plCursorLoc) = 0;
    virtual HRESULT put_CursorLocation(CursorLocationEnum lCursorLoc) = 0;
    virtual HRESULT get_State(LONG* plObjState) = 0;
    // Fields(Index).Value, read and written.
    virtual HRESULT get_Collect(VARIANT Index, VARIANT* pvar) = 0;
    virtual HRESULT put_Collect(VARIANT Index, VARIANT value) = 0;
    // The next row, from Start (adBookmarkCurrent, adBookmarkFirst or adBookmarkLast) after
    // SkipRecords rows, that meets one clause "field op value" of the filter grammar; none
    // leaves the cursor at EOF (forward) or BOF (backward).
    virtual HRESULT raw_Find(BSTR Criteria, LONG SkipRecords, SearchDirectionEnum SearchDirection,
                             VARIANT Start) = 0;
    // A recordset over the same rows: rows added or deleted through either are seen by both.
    // It has its own cursor (on the first row), filter and sort. LockType adLockUnspecified
    // keeps the original's, adLockReadOnly makes the clone read-only. Client cursors only.
    virtual HRESULT raw_Clone(LockTypeEnum LockType, _Recordset** ppvObject) = 0;

    bool GetBOF() {
        VARIANT_BOOL b = VARIANT_FALSE;
        ComCheck(get_BOF(&b));
        return b != VARIANT_FALSE;
    }
    bool GetEOF() {
        VARIANT_BOOL b = VARIANT_FALSE;
        ComCheck(get_EOF(&b));
        return b != VARIANT_FALSE;
    }
    ComPtr<Fields> GetFields() {
        ComPtr<Fields> fields;
        ComCheck(get_Fields(fields.ReleaseAndGetAddressOf()));
        return fields;
    }
    LONG GetRecordCount() {
        LONG count = 0;
        ComCheck(get_RecordCount(&count));
        return count;
    }
    void AddNew() { ComCheck(raw_AddNew(ado::Missing(), ado::Missing())); }
    void Close() { ComCheck(raw_Close()); }
    void Delete(AffectEnum affect = adAffectCurrent) { ComCheck(raw_Delete(affect)); }
    ado::OwnedVariant GetRows(LONG rows = adGetRowsRest) {
        ado::OwnedVariant result;
        ComCheck(raw_GetRows(rows, ado::Missing(), ado::Missing(), result.Out()));
        return result;
    }
    void MoveNext() { ComCheck(raw_MoveNext()); }
    void MovePrevious() { ComCheck(raw_MovePrevious()); }
    void MoveFirst() { ComCheck(raw_MoveFirst()); }
    void MoveLast() { ComCheck(raw_MoveLast()); }
    void Open(std::u16string_view source, _Connection* connection,
              CursorTypeEnum cursor = adOpenForwardOnly, LockTypeEnum lock = adLockReadOnly,
              LONG options = adCmdText) {
        const ado::OwnedBstr text(source);
        ComCheck(raw_Open(ado::Text(text), ado::Object(connection), cursor, lock, options));
    }
    void Open(_Command* command, CursorTypeEnum cursor = adOpenForwardOnly,
              LockTypeEnum lock = adLockReadOnly) {
        ComCheck(raw_Open(ado::Object(command), ado::Missing(), cursor, lock, adCmdUnspecified));
    }
    void Update() { ComCheck(raw_Update(ado::Missing(), ado::Missing())); }
    void PutCursorLocation(CursorLocationEnum location) { ComCheck(put_CursorLocation(location)); }
    LONG GetState() {
        LONG state = 0;
        ComCheck(get_State(&state));
        return state;
    }
    void PutRefActiveConnection(IDispatch* connection) {
        ComCheck(putref_ActiveConnection(connection));
    }
    void PutFilter(std::u16string_view criteria) {
        const ado::OwnedBstr text(criteria);
        ComCheck(put_Filter(ado::Text(text)));
    }
    void PutSort(std::u16string_view criteria) {
        const ado::OwnedBstr text(criteria);
        ComCheck(put_Sort(text.Get()));
    }
    void UpdateBatch(AffectEnum affect = adAffectAll) { ComCheck(raw_UpdateBatch(affect)); }
    void Find(std::u16string_view criteria, LONG skip = 0,
              SearchDirectionEnum direction = adSearchForward,
              BookmarkEnum start = adBookmarkCurrent) {
        const ado::OwnedBstr text(criteria);
        ComCheck(raw_Find(text.Get(), skip, direction, ado::Long(start)));
    }
    ComPtr<_Recordset> Clone(LockTypeEnum lock = adLockUnspecified) {
        ComPtr<_Recordset> clone;
        ComCheck(raw_Clone(lock, clone.ReleaseAndGetAddressOf()));
        return clone;
    }
    // Opens a recordset made by its user (fields appended, no source, no connection).
    void OpenFabricated(CursorTypeEnum cursor = adOpenStatic,
                        LockTypeEnum lock = adLockBatchOptimistic) {
        ComCheck(raw_Open(ado::Missing(), ado::Missing(), cursor, lock, adCmdUnspecified));
    }
    ado::OwnedVariant GetCollect(std::u16string_view name) {
        const ado::OwnedBstr text(name);
        ado::OwnedVariant value;
        ComCheck(get_Collect(ado::Text(text), value.Out()));
        return value;
    }
    void PutCollect(std::u16string_view name, const VARIANT& value) {
        const ado::OwnedBstr text(name);
        ComCheck(put_Collect(ado::Text(text), value));
    }

protected:
    ~_Recordset() = default;
};

class IJetEngine : public IDispatch {
public:
    static constexpr const IID& kIid = IID_IJetEngine;
    using Base = IDispatch;

    // Succeeds and does nothing: committed writes are seen by every connection at once.
    virtual HRESULT raw_RefreshCache(_Connection* Connection) = 0;

    void RefreshCache(_Connection* connection) { ComCheck(raw_RefreshCache(connection)); }

protected:
    ~IJetEngine() = default;
};

// The name quoted for the connection's backend (in double quotes, inner quotes doubled),
// for names that come from outside. Without a table: the catalogue must hold a table (or
// view) of that name; with one: that table must hold a column of that name. Otherwise
// adErrItemNotFound. E_POINTER for null arguments; adErrObjectClosed for a closed connection.
HRESULT QuoteIdentifier(_Connection* connection, BSTR name, BSTR table, BSTR* quoted) noexcept;

inline std::u16string QuoteIdentifier(_Connection* connection, std::u16string_view name,
                                      std::u16string_view table = {}) {
    const ado::OwnedBstr nameText(name);
    const ado::OwnedBstr tableText(table);
    ado::OwnedBstr quoted;
    ComCheck(QuoteIdentifier(connection, nameText.Get(), table.empty() ? nullptr : tableText.Get(),
                             quoted.Out()));
    return quoted.Text();
}
