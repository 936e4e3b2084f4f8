// The writers of the geo index's address records. The record ID reaches a statement only as a
// parameter of the ID column's type; the partial-word index files a record's words under its
// AUTOINC key, read by ID under the connection's lock. A text longer than its column is cut to
// it, except the ID: a cut ID would store the record under another one's ID (or one that is
// never found again) and report success, so an ID that does not fit is refused with a text
// that says so. A failure that is not a database error ends a writer with "unknown error" and
// rolls back the transaction it began.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexDB.h"
#include "common/variant/VariantArray.h"
#include "platform/base/Utf.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/TextConvert.h"

#include <array>
#include <optional>
#include <string>

namespace addressmonitor {
namespace {

// ResourceText turns these message numbers into the text left in m_lastErrorText when a writer
// refuses its input.
constexpr int32_t kMsgRecordIdMissing = 313;
constexpr int32_t kMsgInvalidDimensions = 321;
constexpr int32_t kMsgUnknownIdType = 331;
// Column categories as GetColumnInfo returns them. BindRecordId binds an ID for these three
// categories and refuses it for any other.
constexpr int32_t kCategoryText = 1;
constexpr int32_t kCategoryNumber = 2;
constexpr int32_t kCategoryBinary = 3;
constexpr LONG kGuidBytes = 16;
constexpr std::u16string_view kNoInsert = u"No permission to insert data!";
constexpr std::u16string_view kNoUpdate = u"No permission to update data!";
constexpr std::u16string_view kNoDelete = u"No permission to delete data!";

// Looks at the variant's type alone: a VT_BSTR holding a text of length zero is a value here, so
// it is converted and stored like other texts.
bool NullOrEmpty(const VARIANT& value) {
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

// A copy of a borrowed variant; empty when it cannot be copied.
OwnedVariant CopyOf(const VARIANT& source) {
    OwnedVariant copy;
    (void)VariantCopy(&copy.Get(), &source);
    return copy;
}

// Runs a statement with the ID bound to its one "?" marker; the recordset it gives.
ComPtr<_Recordset> RunWithId(_Connection& connection, const std::u16string& sql,
                             const BoundRecordId& id) {
    // The statement must hold exactly one marker, since one parameter is appended. Its type and
    // size come from BindRecordId, so the ID's characters never become part of the SQL text,
    // whatever quotes they hold.
    auto command = CreateAdoObject<_Command>(CLSID_Command);
    command->PutRefActiveConnection(&connection);
    command->PutCommandText(sql);
    auto parameter = command->CreateParameter(u"", id.type, adParamInput, id.size, id.value.Get());
    command->GetParameters()->Append(parameter.Get());
    // The count of affected records is not asked for, so a caller learns about a match only from
    // the recordset. A DELETE that hits nothing looks the same as one that removed a record.
    return command->Execute(nullptr, nullptr, adCmdText);
}

} // namespace

// Chooses the parameter's type by the category of the index table's ID column, not by the type of
// the value passed in. The schema must therefore be readable before the call. The result is empty
// when the value cannot be an ID of that column; writers then report kMsgUnknownIdType, while the
// statement builders pass the empty ID on to OpenBound.
std::optional<BoundRecordId> GeoIndexDB::BindRecordId(const VARIANT& id) {
    int32_t length = 0;
    int32_t type = 0;
    const auto column = ReferenceColumn(msrefID, false);
    const auto category = GetColumnInfo(column, TableName(gtINDEX), length, type);
    BoundRecordId bound;
    VARIANT* out = bound.value.Out();
    // A text column takes a value of whatever type through its text form; an empty or null variant
    // binds as a text of length zero. Nothing is cut here: the writers that store an ID call
    // IdFitsItsColumn first.
    if (category == kCategoryText) {
        const auto text = ToText(id, u"");
        out->vt = VT_BSTR;
        out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        bound.type = adVarWChar;
        // ADO refuses a variable-length parameter of size 0, so an empty text is declared with
        // size 1. A text of 5 code units gets size 5.
        bound.size = static_cast<LONG>(std::max<size_t>(text.size(), 1));
        return bound;
    }
    // A null ID of a numeric column skips this branch, fails the binary test as well and ends as
    // "no ID". Converted to a number it would become 0 and could match a real record.
    if (category == kCategoryNumber && !NullOrEmpty(id)) {
        // Only a value that reads as a number whole is an ID of a numeric column.
        if (FAILED(VariantChangeType(out, &id, 0, VT_R8))) {
            return std::nullopt;
        }
        // Bound as a double whatever the column's exact numeric type is: the text "12" arrives as
        // 12.0, while "12a" has already been refused above.
        bound.type = adDouble;
        bound.size = sizeof(double);
        return bound;
    }
    // The type must be exactly a byte array. An array passed by reference carries VT_BYREF as well
    // and does not match, and the null and dimension tests come before the bounds are read.
    if (category == kCategoryBinary && id.vt == (VT_ARRAY | VT_UI1) && id.parray != nullptr &&
        SafeArrayGetDim(id.parray) == 1) {
        // A binary ID is a GUID: exactly 16 bytes, bound as they stand.
        LONG low = 0;
        // The bounds are inclusive, so the length is high - low + 1: an array from 0 to 15 and one
        // from 1 to 16 both count 16 bytes.
        LONG high = -1;
        if (SUCCEEDED(SafeArrayGetLBound(id.parray, 1, &low)) &&
            SUCCEEDED(SafeArrayGetUBound(id.parray, 1, &high)) && high - low + 1 == kGuidBytes &&
            SUCCEEDED(VariantCopy(out, &id))) {
            bound.type = adVarBinary;
            bound.size = kGuidBytes;
            return bound;
        }
    }
    return std::nullopt;
}

// Translates a record ID into the table's AUTOINC key, under which the partial words are filed. An
// empty result means that no record has this ID. The statement goes out through sql so that the
// caller's catch block can report it with the error. UpdateRecord and DeleteRecord call this with
// the connection's lock held.
std::optional<int32_t> GeoIndexDB::RecordKeyById(_Connection& connection, const BoundRecordId& id,
                                                 std::u16string& sql) {
    std::u16string key;
    std::u16string idColumn;
    if (!QuoteOrReport(std::u16string(kAutoInc), key, u"RecordKey: ") ||
        !QuoteOrReport(ReferenceColumn(msrefID, false), idColumn, u"RecordKey: ")) {
        // The signature has no room for a quoting failure, and an empty result would read as "no
        // such record" and make UpdateRecord insert. The exception leads to the caller's handler
        // instead.
        throw _com_error(E_INVALIDARG);
    }
    sql = u"SELECT " + key + u" FROM " + TableName(gtINDEX) + u" WHERE " + idColumn + u" = ?";
    auto recordset = RunWithId(connection, sql, id);
    std::optional<int32_t> result;
    // The first match counts; further records with the same ID are not looked at.
    if (recordset && !recordset->GetEOF()) {
        result = ToLong(recordset->GetCollect(kAutoInc).Get(), 0);
    }
    return result;
}

// Called by the writers before they ask for column categories or names, as both rest on the
// schema. A false return leaves a text in m_lastErrorText.
bool GeoIndexDB::SchemaReady(const std::u16string& label) {
    if (ReadColumnSchema() && !m_schemaReadFailed) {
        return true;
    }
    // A text that is already there stays, since it may name the cause more exactly than this
    // general one.
    if (m_lastErrorText.empty()) {
        ReportText(u"the column schema could not be read", label);
    }
    return false;
}

// Writes one value into the recordset's current record, fitted to the column's type. The database
// sees nothing of it until the caller runs Update. The work is done on a copy, so the variant in
// the caller's array stays as it was.
void GeoIndexDB::PutColumnValue(_Recordset& recordset, const std::u16string& name,
                                const VARIANT& value) {
    int32_t length = 0;
    int32_t type = 0;
    const auto category = GetColumnInfo(name, TableName(gtINDEX), length, type);
    OwnedVariant converted = CopyOf(value);
    // Null and empty values take the other branch even for a text column; as a text they would
    // turn into an empty string and lose the difference.
    if (category == kCategoryText && !NullOrEmpty(value)) {
        auto text = ToText(value, u"");
        // A length of 0 or less gives no limit to cut to, so the text goes in whole. With length
        // 10, a text of 12 code units keeps at most 10.
        if (length > 0) {
            platform::base::CutUtf16(text, static_cast<size_t>(length));
        }
        VARIANT* target = converted.Out();
        target->vt = VT_BSTR;
        target->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    } else {
        ConvertValueForColumnType(converted.Get(), type);
    }
    recordset.PutCollect(name, converted.Get());
}

// The first row of the array holds the column names, the row after it the values. idIndex is an
// offset from the array's lower column bound, not an array index: with lower bound 1 and the ID in
// the third column it is 2, and callers read column 1 + 2 = 3.
bool GeoIndexDB::FindIdColumn(VariantArray& array, int32_t& idIndex) {
    const auto idColumn = ReferenceColumn(msrefID, false);
    for (int32_t c = 0; c < array.Columns(); ++c) {
        // The array's names are upper-cased before the comparison, so a client may write them in
        // mixed case. The match relies on ReferenceColumn giving its name in upper case.
        const auto name = UpperCased(
            ToText(array.GetAt(array.RowLowerBound(), array.ColumnLowerBound() + c), u""));
        // Without the test for an empty name, an array column with a blank heading would pass for
        // the ID when no ID column is configured.
        if (!idColumn.empty() && name == idColumn) {
            idIndex = c;
            return true;
        }
    }
    m_lastErrorText = ResourceText(kMsgRecordIdMissing);
    return false;
}

// Guards the writers that store an ID. With a column length of 10, an ID of 10 code units passes
// and one of 11 is refused with a text naming both lengths. Non-text columns, null IDs and columns
// without a positive length pass, since there is nothing to compare.
bool GeoIndexDB::IdFitsItsColumn(const VARIANT& id) {
    int32_t length = 0;
    int32_t type = 0;
    const auto column = ReferenceColumn(msrefID, false);
    if (GetColumnInfo(column, TableName(gtINDEX), length, type) != kCategoryText ||
        NullOrEmpty(id) || length <= 0) {
        return true;
    }
    // Measured on the same text form that PutColumnValue would store, in UTF-16 code units; a
    // character outside the basic plane counts as two.
    const auto text = ToText(id, u"");
    if (text.size() <= static_cast<size_t>(length)) {
        return true;
    }
    m_lastErrorText = u"The record ID '" + text + u"' is " +
                      com::ToUtf16(std::to_string(text.size())) +
                      u" characters long, longer than its column " + column + u" (" +
                      com::ToUtf16(std::to_string(length)) + u" characters)";
    return false;
}

// Adds one record from a two-row array of names and values. The checks run before the lock and the
// transaction, so a refused array leaves the database untouched. UpdateRecord also ends up here
// for an unknown ID, already holding the lock.
bool GeoIndexDB::InsertRecord(VARIANT* columns) {
    static const std::u16string kLabel = u"InsertRecord: ";
    // This return sets no error text, unlike the refusals below it.
    if (columns == nullptr || NullOrEmpty(*columns)) {
        return false;
    }
    if (m_readOnly) {
        m_lastErrorText = kNoInsert;
        return false;
    }
    VariantArray array(*columns);
    int32_t idIndex = 0;
    if (!array.HasData() || !FindIdColumn(array, idIndex)) {
        // FindIdColumn has already left its own text when the ID is missing; the dimension message
        // is for an array without data.
        if (!array.HasData()) {
            m_lastErrorText = ResourceText(kMsgInvalidDimensions);
        }
        return false;
    }
    if (!SchemaReady(kLabel) || m_connection == nullptr) {
        return false;
    }
    if (!IdFitsItsColumn(
            array.GetAt(array.RowLowerBound() + 1, array.ColumnLowerBound() + idIndex))) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    std::u16string key;
    if (!QuoteOrReport(std::u16string(kAutoInc), key, kLabel)) {
        return false;
    }
    const auto index = TableName(gtINDEX);
    // The recordset is wanted for its columns, as AddNew needs an open one on this table. The
    // condition on the key keeps the existing records from being loaded.
    const auto sql = u"SELECT * FROM " + index + u" WHERE " + key + u" = -1";
    // Declared outside the try block so that both handlers can still reach it to roll back.
    ComPtr<_Connection> connection;
    try {
        connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->PutCursorLocation(adUseClient);
        recordset->Open(sql, connection.Get(), adOpenDynamic, adLockOptimistic, adCmdText);
        connection->BeginTrans();
        recordset->AddNew();
        // Stays empty until the array itself supplies a key; otherwise the key is read back after
        // Update.
        std::optional<int32_t> recordKey;
        const int32_t row0 = array.RowLowerBound();
        for (int32_t c = 0; c < array.Columns(); ++c) {
            const int32_t column = array.ColumnLowerBound() + c;
            const auto name = ToText(array.GetAt(row0, column), u"");
            const auto upper = UpperCased(name);
            // With an identity key the database assigns AUTOINC itself, so a value from the array
            // is passed over. Without one, the array's value is stored. Names the index table does
            // not have are skipped without an error, so a client may send extra columns.
            if ((m_identityKey && upper == kAutoInc) || !HasColumn(name, index)) {
                continue;
            }
            const VARIANT value = array.GetAt(row0 + 1, column);
            PutColumnValue(*recordset, name, value);
            if (upper.find(kAutoInc) != std::u16string::npos) {
                recordKey = ToLong(value, 0);
            }
        }
        // Runs after the array's values are in place, so a coordinate or flag that was sent is
        // kept and a column that is still null gets zero. It must come before Update to be part of
        // the stored record.
        for (const int32_t role : {msrefX, msrefY, msrefGeoflags}) {
            const auto column = ReferenceColumn(role, false);
            if (!column.empty()) {
                ZeroIfNull(*recordset, column);
            }
        }
        recordset->Update();
        connection->CommitTrans();
        // The words come after Update because they need the record's key, and a key assigned by
        // the database exists only once the record is stored.
        if (CheckTeilwortTabs(true)) {
            if (!recordKey) {
                recordKey = ToLong(recordset->GetCollect(kAutoInc).Get(), 0);
            }
            const auto description = ReferenceColumn(msrefDescription1, false);
            if (!description.empty()) {
                // Read from the recordset instead of the array, so the words come from the text as
                // stored, after any cut to the column's length.
                const auto value = recordset->GetCollect(description);
                if (!NullOrEmpty(value.Get())) {
                    (void)InsertIntoTeilwortTabs(*recordKey, ToText(value.Get(), u""));
                }
            }
        }
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, kLabel + sql);
        if (connection) {
            // The first error stays; a rollback outside a transaction changes nothing.
            (void)connection->raw_RollbackTrans();
        }
        return false;
    } catch (...) {
        // Any other failure (no memory for a value) leaves no transaction open either.
        if (connection) {
            (void)connection->raw_RollbackTrans();
        }
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

// Looks up the record by its ID and overwrites the columns named in the array; the others keep
// their values. An unknown ID leads to an insert, so a true return may mean either.
bool GeoIndexDB::UpdateRecord(VARIANT* columns) {
    static const std::u16string kLabel = u"UpdateRecord: ";
    if (m_readOnly) {
        m_lastErrorText = kNoUpdate;
        return false;
    }
    if (columns == nullptr) {
        m_lastErrorText = ResourceText(kMsgInvalidDimensions);
        return false;
    }
    VariantArray array(*columns);
    if (!array.HasData() || array.Rows() < 1 || array.Columns() < 1) {
        m_lastErrorText = ResourceText(kMsgInvalidDimensions);
        return false;
    }
    if (!SchemaReady(kLabel)) {
        return false;
    }
    int32_t idIndex = 0;
    if (!FindIdColumn(array, idIndex)) {
        return false;
    }
    // The ID comes from the value row at the offset FindIdColumn gave. The lookup and the column
    // written below use this same value, so an update cannot change a record's ID to a different
    // one.
    const VARIANT idValue =
        array.GetAt(array.RowLowerBound() + 1, array.ColumnLowerBound() + idIndex);
    if (!IdFitsItsColumn(idValue)) {
        return false;
    }
    // Binding needs the column's category, so it has to follow SchemaReady.
    const auto id = BindRecordId(idValue);
    if (!id) {
        m_lastErrorText = ResourceText(kMsgUnknownIdType);
        return false;
    }
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    std::u16string sql;
    ComPtr<_Connection> connection;
    try {
        connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        const auto recordKey = RecordKeyById(*connection, *id, sql);
        // The lookup ran under the lock and no transaction is open yet, so InsertRecord can begin
        // its own.
        if (!recordKey) {
            // An update of an unknown record inserts it; the lock admits this thread again.
            return InsertRecord(columns);
        }
        std::u16string key;
        (void)QuoteOrReport(std::u16string(kAutoInc), key, kLabel);
        const auto index = TableName(gtINDEX);
        // The key may stand in the text directly: it is an integer read from the database, not
        // input from the client.
        sql = u"SELECT * FROM " + index + u" WHERE " + key + u" = " +
              com::ToUtf16(std::to_string(*recordKey));
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->PutCursorLocation(adUseClient);
        recordset->Open(sql, connection.Get(), adOpenDynamic, adLockOptimistic, adCmdText);
        // On an empty recordset ADO raises an error here, which ends the update before a
        // transaction begins.
        recordset->MoveFirst();
        connection->BeginTrans();
        const int32_t row0 = array.RowLowerBound();
        for (int32_t c = 0; c < array.Columns(); ++c) {
            const int32_t column = array.ColumnLowerBound() + c;
            const auto name = ToText(array.GetAt(row0, column), u"");
            // The key is never written on an update, whether or not it is an identity column: the
            // partial words are filed under it and would lose their record.
            if (!HasColumn(name, index) || UpperCased(name) == kAutoInc) {
                continue;
            }
            PutColumnValue(*recordset, name, array.GetAt(row0 + 1, column));
        }
        recordset->Update();
        connection->CommitTrans();
        // The old words go first and the new ones are filed under the same key; otherwise a search
        // would still find the record by words its description no longer has.
        if (CheckTeilwortTabs(true)) {
            (void)DeleteFromTeilwortTabs(*recordKey);
            const auto description = ReferenceColumn(msrefDescription1, false);
            if (!description.empty()) {
                // The array may not have named the description at all. The recordset then still
                // gives the existing text, and its words are filed again after the deletion.
                const auto value = recordset->GetCollect(description);
                if (!NullOrEmpty(value.Get())) {
                    (void)InsertIntoTeilwortTabs(*recordKey, ToText(value.Get(), u""));
                }
            }
        }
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

// Removes a record and its partial words in one transaction. An ID that matches no record is not
// an error: the DELETE hits nothing and the result is true.
bool GeoIndexDB::DeleteRecord(const VARIANT& recordId) {
    static const std::u16string kLabel = u"DeleteRecord: ";
    if (m_readOnly) {
        m_lastErrorText = kNoDelete;
        return false;
    }
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    if (!SchemaReady(kLabel)) {
        return false;
    }
    const auto id = BindRecordId(recordId);
    if (!id) {
        m_lastErrorText = ResourceText(kMsgUnknownIdType);
        return false;
    }
    std::u16string idColumn;
    if (!QuoteOrReport(ReferenceColumn(msrefID, false), idColumn, kLabel)) {
        return false;
    }
    std::u16string sql;
    ComPtr<_Connection> connection;
    // Set once BeginTrans has succeeded, so a failure in the lookup before it does not lead to a
    // rollback.
    bool begun = false;
    try {
        connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        const bool words = CheckTeilwortTabs(true);
        // The key has to be read while the record still exists, since the words can be found by
        // key alone. Without word tables the lookup is spared.
        const auto recordKey = words ? RecordKeyById(*connection, *id, sql) : std::nullopt;
        connection->BeginTrans();
        begun = true;
        if (recordKey) {
            (void)DeleteFromTeilwortTabs(*recordKey);
        }
        // Reusing sql makes the handler's report name the statement that was running last, the
        // lookup or this one.
        sql = u"DELETE FROM " + TableName(gtINDEX) + u" WHERE " + idColumn + u" = ?";
        (void)RunWithId(*connection, sql, *id);
        connection->CommitTrans();
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, kLabel + sql);
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        return false;
    } catch (...) {
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

// Empties the index and, where they exist, the word tables. The statements name no columns, so a
// schema that cannot be read does not by itself end the method.
bool GeoIndexDB::DeleteAllRecords() {
    static const std::u16string kLabel = u"DeleteAllRecords:";
    if (m_readOnly) {
        m_lastErrorText = kNoDelete;
        return false;
    }
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    (void)ReadColumnSchema();
    std::vector<std::u16string> statements;
    // The word tables come before the index. The loop stops at the first failure, so the index is
    // not emptied when a word table could not be.
    if (CheckTeilwortTabs(true)) {
        statements.push_back(u"DELETE FROM " + TableName(gtTEILWORTINDEX));
        statements.push_back(u"DELETE FROM " + TableName(gtTEILWORTE));
    }
    statements.push_back(u"DELETE FROM " + TableName(gtINDEX));
    for (const auto& statement : statements) {
        if (!ExecuteInTransaction(statement, kLabel)) {
            return false;
        }
    }
    return true;
}

// Builds the query for a record's flags without running it. If the ID cannot be bound, the text
// ends after "=" and the ID is empty; such a statement must not be executed, and OpenBound refuses
// it.
BoundStatement GeoIndexDB::GeoflagsStatement(const VARIANT& recordId) {
    auto column = ReferenceColumn(msrefGeoflags, true);
    // With no column configured for the role, the name GEOFLAGS is used, unquoted if quoting
    // fails.
    if (column.empty()) {
        column = QuoteName(u"GEOFLAGS", true).value_or(u"GEOFLAGS");
    }
    auto id = BindRecordId(recordId);
    auto sql = u"SELECT " + column + u" FROM " + TableName(gtINDEX) + u" WHERE " +
               ReferenceColumn(msrefID, true) + (id ? u" = ?" : u" = ");
    return BoundStatement{std::move(sql), std::move(id)};
}

// Selects just the ID column by its own value, so the recordset has a row exactly when the record
// exists.
BoundStatement GeoIndexDB::IdStatement(const VARIANT& recordId) {
    const auto idColumn = ReferenceColumn(msrefID, true);
    auto id = BindRecordId(recordId);
    auto sql = u"SELECT " + idColumn + u" FROM " + TableName(gtINDEX) + u" WHERE " + idColumn +
               (id ? u" = ?" : u" = ");
    return BoundStatement{std::move(sql), std::move(id)};
}

// Roles without a column are left out of the list, so a field's position depends on the
// configuration and is no guide to its role. With only town and street configured, the list is
// town, street, ID.
BoundStatement GeoIndexDB::AddressStatement(const VARIANT& recordId) {
    std::u16string list;
    for (const int32_t role :
         {msrefCountry, msrefPostalcode, msrefTown, msrefTownpart, msrefStreet}) {
        const auto column = ReferenceColumn(role, true);
        if (!column.empty()) {
            list += column + u",";
        }
    }
    const auto idColumn = ReferenceColumn(msrefID, true);
    // The ID closes the list without a comma, which keeps the SQL valid even when no address
    // column is configured.
    list += idColumn;
    auto id = BindRecordId(recordId);
    auto sql = u"SELECT " + list + u" FROM " + TableName(gtINDEX) + u" WHERE " + idColumn +
               (id ? u" = ?" : u" = ");
    return BoundStatement{std::move(sql), std::move(id)};
}

// Runs a statement from one of the three builders above. Failures leave as _com_error, so the
// caller needs a handler, and no lock is taken here.
ComPtr<_Recordset> GeoIndexDB::OpenBound(const BoundStatement& statement) {
    if (!statement.id) {
        throw _com_error(E_INVALIDARG);
    }
    auto connection = GetConnection();
    if (!connection) {
        throw _com_error(E_POINTER);
    }
    return RunWithId(*connection, statement.sql, *statement.id);
}

namespace {

// How a slot of the reference fields reads its role column.
enum class SlotRule { Always, IfColumn, Fallback };

// Ties a role to its rule. A slot's position in the table below is also its row in the array
// GetReferenceFields returns, so reordering the slots changes what clients receive.
struct ReferenceSlot {
    int32_t role;
    SlotRule rule;
};

constexpr std::array<ReferenceSlot, 19> kReferenceSlots{{
    {msrefID, SlotRule::Always},           {msrefPostalcode, SlotRule::Always},
    {msrefTown, SlotRule::Always},         {msrefTownpart, SlotRule::Always},
    {msrefCountry, SlotRule::Always},      {msrefStreet, SlotRule::Always},
    {msrefDescription1, SlotRule::Always}, {msrefDescription2, SlotRule::Always},
    {msrefDescription3, SlotRule::Always}, {msrefRouteDescription, SlotRule::Always},
    {msrefDuration, SlotRule::Always},     {msrefOpenFrom, SlotRule::IfColumn},
    {msrefOpenTil, SlotRule::IfColumn},    {msrefX, SlotRule::Fallback},
    {msrefY, SlotRule::Fallback},          {msrefName, SlotRule::Fallback},
    {msrefLongitude, SlotRule::IfColumn},  {msrefLatitude, SlotRule::IfColumn},
    {msrefGeoflags, SlotRule::Fallback},
}};

constexpr int32_t kMsgNoReferences = 323;
constexpr int32_t kMsgNoArrayMemory = 324;

} // namespace

// Fills out with one row per slot and one column per record of the reference table, plus a leading
// column of role numbers. Two records give an array of 19 rows and 3 columns: column 0 holds the
// roles, columns 1 and 2 the column names set for them.
bool GeoIndexDB::GetReferenceFields(VARIANT* out) {
    static const std::u16string kLabel = u"GetReferenceFields: ";
    if (out == nullptr) {
        return false;
    }
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    const auto references = TableName(gtREFERENCES);
    const auto sql = u"SELECT * FROM " + references;
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->PutCursorLocation(adUseClient);
        recordset->Open(sql, connection.Get(), adOpenStatic, adLockReadOnly, adCmdText);
        // A static client-side cursor knows its record count, which is needed to size the array
        // before the records are read.
        const auto count = recordset->GetRecordCount();
        if (count <= 0) {
            m_lastErrorText = ResourceText(kMsgNoReferences);
            return false;
        }
        // Looked up once, as the columns are the same for each record. An Always slot is read
        // without asking whether its column exists.
        std::array<bool, kReferenceSlots.size()> present{};
        for (size_t s = 0; s < kReferenceSlots.size(); ++s) {
            present[s] = kReferenceSlots[s].rule == SlotRule::Always ||
                         HasColumn(std::u16string(RoleName(kReferenceSlots[s].role)), references);
        }
        VariantArray array(*out, static_cast<int32_t>(kReferenceSlots.size()), 0, count + 1, 0);
        if (!array.HasData()) {
            m_lastErrorText = ResourceText(kMsgNoArrayMemory);
            return false;
        }
        // The second condition keeps the writes inside the array, which was sized by count.
        for (int32_t r = 0; !recordset->GetEOF() && r < count; ++r) {
            for (size_t s = 0; s < kReferenceSlots.size(); ++s) {
                const auto& slot = kReferenceSlots[s];
                const auto roleName = std::u16string(RoleName(slot.role));
                const auto row = static_cast<int32_t>(s);
                // The row stays entirely unset, its role number in column 0 included, so clients
                // can tell a missing column from an empty setting.
                if (!present[s] && slot.rule == SlotRule::IfColumn) {
                    continue;
                }
                array.SetAt(ado::Long(slot.role), row, 0);
                std::u16string text;
                if (present[s]) {
                    text = ToText(recordset->GetCollect(roleName).Get(), u"");
                    // A name that cannot be quoted is passed on as it was read.
                    text = QuoteName(text, false).value_or(text);
                }
                // Covers both a missing column and an empty entry: the role's own name then serves
                // as the column name.
                if (slot.rule == SlotRule::Fallback && text.empty()) {
                    text = roleName;
                }
                OwnedVariant value;
                value.Get().vt = VT_BSTR;
                value.Get().bstrVal =
                    SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                array.SetAt(value.Get(), row, r + 1);
            }
            recordset->MoveNext();
        }
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, kLabel + sql);
        return false;
    } catch (const std::exception&) {
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

} // namespace addressmonitor
