// The named graphical filters of a geo index: one row per condition in the filter-definitions
// table, one row per property set in the filter-properties table, both keyed by FILTERNAME.
// The filter name reaches a statement only as a bound text parameter. A failure that is not a
// database error ends an operation with "unknown error" and rolls back what it began.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace addressmonitor {
namespace {

// Stores, reads back, deletes and builds defaults for named filters, moving them between caller
// VARIANT arrays and two database tables. Two field tables drive the work: each entry pairs a
// column with its conversions, and its position is also the field's index in the array. The
// operations that touch the database connect first, take the connection's lock, obtain quoted
// table and column names, and then run statements with the name bound by NameCommand. StoreFilter
// replaces a filter's rows in both tables within one transaction, while the two getters share
// ReadFilter. The default builders need no connection and only fill arrays.
constexpr int32_t kMsgNoSchemaMemory = 309;
constexpr int32_t kMsgInvalidDimensions = 321;
constexpr int32_t kMsgFilterNotFound = 322;

// How a field's value is stored and read back.
enum class FieldKind { kText, kLong, kShort, kDouble, kAsPassed };

// The two conversions differ where the stored and returned types differ. A bound is stored in
// whatever type the caller passes but is converted to text on reading, so a numeric 5 is handed
// back as text. STRETCHIMAGE is written as a 32-bit integer and returned as a 16-bit one.
struct FilterField {
    std::u16string_view column;
    FieldKind store; // conversion when the filter is stored
    FieldKind read;  // conversion when it is read back
};

// In EFilterConditions order.
constexpr std::array<FilterField, kFilterConditionFields> kConditionFields{{
    {u"COLUMNNAME", FieldKind::kText, FieldKind::kText},
    {u"PART", FieldKind::kLong, FieldKind::kLong},
    {u"LOWBOUND", FieldKind::kAsPassed, FieldKind::kText},
    {u"HIGHBOUND", FieldKind::kAsPassed, FieldKind::kText},
    {u"COLOR", FieldKind::kLong, FieldKind::kLong},
    {u"PIXSIZE", FieldKind::kLong, FieldKind::kLong},
    {u"MAXSCALE", FieldKind::kDouble, FieldKind::kDouble},
    {u"SHAPE", FieldKind::kLong, FieldKind::kLong},
    {u"IMAGEFILE", FieldKind::kText, FieldKind::kText},
    {u"STRETCHIMAGE", FieldKind::kLong, FieldKind::kShort},
}};

// In EFilterProperties order.
constexpr std::array<FilterField, kFilterPropertyFields> kPropertyFields{{
    {u"DISPLAYMAXSCALE", FieldKind::kDouble, FieldKind::kDouble},
    {u"TEXTFIELD1", FieldKind::kText, FieldKind::kText},
    {u"TEXTFIELD2", FieldKind::kText, FieldKind::kText},
    {u"TEXTFIELD3", FieldKind::kText, FieldKind::kText},
    {u"TEXT1MAXSCALE", FieldKind::kDouble, FieldKind::kDouble},
    {u"TEXT2MAXSCALE", FieldKind::kDouble, FieldKind::kDouble},
    {u"TEXT3MAXSCALE", FieldKind::kDouble, FieldKind::kDouble},
    {u"BIGFONTMAXSCALE", FieldKind::kDouble, FieldKind::kDouble},
    {u"SMALLFONTMAXSCALE", FieldKind::kDouble, FieldKind::kDouble},
}};

// Used in two forms: quoted through QuoteOrReport inside SQL text, and bare as the recordset's
// field name in PutCollect.
constexpr std::u16string_view kFilterName = u"FILTERNAME";

VARTYPE TypeOf(FieldKind kind) {
    switch (kind) {
    case FieldKind::kText:
        return VT_BSTR;
    case FieldKind::kLong:
        return VT_I4;
    case FieldKind::kShort:
        return VT_I2;
    case FieldKind::kDouble:
        return VT_R8;
    case FieldKind::kAsPassed:
        // kAsPassed has no target type. ConvertForStore handles it before asking for one, and no
        // entry uses it as a read conversion; one that did would have its values converted to
        // VT_EMPTY on reading.
        break;
    }
    return VT_EMPTY;
}

// The value as a filter field stores it: texts, integers and doubles take their type (empty
// text, 0 or 0.0 when the value does not convert); bounds stay as passed.
void ConvertForStore(const VARIANT& source, FieldKind kind, VARIANT& out) {
    if (kind == FieldKind::kAsPassed) {
        (void)VariantCopy(&out, &source);
        return;
    }
    const VARTYPE type = TypeOf(kind);
    // For a kLong field the text "12" becomes 12, while "abc" fails and is stored as 0. A null
    // does not convert to a string either, so a null passed for a text field is stored as empty
    // text.
    if (SUCCEEDED(VariantChangeType(&out, &source, 0, type))) {
        return;
    }
    // What the failed conversion left in the caller's value goes before the empty one.
    VariantClear(&out);
    // The type is set before the allocation. If that fails, the variant is a VT_BSTR with a null
    // pointer, which its owner can still clear while the exception passes.
    out.vt = type;
    if (type == VT_BSTR) {
        out.bstrVal = SysAllocString(u"");
        if (out.bstrVal == nullptr) {
            throw std::bad_alloc();
        }
    } else if (type == VT_R8) {
        out.dblVal = 0.0;
    } else {
        out.lVal = 0;
    }
}

// The value as a filter field is read back: converted in place where it can be; a double
// that does not convert reads 0.0, and anything else (a null) is kept as read.
void ConvertForRead(VARIANT& value, FieldKind kind) {
    // Without this early return an empty value would convert to 0 or to empty text, and the caller
    // could no longer tell "no value" from a real zero.
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) {
        return;
    }
    // Source and target are the same variant, which VariantChangeType permits. If a double field
    // holds the text "abc" it reads as 0.0; a long field holding the same text keeps it as text,
    // so callers should check the type they receive.
    if (FAILED(VariantChangeType(&value, &value, 0, TypeOf(kind))) && kind == FieldKind::kDouble) {
        // The value read is released before the 0.0 it reads as takes its place.
        VariantClear(&value);
        value.vt = VT_R8;
        value.dblVal = 0.0;
    }
}

// Builds a command whose single "?" is bound to the filter name. The SQL passed in must contain
// exactly one placeholder, since one parameter is appended. The caller still has to call Execute.
ComPtr<_Command> NameCommand(_Connection& connection, const std::u16string& sql,
                             const std::u16string& name) {
    auto command = CreateAdoObject<_Command>(CLSID_Command);
    command->PutRefActiveConnection(&connection);
    command->PutCommandText(sql);
    ado::OwnedVariant value;
    VARIANT* out = value.Out();
    out->bstrVal = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
    out->vt = VT_BSTR;
    if (out->bstrVal == nullptr) {
        throw std::bad_alloc();
    }
    // ADO refuses a variable-length parameter of size 0, so an empty name is declared with size 1.
    // A name of three characters gets size 3.
    const auto size = static_cast<LONG>(std::max<size_t>(name.size(), 1));
    command->GetParameters()->Append(
        command->CreateParameter(u"", adVarWChar, adParamInput, size, value.Get()).Get());
    return command;
}

// Whether the variant holds an array of at least `fields` x 1 elements.
bool HasShape(const VARIANT& argument, int32_t fields) {
    // Only the array flag is tested, so the element type does not matter here. The first dimension
    // counts fields and the second counts rows to store: with ten condition fields, a 10 x 3 array
    // passes as three conditions and a 9 x 3 array is refused.
    if ((argument.vt & VT_ARRAY) == 0) {
        return false;
    }
    VARIANT copy = argument; // the accessor only reads
    const VariantArray array(copy);
    return array.HasData() && array.Rows() >= fields && array.Columns() >= 1;
}

} // namespace

// Replaces the filter of this name: its old rows are deleted from both tables and the new ones
// appended, all committed together or rolled back. The shape and the name length are checked
// before anything is deleted, so a refused call leaves the stored filter as it was.
bool GeoIndexDB::StoreFilter(const std::u16string& name, const VARIANT& conditions,
                             const VARIANT& properties) {
    static const std::u16string kLabel = u"StoreFilter: ";
    (void)Connect();
    if (!HasShape(conditions, kFilterConditionFields) ||
        !HasShape(properties, kFilterPropertyFields)) {
        m_lastErrorText = ResourceText(kMsgInvalidDimensions);
        return false;
    }
    // The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    // The limit is also written out in the message text, and the two must be changed together.
    if (name.size() > kMaxFilterName) {
        ReportText(u"the filter name is longer than 30 characters: " + name, kLabel);
        return false;
    }
    // The result of Connect is dropped above. A missing connection object ends the call here, and
    // a null from GetConnection becomes a _com_error further down.
    if (m_connection == nullptr) {
        return false;
    }
    // Held until the method returns, so that threads taking the same lock cannot run their
    // statements inside this transaction.
    const std::lock_guard lock(m_connection->UseLock());
    const auto definitions = CheckedTable(gtFILTERDEFINITIONS, kLabel);
    const auto propertiesTable = CheckedTable(gtFILTERPROPERTIES, kLabel);
    std::u16string key;
    std::u16string nameColumn;
    // Table and column names cannot be bound as parameters, so they go into the SQL text and must
    // be obtained in checked, quoted form first. The method stops at the first one that is
    // refused.
    if (definitions.empty() || propertiesTable.empty() ||
        !QuoteOrReport(std::u16string(kAutoInc), key, kLabel) ||
        !QuoteOrReport(std::u16string(kFilterName), nameColumn, kLabel)) {
        return false;
    }
    // Declared outside the try block so that the handlers can report it. It holds the statement
    // built last, so an error in AddNew or Update is reported with that text, although the
    // statement itself may have succeeded.
    std::u16string sql;
    ComPtr<_Connection> connection;
    bool begun = false;
    try {
        connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        // Opens a recordset meant for appending: the condition on key -1 is there to fetch the
        // table's columns without its stored rows. Both recordsets are opened before the
        // transaction begins, so a failure here has nothing to roll back.
        const auto openAppender = [&](const std::u16string& table) {
            sql = u"SELECT * FROM " + table + u" WHERE " + key + u" = -1";
            auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
            recordset->PutCursorLocation(adUseClient);
            recordset->Open(sql, connection.Get(), adOpenDynamic, adLockOptimistic, adCmdText);
            return recordset;
        };
        auto conditionRows = openAppender(definitions);
        auto propertyRows = openAppender(propertiesTable);
        connection->BeginTrans();
        // Set only once BeginTrans has returned. An exception from an earlier step then skips the
        // rollback.
        begun = true;
        // The old rows must go before the new ones are written, because both carry the same name
        // and a later delete by name would remove the new ones too.
        for (const auto& table : {definitions, propertiesTable}) {
            sql = u"DELETE FROM " + table;
            sql += u" WHERE " + nameColumn + u" = ?";
            (void)NameCommand(*connection, sql, name)
                ->Execute(nullptr, nullptr, adCmdText | adExecuteNoRecords);
        }
        // The name is turned into a variant once and reused for the rows of both tables.
        const auto nameValue = [&name] {
            ado::OwnedVariant value;
            VARIANT* out = value.Out();
            out->bstrVal = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
            out->vt = VT_BSTR;
            return value;
        }();
        // Appends one row per element of the second dimension.
        const auto append = [&](_Recordset& rows, const std::u16string& table,
                                const VARIANT& argument, const auto& fields) {
            VARIANT copy = argument;
            const VariantArray array(copy);
            // Each column of the array becomes one row. The properties argument goes through the
            // same loop, so an array with two columns would store two property rows under one
            // name.
            for (int32_t c = 0; c < array.Columns(); ++c) {
                rows.AddNew();
                if (m_providerKind == gpORACLE) {
                    // The insert trigger replaces the key by the sequence's next value; the
                    // row still needs one to be written.
                    sql = u"SELECT MAX(" + key + u") AS MAXID FROM ";
                    sql += table;
                    auto maximum = CreateAdoObject<_Recordset>(CLSID_Recordset);
                    maximum->Open(sql, connection.Get(), adOpenForwardOnly, adLockReadOnly,
                                  adCmdText);
                    int32_t next = 1;
                    // MAXID of 41 gives 42. The query is repeated for each appended row and runs
                    // on the connection that holds the transaction, so it also counts rows this
                    // call has already written.
                    if (!maximum->GetEOF()) {
                        maximum->MoveFirst();
                        next = ToLong(maximum->GetCollect(u"MAXID").Get(), 0) + 1;
                    }
                    maximum->Close();
                    OwnedVariant keyValue;
                    keyValue.Get().vt = VT_I4;
                    keyValue.Get().lVal = next;
                    rows.PutCollect(std::u16string(kAutoInc), keyValue.Get());
                }
                // On providers other than Oracle the key column is not set here, and the database
                // has to supply it.
                rows.PutCollect(std::u16string(kFilterName), nameValue.Get());
                for (size_t f = 0; f < fields.size(); ++f) {
                    OwnedVariant converted;
                    // Indexes are offset by the array's own lower bounds, so arrays based at 0 and
                    // at 1 both work. With a lower bound of 1, field 0 is read from index 1.
                    ConvertForStore(array.GetAt(array.RowLowerBound() + static_cast<int32_t>(f),
                                                array.ColumnLowerBound() + c),
                                    fields[f].store, converted.Get());
                    rows.PutCollect(std::u16string(fields[f].column), converted.Get());
                }
                rows.Update();
            }
        };
        append(*conditionRows, definitions, conditions, kConditionFields);
        append(*propertyRows, propertiesTable, properties, kPropertyFields);
        // Reached only after both tables are written, so a committed filter has its conditions and
        // its properties from the same call.
        connection->CommitTrans();
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, kLabel + sql);
        // The error is recorded first. The raw call returns a result code, which is dropped,
        // instead of throwing, so a failing rollback cannot raise a second exception from inside
        // the handler.
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        return false;
    } catch (...) {
        // Any other failure (no memory for a value) leaves no transaction open either.
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

namespace {

// Read values, row after row, cleared when it goes.
class ReadValues {
public:
    // The returned reference is good only until the next Add, because a growing vector may move
    // its elements. ReadFilter finishes with each value before it adds another.
    VARIANT& Add() { return m_values.emplace_back().Get(); }
    const VARIANT& At(size_t index) const { return m_values.at(index).Get(); }
    size_t Size() const noexcept { return m_values.size(); }

private:
    // One flat list in row order, with as many entries per row as the filter has fields.
    std::vector<OwnedVariant> m_values;
};

// Reads the filter's rows of one table into a rows x fields array in out; false when there is
// no row (found clear) or the array cannot be made (found set).
template <size_t N>
bool ReadFilter(const std::u16string& name, VARIANT* out, const std::array<FilterField, N>& fields,
                const std::u16string& table, const std::u16string& nameColumn,
                _Connection& connection, std::u16string& sql, bool& found) {
    // Collects the values first and builds the array afterwards, because the array needs its row
    // count up front and the recordset is simply read to its end.
    sql = u"SELECT * FROM " + table + u" WHERE " + nameColumn + u" = ?";
    auto recordset = NameCommand(connection, sql, name)->Execute(nullptr, nullptr, adCmdText);
    ReadValues values;
    while (recordset && !recordset->GetEOF()) {
        for (const auto& field : fields) {
            const auto read = recordset->GetCollect(std::u16string(field.column));
            VARIANT& value = values.Add();
            // A failed copy is treated as lack of memory. The exception reaches the getter's last
            // handler, which reports an unknown error.
            if (FAILED(VariantCopy(&value, &read.Get()))) {
                throw std::bad_alloc();
            }
            ConvertForRead(value, field.read);
        }
        recordset->MoveNext();
    }
    // Twenty values with ten fields per row make two rows. With no rows the method returns before
    // touching out, so the caller's variant keeps its previous value.
    const size_t rows = values.Size() / N;
    found = rows > 0;
    if (!found) {
        return false;
    }
    // The caller's previous value is ours to release before the answer goes in.
    VariantClear(out);
    VariantArray array(*out, static_cast<int32_t>(rows), 0, static_cast<int32_t>(N), 0);
    if (!array.HasData()) {
        return false;
    }
    for (size_t r = 0; r < rows; ++r) {
        for (size_t f = 0; f < N; ++f) {
            // Row 1, field 3 of a ten-field filter comes from list index 13. The row index comes
            // first in this array, whereas StoreFilter reads its arrays, and the default builders
            // fill theirs, with the field index first.
            array.SetAt(values.At(r * N + f), static_cast<int32_t>(r), static_cast<int32_t>(f));
        }
    }
    return true;
}

} // namespace

// Returns every condition row stored under the name, one array row per condition. A missing
// connection or a null target returns false without setting an error text here.
bool GeoIndexDB::GetFilterConditions(const std::u16string& name, VARIANT* conditions) {
    static const std::u16string kLabel = u"GetFilterConditions: ";
    (void)Connect();
    if (m_connection == nullptr || conditions == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    const auto table = CheckedTable(gtFILTERDEFINITIONS, kLabel);
    std::u16string nameColumn;
    if (table.empty() || !QuoteOrReport(std::u16string(kFilterName), nameColumn, kLabel)) {
        return false;
    }
    std::u16string sql;
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        bool found = false;
        if (ReadFilter(name, conditions, kConditionFields, table, nameColumn, *connection, sql,
                       found)) {
            return true;
        }
        // ReadFilter returns false in two cases, and found tells them apart: clear means no row
        // has this name, set means rows were read but the result array could not be made.
        if (!found) {
            m_lastErrorText = ResourceText(kMsgFilterNotFound);
            m_lastErrorContext = u"GetFilterConditions: Filter '" + name + u"' not exist!";
        } else {
            m_lastErrorText = ResourceText(kMsgNoSchemaMemory);
        }
        return false;
    } catch (const _com_error& e) {
        ReportComError(e, kLabel + sql);
        return false;
    } catch (...) {
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

// Works as GetFilterConditions does, but on the properties table and its field list. A name
// without rows is reported by message only, and the last error context is not changed here.
bool GeoIndexDB::GetFilterProperties(const std::u16string& name, VARIANT* properties) {
    static const std::u16string kLabel = u"GetFilterProperties: ";
    (void)Connect();
    if (m_connection == nullptr || properties == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    const auto table = CheckedTable(gtFILTERPROPERTIES, kLabel);
    std::u16string nameColumn;
    if (table.empty() || !QuoteOrReport(std::u16string(kFilterName), nameColumn, kLabel)) {
        return false;
    }
    std::u16string sql;
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        bool found = false;
        if (ReadFilter(name, properties, kPropertyFields, table, nameColumn, *connection, sql,
                       found)) {
            return true;
        }
        m_lastErrorText = ResourceText(found ? kMsgNoSchemaMemory : kMsgFilterNotFound);
        return false;
    } catch (const _com_error& e) {
        ReportComError(e, kLabel + sql);
        return false;
    } catch (...) {
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

// Deletes in a transaction of its own. A name that matches no row still commits and returns true,
// so success does not show that the filter existed.
bool GeoIndexDB::DeleteFilter(const std::u16string& name) {
    static const std::u16string kLabel = u"DeleteFilter: ";
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    const auto table = CheckedTable(gtFILTERDEFINITIONS, kLabel);
    std::u16string nameColumn;
    if (table.empty() || !QuoteOrReport(std::u16string(kFilterName), nameColumn, kLabel)) {
        return false;
    }
    const auto sql = u"DELETE FROM " + table + u" WHERE " + nameColumn + u" = ?";
    // Declared outside the try block so that both handlers can reach it. It is still null when
    // GetConnection gave nothing, and the rollback is then skipped.
    ComPtr<_Connection> connection;
    try {
        connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        connection->BeginTrans();
        (void)NameCommand(*connection, sql, name)
            ->Execute(nullptr, nullptr, adCmdText | adExecuteNoRecords);
        connection->CommitTrans();
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, kLabel + sql);
        if (connection) {
            (void)connection->raw_RollbackTrans();
        }
        return false;
    } catch (...) {
        if (connection) {
            (void)connection->raw_RollbackTrans();
        }
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

namespace {

// Unlike ReadFilter's result, the arrays filled through these helpers take the field as first
// index and the condition or property set as second.
void PutLong(VariantArray& array, int32_t value, int32_t field, int32_t element) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    array.SetAt(v, field, element);
}

void PutDouble(VariantArray& array, double value, int32_t field, int32_t element) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    array.SetAt(v, field, element);
}

void PutText(VariantArray& array, std::u16string_view text, int32_t field, int32_t element) {
    // A string variant owns memory, so it sits in an OwnedVariant that releases it on return. The
    // numeric helpers own nothing and use a plain VARIANT.
    OwnedVariant v;
    v.Get().vt = VT_BSTR;
    v.Get().bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    array.SetAt(v.Get(), field, element);
}

void PutNull(VariantArray& array, int32_t field, int32_t element) {
    VARIANT v;
    VariantInit(&v);
    // VT_NULL rather than VT_EMPTY marks a deliberate null. Bounds are stored as passed, so it
    // stays a null on its way to the table, and ConvertForRead leaves a null alone on the way
    // back.
    v.vt = VT_NULL;
    array.SetAt(v, field, element);
}

// Only the middle byte is set, so the value is the same green whether the bytes are read as RGB or
// BGR.
constexpr int32_t kDefaultGreen = 0xFF00;
constexpr int32_t kDefaultPixels = 12;
constexpr double kDefaultSizeScale = 0.3;
constexpr double kDefaultDisplayScale = 0.5;

} // namespace

// Builds three unused conditions, numbered 0 to 2 in the part field, in the layout StoreFilter
// accepts. Each carries one kind of setting: the first a colour, the second a pixel size with its
// scale, the third a shape with its image.
void GeoIndexDB::MakeDefaultFilterConditions(VARIANT* out) {
    if (out == nullptr) {
        return;
    }
    // The caller's previous value is ours to release before the answer goes in.
    VariantClear(out);
    constexpr int32_t kConditions = 3;
    VariantArray array(*out, kFilterConditionFields, 0, kConditions, 0);
    for (int32_t c = 0; c < kConditions; ++c) {
        PutText(array, u"NOT_USED", efcColumnName, c);
        PutLong(array, c, efcPart, c);
        PutNull(array, efcLowBound, c);
        PutNull(array, efcHighBound, c);
    }
    PutLong(array, kDefaultGreen, efcColor, 0);
    PutLong(array, kDefaultPixels, efcPixSize, 1);
    PutDouble(array, kDefaultSizeScale, efcMaxScale, 1);
    PutLong(array, fsSquare, efcShape, 2);
    PutText(array, u"unknown", efcImagefile, 2);
    PutLong(array, 0, efcStretchImage, 2);
}

// Builds a single property set, hence the second dimension of 1 and the element index 0
// throughout.
void GeoIndexDB::MakeDefaultFilterProperties(VARIANT* out) {
    if (out == nullptr) {
        return;
    }
    // The caller's previous value is ours to release before the answer goes in.
    VariantClear(out);
    VariantArray array(*out, kFilterPropertyFields, 0, 1, 0);
    PutDouble(array, kDefaultDisplayScale, efpDisplayMaxScale, 0);
    PutText(array, u"NAME", efpTextfield1, 0);
    PutText(array, u"", efpTextfield2, 0);
    PutText(array, u"", efpTextfield3, 0);
    PutDouble(array, kDefaultSizeScale, efpText1MaxScale, 0);
    // These two scales are put in as integers although their fields are doubles. If the array is
    // passed to StoreFilter, ConvertForStore turns them into 0.0.
    PutLong(array, 0, efpText2MaxScale, 0);
    PutLong(array, 0, efpText3MaxScale, 0);
    PutDouble(array, kDefaultDisplayScale, efpBigFontMaxScale, 0);
    PutDouble(array, kDefaultSizeScale, efpSmallFontMaxScale, 0);
}

} // namespace addressmonitor
