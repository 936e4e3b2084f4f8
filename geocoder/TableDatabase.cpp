/*
 * Reads address records from a database table through ADO, has the geocoder search them and writes
 * the results back as UPDATE statements. The calls build on each other: OpenDatabase keeps the
 * connection data, SetTable the table name, ReadColumns the column list, and the setters for key,
 * reference and target columns look their names up in that list. GeocodeTable then reads the
 * records over m_connection, and UpdateRecord queues one statement per accepted result in
 * m_pending. ExecuteUpdates sends that queue as a block over a second connection of its own, so
 * the read stays open meanwhile. Errors are mostly gathered as text through AppendError and
 * answered as codes, not thrown to the caller.
 */
#include "geocoder/TableDatabase.h"

#include "geocoder/GeoText.h"
#include "geocoder/Geocoder.h"
#include "geocoder/GeocoderReport.h"
#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Guid.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"

#include <cstdio>
#include <cstring>

namespace geocoder {
namespace {

constexpr int32_t kTraceLevel = 300;
constexpr LONG kStateOpen = 1;
// Passed to Execute for statements that return no rows, so that ADO builds no recordset for them.
constexpr LONG kExecuteNoRecords = 0x80;

void Trace(const std::u16string& text) {
    LogGeocoderText(kTraceLevel, ToExt(text));
}

std::u16string Decimal(int64_t value) {
    const std::string digits = std::to_string(value);
    return {digits.begin(), digits.end()};
}

// The cast keeps a failure code, which is negative as an HRESULT, in its usual form: E_FAIL gives
// 0x80004005. The text needs 10 characters and the terminator, so 16 are enough.
std::u16string Hex(HRESULT code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return {text, text + std::strlen(text)};
}

// The search goes on behind the inserted text, so a replacement that itself contains the searched
// text is not replaced again. The searched text must not be empty: an empty one is found at every
// position and the loop would not end.
std::u16string ReplaceAll(std::u16string text, std::u16string_view what, std::u16string_view with) {
    for (size_t at = text.find(what); at != std::u16string::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
    return text;
}

// The text of a value: a text as it is, NULL and empty as empty, anything else converted.
std::u16string TextOfValue(const VARIANT& value) {
    if (value.vt == VT_BSTR) {
        // The length comes from the BSTR itself, so a text with embedded null characters is kept
        // whole. A null BSTR counts as an empty text.
        return value.bstrVal != nullptr ? std::u16string(value.bstrVal, SysStringLen(value.bstrVal))
                                        : std::u16string();
    }
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) {
        return {};
    }
    ado::OwnedVariant text;
    ComCheck(VariantChangeType(text.Out(), &value, 0, VT_BSTR));
    // The converted value is a VT_BSTR, so this second call takes the first branch and the
    // recursion ends there.
    return TextOfValue(text.Get());
}

// The decimal form of a value's 32-bit integer (empty for NULL).
std::u16string IntegerTextOf(const VARIANT& value) {
    if (value.vt == VT_NULL || value.vt == VT_EMPTY) {
        return {};
    }
    // Going through a 32-bit integer normalizes the value: a floating-point 7.0 and the text "007"
    // both give "7". A text that is no number, or a number beyond 32 bits, fails the conversion
    // and throws.
    ado::OwnedVariant number;
    ComCheck(VariantChangeType(number.Out(), &value, 0, VT_I4));
    return Decimal(number.Get().lVal);
}

// The caller owns the string in the returned VARIANT and must clear it; BoundCommand does so by
// putting it straight into an OwnedVariant.
VARIANT TextVariant(const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (v.bstrVal == nullptr) {
        throw _com_error(E_OUTOFMEMORY);
    }
    return v;
}

// The parameter type a value of a column of dataType is bound as.
DataTypeEnum ParameterType(int32_t dataType) {
    switch (dataType) {
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return adVarWChar;
    case 4:
    case 5:
    case 14:
    case 131:
        return adDouble;
    case 21:
        return adBigInt;
    case 128:
    case 204:
        return adVarBinary;
    default:
        return static_cast<DataTypeEnum>(dataType);
    }
}

// A binary value: the braced text form of an identifier as its 16 bytes.
void SetBinary(const std::u16string& text, VARIANT& value) {
    GUID guid{};
    if (!com::ParseGuid(text.data(), static_cast<UINT>(text.size()), guid)) {
        throw _com_error(DISP_E_TYPEMISMATCH,
                         u"the value '" + text + u"' is no identifier in braces");
    }
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, sizeof guid);
    void* data = nullptr;
    if (bytes == nullptr || FAILED(SafeArrayAccessData(bytes, &data))) {
        // Reached both when the array could not be created and when it could not be locked;
        // SafeArrayDestroy accepts the null pointer of the first case.
        SafeArrayDestroy(bytes);
        throw _com_error(E_OUTOFMEMORY);
    }
    // Copies the memory layout of the GUID, not the order of the text: the first three groups are
    // stored low byte first, so "{00112233-4455-..." begins with the bytes 33 22 11 00 55 44.
    std::memcpy(data, &guid, sizeof guid);
    SafeArrayUnaccessData(bytes);
    VariantInit(&value);
    value.vt = VT_ARRAY | VT_UI1;
    value.parray = bytes;
}

// Runs text with values bound in order: a command with typed parameters.
ComPtr<_Command> BoundCommand(_Connection* connection, const std::u16string& text,
                              const std::vector<StatementValue>& values) {
    ComPtr<_Command> command;
    ComCheck(CoCreateInstance(CLSID_Command, nullptr, CLSCTX_INPROC_SERVER, IID__Command,
                              command.PutVoid()));
    command->PutRefActiveConnection(connection);
    command->PutCommandText(text);
    // A timeout of 0 means no limit, so a long count or read over a large table is not broken off.
    command->PutCommandTimeout(0);
    const ComPtr<Parameters> parameters = command->GetParameters();
    for (const StatementValue& bound : values) {
        const DataTypeEnum type = ParameterType(bound.dataType);
        OwnedVariant value;
        if (type == adVarBinary) {
            SetBinary(bound.value.text, value.Get());
        } else {
            // Numbers are handed over as text too; the declared parameter type tells ADO what to
            // convert them to.
            value.Get() = TextVariant(bound.value.text);
        }
        // ADO refuses a parameter of a variable-length type with size 0, so an empty text is
        // declared with size 1. For an identifier the size is that of its braced text, 38, which
        // is more than the 16 bytes bound and serves as an upper limit.
        const LONG size = std::max<LONG>(1, static_cast<LONG>(bound.value.text.size()));
        const ComPtr<_Parameter> parameter =
            command->CreateParameter(u"", type, adParamInput, size, value.Get());
        parameters->Append(parameter.Get());
    }
    return command;
}

// A filter's values as statement values: texts as text, numbers as numbers.
std::vector<StatementValue> FilterValues(const std::vector<FilterValue>& values) {
    std::vector<StatementValue> bound;
    for (const FilterValue& value : values) {
        // Decides between the two number types by spelling alone: "12" is bound as adBigInt, "1.5"
        // and "1e3" as adDouble. The result counts only for values that are not marked as text.
        const bool whole = value.text.find_first_of(u".eE") == std::u16string::npos;
        bound.push_back({{ValueKind::Text, value.text},
                         value.isText ? int32_t{adVarWChar}
                         : whole      ? int32_t{adBigInt}
                                      : int32_t{adDouble}});
    }
    return bound;
}

// The text of an element of an array of texts or variants; anything else reads as empty.
std::u16string ElementText(SAFEARRAY* array, LONG* index) {
    VARTYPE type = VT_EMPTY;
    ComCheck(SafeArrayGetVartype(array, &type));
    if (type == VT_BSTR) {
        ado::OwnedBstr text;
        ComCheck(SafeArrayGetElement(array, index, text.Out()));
        return text.Text();
    }
    if (type == VT_VARIANT) {
        OwnedVariant value;
        ComCheck(SafeArrayGetElement(array, index, &value.Get()));
        return value.Get().vt == VT_BSTR ? TextOfValue(value.Get()) : std::u16string();
    }
    return {};
}

// The description of the calling thread's error info, taken out of its slot; empty when none.
std::u16string TakeThreadErrorText() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the object and empties the thread's slot, so a second call would
    // find nothing. The reference belongs to this function and is released once the description
    // has been fetched.
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return {};
    }
    BSTR description = nullptr;
    info->GetDescription(&description);
    info->Release();
    const OwnedBstr text = OwnedBstr::Adopt(description);
    return std::u16string(text.View());
}

std::u16string DescriptionOf(const _com_error& error) {
    // Falls back to the general message of the exception, so that an error without a description
    // still leaves a text.
    if (!error.Description().empty()) {
        return error.Description();
    }
    const std::string text = error.what();
    return {text.begin(), text.end()};
}

} // namespace

// ---- CDB

CDB::CDB(CGeocoder* geocoder, std::u16string& errorText)
    : m_geocoder(geocoder), m_errorText(errorText) {}

// Keeps the pass's settings for the steps that do not get them as arguments: BuildUpdateString
// reads the coordinate format from m_pass. The derived pass calls this before anything else.
PassOutcome CDB::GeocodeTable(const PassArguments& arguments) {
    m_pass = arguments;
    m_bestMatch = (arguments.searchFlags & afBestmatch) != 0;
    return {};
}

// Looks the name up in m_columns, which ReadColumns must have filled for m_table. Both sides are
// in upper case, so "Street" finds STREET. An empty name is no error: it answers kDbOk without a
// lookup, which lets a caller leave a column out.
CColumnInfo CDB::CheckColumn(const std::u16string& name, int32_t& code) {
    CColumnInfo info;
    info.table = m_table;
    info.name = Upper(name);
    code = kDbOk;
    if (name.empty()) {
        return info;
    }
    code = kDbColumnNotFound;
    for (const CColumnInfo& column : m_columns) {
        if (column.name == info.name) {
            info.present = column.present;
            info.dataType = column.dataType;
            info.maxLength = column.maxLength;
            Trace(u"CheckColumn: " + m_table + u": " + info.name);
            code = kDbOk;
            break;
        }
    }
    if (code == kDbColumnNotFound) {
        AppendError(u"CheckColumn: column " + name + u" not found in table " + m_table);
    }
    return info;
}

int32_t CDB::SetIdColumn(const std::u16string& name) {
    int32_t code = kDbOk;
    m_key = CheckColumn(name, code);
    return code;
}

int32_t CDB::SetReferenceColumns(const VARIANT& names) {
    if ((names.vt & VT_ARRAY) == 0 || names.parray == nullptr ||
        SafeArrayGetDim(names.parray) != 1) {
        AppendError(u"SetReferenceColumns: the reference columns are no array of names");
        return kDbColumnNotFound;
    }
    LONG lower = 0;
    LONG upper = -1;
    ComCheck(SafeArrayGetLBound(names.parray, 1, &lower));
    ComCheck(SafeArrayGetUBound(names.parray, 1, &upper));
    // The array may start at any bound; what counts is the order. An array with the bounds 1 to 3
    // fills positions 0 to 2, and the loop below pads 3 to 5. The first unknown name ends the
    // call, and the columns before it stay stored.
    for (LONG i = lower; i <= upper; ++i) {
        int32_t code = kDbOk;
        CColumnInfo info = CheckColumn(ElementText(names.parray, &i), code);
        if (code != kDbOk) {
            return code;
        }
        m_refColumns.push_back(std::move(info));
    }
    // Positions the array leaves out are unmapped.
    while (m_refColumns.size() < 6) {
        m_refColumns.push_back(CColumnInfo{false, m_table, {}, 0, 0});
    }
    return kDbOk;
}

int32_t CDB::SetTargetColumns(const VARIANT& targets) {
    if (targets.vt == VT_EMPTY || targets.vt == VT_NULL) {
        // Without a text the call would answer success although it wrote nothing: the host
        // is told why no record was geocoded.
        AppendError(u"SetTargetColumns: no target columns given");
        return kDbColumnNotFound;
    }
    if ((targets.vt & VT_ARRAY) == 0 || targets.parray == nullptr ||
        SafeArrayGetDim(targets.parray) != 2) {
        AppendError(u"SetTargetColumns: the target columns are no two-dimensional array");
        return kDbColumnNotFound;
    }
    SAFEARRAY* array = targets.parray;
    LONG lower = 0;
    LONG upper = -1;
    ComCheck(SafeArrayGetLBound(array, 1, &lower));
    ComCheck(SafeArrayGetUBound(array, 1, &upper));
    LONG lower2 = 0;
    ComCheck(SafeArrayGetLBound(array, 2, &lower2));
    // Each row of the first dimension is one target: the column name at the lower bound of the
    // second dimension, the pattern right behind it.
    for (LONG i = lower; i <= upper; ++i) {
        OwnedVariant pattern;
        LONG index[2] = {i, lower2};
        const std::u16string name = ElementText(array, index);
        index[1] = lower2 + 1;
        ComCheck(SafeArrayGetElement(array, index, &pattern.Get()));
        int32_t code = kDbOk;
        CColumnInfo column = CheckColumn(name, code);
        if (code != kDbOk) {
            return code;
        }
        std::u16string text;
        if (pattern.Get().vt == VT_BSTR) {
            text = TextOfValue(pattern.Get());
        } else {
            ado::OwnedVariant number;
            ComCheck(VariantChangeType(number.Out(), &pattern.Get(), 0, VT_I4));
            // A pattern given as a number is short for a single placeholder: 12 becomes "%12%".
            // BuildUpdateString later expands it like any other pattern.
            text = u"%" + Decimal(number.Get().lVal) + u"%";
        }
        m_targets.push_back({std::move(text), std::move(column)});
    }
    return kDbOk;
}

// The list serves both as part of the SELECT and as the ORDER BY of a sorted pass. Positions
// without a column are skipped, so with only positions 1 and 2 mapped it holds two names and one
// comma.
std::u16string CDB::BuildRefFieldsColumnListString() const {
    std::u16string list;
    for (size_t i = 0; i < m_refColumns.size() && i < 6; ++i) {
        if (m_refColumns[i].present) {
            if (!list.empty()) {
                list += u",";
            }
            list += QuoteName(m_refColumns[i].name);
        }
    }
    Trace(u"BuildRefFieldsColumnListString: " + list);
    return list;
}

std::u16string CDB::BuildSelectColumnList() const {
    return QuoteName(m_key.name) + u"," + BuildRefFieldsColumnListString();
}

// Never throws: a null result, a pass without targets or a failure while building answers an empty
// statement, not a half-built one. The point in the result is converted in place, so a result may
// be passed only once; a second call would convert converted coordinates again.
PendingStatement CDB::BuildUpdateString(const VARIANT& key, ResultItem* result) {
    PendingStatement statement;
    try {
        if (result == nullptr) {
            AppendError(u"Invalid ResultItem in CDB::BuildUpdateString");
            return {};
        }
        ITransform* transform = m_geocoder != nullptr ? m_geocoder->Transform() : nullptr;
        if (m_pass.coordFormat != cfMERCATOR && transform != nullptr) {
            // This has to come before the templates are expanded, as ExpandTemplate receives the
            // same result and would otherwise see the point in map units.
            POINT point{result->m_lX, result->m_lY};
            ComCheck(transform->Trans(cfMERCATOR, static_cast<ECoordFormat>(m_pass.coordFormat),
                                      &point, 1));
            result->m_lX = point.x;
            result->m_lY = point.y;
        }
        std::u16string assignments;
        for (const TargetColumn& target : m_targets) {
            if (!assignments.empty()) {
                assignments += u",";
            }
            assignments += QuoteName(target.column.name) + u"=?";
            // Text and values grow together, one marker and one value per target. Two targets X
            // and Y with the key ID give "SET X=?,Y=? WHERE ID = ?" (names quoted) and three
            // values.
            statement.values.push_back(
                {PrepareValue(target.column, ExpandTemplate(target.pattern, *result)),
                 target.column.dataType});
        }
        if (assignments.empty()) {
            return {};
        }
        statement.text = u"UPDATE " + QuoteName(m_table) + u" SET " + assignments + u" WHERE " +
                         QuoteName(m_key.name) + u" = ?";
        // The key is appended last because its marker stands in the WHERE clause, behind those of
        // the targets.
        statement.values.push_back({PrepareValue(m_key, TextOfValue(key)), m_key.dataType});
        // Counted only here, so a result for which no statement came about does not enter the
        // counters.
        CountFound(*result, m_counters);
        Trace(statement.text);
        return statement;
    } catch (const _com_error& error) {
        AppendError(DescriptionOf(error));
    } catch (...) {
        AppendError(u"Error in CDB::BuildUpdateString");
    }
    return {};
}

// ---- CADODB

CADODB::~CADODB() {
    try {
        CloseADOConnection(m_connection);
    } catch (...) {
        m_connection.Reset();
    }
}

std::u16string CADODB::QuoteName(const std::u16string& name) const {
    return QuoteBracketed(name);
}

// Oracle quotes identifiers with double quotes and then compares them by case. Table and column
// names are held in upper case here, which is how Oracle stores names created without quotes.
std::u16string CADODBOracle::QuoteName(const std::u16string& name) const {
    return QuoteDoubleQuoted(name);
}

bool CADODB::IsOpen(_Connection* connection) const {
    // The state is a set of flags, and an open connection can be executing or fetching as well, so
    // the open bit is tested, not the whole value. A null connection counts as closed.
    LONG state = 0;
    return connection != nullptr && SUCCEEDED(connection->get_State(&state)) &&
           (state & kStateOpen) != 0;
}

// Drops whatever the pointer held and opens a new connection with the data kept by OpenDatabase.
// An ADO error is reported here and answered with false.
bool CADODB::OpenADOConnection(ComPtr<_Connection>& connection) {
    try {
        connection.Reset();
        ComCheck(CoCreateInstance(CLSID_Connection, nullptr, CLSCTX_ALL, IID__Connection,
                                  connection.PutVoid()));
        if (!IsOpen(connection.Get())) {
            connection->Open(m_connectionString, m_user, m_password, adConnectUnspecified);
            connection->PutCommandTimeout(0);
        }
        return IsOpen(connection.Get());
    } catch (const _com_error& error) {
        AppendError(u"ADO-Fehlermeldung (CADODB::OpenADOConnection): " + DescriptionOf(error));
    }
    return false;
}

void CADODB::CloseADOConnection(ComPtr<_Connection>& connection) {
    try {
        if (IsOpen(connection.Get())) {
            connection->Close();
        }
    } catch (const _com_error& error) {
        AppendError(u"ADO-Fehlermeldung (CADODB::CloseADOConnection): " + DescriptionOf(error));
    }
    // Stands outside the try block so that the reference is given up even when Close fails.
    connection.Reset();
}

int32_t CADODB::OpenDatabase(const std::u16string& connection, const std::u16string& user,
                             const std::u16string& password) {
    try {
        // Kept beyond this call because the pass and every block of updates open connections of
        // their own with them.
        m_connectionString = connection;
        m_user = user;
        m_password = password;
        OpenADOConnection(m_connection);
        return kDbOk;
    } catch (const _com_error& error) {
        AppendError(u"ADO-Fehlermeldung: " + DescriptionOf(error));
        return kDbOpenFailed;
    }
}

int32_t CADODB::CloseDatabase() {
    try {
        CloseADOConnection(m_connection);
        return kDbOk;
    } catch (const _com_error& error) {
        AppendError(u"ADO-Fehlermeldung: " + DescriptionOf(error));
        return kDbCloseFailed;
    }
}

// Stores the name without looking for the table; a table that does not exist is noticed only by
// ReadColumns.
int32_t CADODB::SetTable(const std::u16string& name) {
    m_table = Upper(name);
    return IsOpen(m_connection.Get()) ? kDbOk : kDbNotOpen;
}

int32_t CADODB::ReadColumns() {
    if (!IsOpen(m_connection.Get())) {
        AppendError(u"ReadColumns: database not open");
        return kDbNotOpen;
    }
    // The schema is read without a restriction and so covers the columns of all tables; the
    // comparison below, in upper case, picks out those of m_table.
    const ComPtr<_Recordset> schema = m_connection->OpenSchema(adSchemaColumns);
    while (!schema->GetEOF()) {
        const ComPtr<Fields> fields = schema->GetFields();
        const std::u16string table =
            Upper(TextOfValue(fields->GetItem(u"TABLE_NAME")->GetValue().Get()));
        if (table == m_table) {
            CColumnInfo info;
            info.present = true;
            info.table = m_table;
            info.name = Upper(TextOfValue(fields->GetItem(u"COLUMN_NAME")->GetValue().Get()));
            ado::OwnedVariant type = fields->GetItem(u"DATA_TYPE")->GetValue();
            ado::OwnedVariant number;
            ComCheck(VariantChangeType(number.Out(), &type.Get(), 0, VT_I4));
            info.dataType = number.Get().lVal;
            const ado::OwnedVariant length =
                fields->GetItem(u"CHARACTER_MAXIMUM_LENGTH")->GetValue();
            ado::OwnedVariant lengthNumber;
            // The length is NULL for columns that hold no text. NULL does not convert to a number,
            // so the failure is expected here and gives 0.
            info.maxLength =
                SUCCEEDED(VariantChangeType(lengthNumber.Out(), &length.Get(), 0, VT_I4))
                    ? lengthNumber.Get().lVal
                    : 0;
            Trace(u"ReadColumns: " + m_table + u": " + info.name + u"    (" +
                  Decimal(info.maxLength) + u"," + Decimal(info.dataType) + u")");
            m_columns.push_back(std::move(info));
        }
        schema->MoveNext();
    }
    if (m_columns.empty()) {
        AppendError(u"ReadColumns: table " + m_table + u" not found");
        return kDbTableNotFound;
    }
    return kDbOk;
}

// Builds the counting and the reading statement from one base text, so both share the same table,
// conditions and bound values and the announced number fits the records read. A filter that cannot
// be read reports its error and gives no statements.
std::optional<CADODB::PassStatements> CADODB::BuildPassStatements(const PassArguments& arguments) {
    std::vector<std::u16string> names;
    for (const CColumnInfo& column : m_columns) {
        names.push_back(column.name);
    }
    const auto quote = [this](const std::u16string& name) { return QuoteName(name); };
    PassStatements statements;
    std::u16string base = u"SELECT %WHAT% FROM " + QuoteName(m_table);
    // NOLOCK is a SQL Server hint and is added only for its OLE DB provider. With it the read
    // takes no shared locks, which matters because ExecuteUpdates writes to the same table over
    // another connection while the records are still open.
    if (Upper(m_connectionString).find(u"SQLOLEDB.") != std::u16string::npos) {
        base += u" (NOLOCK) ";
    }
    if (!arguments.generalFilter.empty()) {
        std::u16string error;
        const auto general = ReadFilterCondition(arguments.generalFilter, names, quote, error);
        if (!general) {
            AppendError(error);
            return std::nullopt;
        }
        if (!general->sql.empty()) {
            base += u" WHERE " + general->sql;
            statements.values = general->values;
        }
        if (!general->sql.empty() && !arguments.ungeocodedFilter.empty()) {
            const auto ungeocoded =
                ReadFilterCondition(arguments.ungeocodedFilter, names, quote, error);
            if (!ungeocoded) {
                AppendError(error);
                return std::nullopt;
            }
            if (!ungeocoded->sql.empty()) {
                base += u" AND " + ungeocoded->sql;
            }
            // The second condition stands behind the first in the text, so its values must follow
            // those of the first.
            statements.values.insert(statements.values.end(), ungeocoded->values.begin(),
                                     ungeocoded->values.end());
        }
    }
    statements.count = ReplaceAll(base, u"%WHAT%", u"COUNT(*) AS RECCOUNT");
    statements.data = ReplaceAll(base, u"%WHAT%", BuildSelectColumnList());
    // Only the reading statement is sorted; an order means nothing for a single count.
    if (arguments.sort) {
        statements.data += u" ORDER BY " + BuildRefFieldsColumnListString();
    }
    Trace(statements.data);
    return statements;
}

void CADODB::ReadRecord(_Recordset& records, std::u16string (&texts)[6], ado::OwnedVariant& key) {
    const ComPtr<Fields> fields = records.GetFields();
    for (size_t i = 0; i < 6; ++i) {
        // The caller reuses the same six texts for every record, so a position without a column
        // must be cleared or it would keep a previous value.
        texts[i].clear();
        if (i >= m_refColumns.size() || !m_refColumns[i].present) {
            continue;
        }
        const ado::OwnedVariant value = fields->GetItem(m_refColumns[i].name)->GetValue();
        const VARIANT& v = value.Get();
        if (i == 0) {
            texts[i] = IntegerTextOf(v);
        } else if (i == 1) {
            // A postcode kept as text keeps its leading zeros and letters.
            texts[i] = v.vt == VT_BSTR ? TextOfValue(v) : IntegerTextOf(v);
        } else if (i == 5) {
            // Only a real text is taken at this position; a value of any other type reads as empty
            // and is not converted.
            texts[i] = v.vt == VT_BSTR ? TextOfValue(v) : u"";
        } else {
            texts[i] = TextOfValue(v);
        }
    }
    const ado::OwnedVariant value = fields->GetItem(m_key.name)->GetValue();
    // The key gets its own copy, since the field value is released at the end of this function
    // while the key is still needed for the UPDATE.
    ComCheck(VariantCopy(key.Out(), &value.Get()));
}

PassOutcome CADODB::GeocodeTable(const PassArguments& arguments) {
    CDB::GeocodeTable(arguments);
    // Declared outside the try block, so the number of updates already executed is still returned
    // when the pass ends with an exception.
    PassOutcome outcome;
    try {
        const auto statements = BuildPassStatements(arguments);
        if (!statements) {
            outcome.code = kDbPassFailed;
            return outcome;
        }
        OpenADOConnection(m_connection);
        const std::vector<StatementValue> values = FilterValues(statements->values);
        ComPtr<_Recordset> records;
        ComCheck(CoCreateInstance(CLSID_Recordset, nullptr, CLSCTX_INPROC_SERVER, IID__Recordset,
                                  records.PutVoid()));
        // With a server cursor the records are fetched as the loop advances, not copied to the
        // client as a whole first.
        records->PutCursorLocation(adUseServer);
        records->Open(BoundCommand(m_connection.Get(), statements->count, values).Get(),
                      adOpenForwardOnly, adLockReadOnly);
        const ado::OwnedVariant total = records->GetCollect(u"RECCOUNT");
        ado::OwnedVariant totalNumber;
        ComCheck(VariantChangeType(totalNumber.Out(), &total.Get(), 0, VT_I4));
        // A recordset must be closed before it can be opened again with the second statement.
        records->Close();
        records->Open(BoundCommand(m_connection.Get(), statements->data, values).Get(),
                      adOpenForwardOnly, adLockReadOnly);
        m_geocoder->FireOnNotify(GCN_TODOCOUNT, totalNumber.Get().lVal);

        int32_t read = 0;
        bool searchFailed = false;
        std::u16string texts[6];
        // The host can stop the pass between two records; Proceed is asked again below to tell
        // such a stop from a completed pass.
        while (!records->GetEOF() && m_geocoder->Proceed()) {
            ++read;
            ado::OwnedVariant key;
            ReadRecord(*records.Get(), texts, key);
            // The result comes in map units: the statement converts its point once, to the
            // pass's format.
            CSearchQuery query(ToExt(texts[0]), ToExt(texts[1]), ToExt(texts[2]), ToExt(texts[3]),
                               ToExt(texts[4]), ToExt(texts[5]), cctCCPlate, false);
            std::unique_ptr<ResultItem> result;
            furtherResultProcessing decision = frpSKIP;
            const HRESULT hr = m_geocoder->SearchCoordinatesForTable(
                arguments.referenceTables, query, frpSKIP, frpACCEPT,
                m_bestMatch ? frpACCEPT : frpSKIP, frpACCEPT, frpACCEPT, cfMERCATOR, &result,
                &decision);
            if (FAILED(hr)) {
                // A search that fails (a selector of a wrong type, no table, a town layer that
                // cannot search) fails the next records too: the pass ends with its text, where
                // it would answer success with nothing written. What was found before still
                // goes out.
                const std::u16string why = TakeThreadErrorText();
                AppendError(!why.empty() ? why : u"The search of a record failed with " + Hex(hr));
                searchFailed = true;
                break;
            }
            if (decision == frpACCEPT && result) {
                UpdateRecord(key.Get(), result.get());
            }
            // With a block size of 50 the fiftieth queued statement sends the block. A negative
            // size never matches, so everything waits for the call after the loop.
            if (arguments.blockSize >= 0 &&
                m_pending.size() == static_cast<size_t>(arguments.blockSize)) {
                outcome.executed += ExecuteUpdates();
            }
            // Progress is reported as increments, not as a running total: with an interval of 10
            // and 25 records the host gets 10, 10 and, after the loop, 5.
            if (arguments.notifyInterval > 0 && read % arguments.notifyInterval == 0) {
                m_geocoder->FireOnNotify(GCN_DONECOUNT, arguments.notifyInterval);
            }
            records->MoveNext();
        }
        // Sends what is left of the last block, also after a stop by the host or a failed search.
        outcome.executed += ExecuteUpdates();
        // An interval of 0 means no reports on the way, so the full number is given once; the test
        // also keeps the remainder from dividing by zero.
        m_geocoder->FireOnNotify(
            GCN_DONECOUNT, arguments.notifyInterval == 0 ? read : read % arguments.notifyInterval);
        // A failed search outranks a stop by the host, which answers 1; only a pass that ran to
        // its end is kDbOk.
        outcome.code = searchFailed ? kDbPassFailed : m_geocoder->Proceed() ? kDbOk : 1;
        records->Close();
        CloseADOConnection(m_connection);
    } catch (const _com_error& error) {
        AppendError(DescriptionOf(error));
        outcome.code = kDbPassFailed;
    } catch (const com::SystemError& error) {
        const std::string text = error.what();
        AppendError(std::u16string(text.begin(), text.end()));
        outcome.code = kDbPassFailed;
    } catch (...) {
        AppendError(u"Unknown error in CADODB::GeocodeTable");
        outcome.code = kDbPassFailed;
    }
    return outcome;
}

// Only queues the statement; nothing reaches the database before ExecuteUpdates.
void CADODB::UpdateRecord(const VARIANT& key, ResultItem* result) {
    try {
        m_pending.push_back(BuildUpdateString(key, result));
    } catch (const _com_error& error) {
        AppendError(DescriptionOf(error));
    } catch (...) {
        AppendError(u"CADODB::UpdateRecord: Unknown Error");
    }
}

int32_t CADODB::ExecuteUpdates() {
    // Taken now because the queue is cleared before the number is reported and returned.
    const auto count = static_cast<int32_t>(m_pending.size());
    ComPtr<_Connection> connection;
    try {
        if (!OpenADOConnection(connection)) {
            // The block stays queued and goes out with the next one.
            connection.Reset();
            return 0;
        }
        connection->BeginTrans();
        // ADOExecute reports an ADO error itself and does not pass it on, so the loop goes on with
        // the remaining statements of the block and reaches the commit.
        for (const PendingStatement& statement : m_pending) {
            ADOExecute(connection.Get(), statement);
        }
        connection->CommitTrans();
    } catch (const _com_error& error) {
        AppendError(DescriptionOf(error));
        CloseADOConnection(connection);
        return 0;
    } catch (...) {
        AppendError(u"CADODB::UpdateRecord: Unknown Error");
        CloseADOConnection(connection);
        return 0;
    }
    // Comes only after the commit: when opening or committing fails, the function has returned 0
    // by now and the statements are still queued.
    m_pending.clear();
    CloseADOConnection(connection);
    m_geocoder->FireOnNotify(GCN_GEOCODEDCOUNT, count);
    return count;
}

bool CADODB::ADOExecute(_Connection* connection, const PendingStatement& statement) {
    try {
        // BuildUpdateString answers an empty statement when it could not build one; it is turned
        // into a reported error here and never sent.
        if (statement.text.empty()) {
            throw _com_error(adErrInvalidArgument, u"the statement is empty");
        }
        OwnedVariant affected;
        BoundCommand(connection, statement.text, statement.values)
            ->Execute(&affected.Get(), nullptr, adCmdText | kExecuteNoRecords);
        return true;
    } catch (const _com_error& error) {
        AppendError(u"ADOExecute: " + DescriptionOf(error));
    }
    return false;
}

} // namespace geocoder
