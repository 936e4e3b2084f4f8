/*
 * Gives the road editor its database access through ADO. An init string is split into a
 * connection, an alternative, a number of attempts and a command timeout, and its text also picks
 * the table hint for read statements. Reads and writes reach the database through GetConnection,
 * which connects when needed and holds on to the current connection during a transaction. Entities
 * supply table names, conditions and field transfer, while the access object builds the
 * statements, binds the values and turns rows into clones. Init must run before the entity
 * operations, since it sets up the connection details they use.
 */
#include "roadeditor/database/REDBAccess.h"

#include "common/text/AnsiString.h"
#include "common/text/Utf8String.h"
#include "kernel/layers/KernelError.h"
#include "platform/ado/ConnectionString.h"
#include "platform/base/Utf.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/OwnedVariant.h"
#include "platform/registry/Registry.h"
#include "roadeditor/core/REError.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

using platform::base::Utf16ToUtf8;
using platform::base::Utf8ToUtf16;

namespace {

// Upper limit of rows taken by one GetRows call, so a large result is not held in a single array.
constexpr int32_t kBatchRows = 10000;
constexpr const char16_t* kDefaultJetPassword = u"Quenrod";

std::string Utf8Of(const AnsiString& text) {
    const Utf8String utf8(text);
    // A null pointer must be caught here, as building a std::string from it is undefined.
    const char* units = utf8.CStr();
    return units == nullptr ? std::string() : std::string(units);
}

std::u16string Wide(const AnsiString& text) {
    return Utf8ToUtf16(Utf8Of(text));
}

class OracleFormater final : public ADOQueryFormater {
public:
    AnsiString GetTableHint() const override { return AnsiString(); }
};
class SqlServerFormater final : public ADOQueryFormater {
public:
    // Reads with this hint take no shared locks and so may see rows of an uncommitted transaction.
    // The statements of OpenUpdatable do not carry it.
    AnsiString GetTableHint() const override { return "WITH (NOLOCK)"; }
};
class DefaultFormater final : public ADOQueryFormater {
public:
    AnsiString GetTableHint() const override { return AnsiString(); }
};

// The text of a quoted connection-string value: in double quotes, inner quotes doubled.
std::string QuoteValue(const std::string& value) {
    // For example a"b becomes "a""b", which SplitParts reads as one quoted value.
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

// The parts of an init string between "|" signs that stand outside quoted values.
std::vector<std::string> SplitParts(const std::string& text) {
    // Starting with one empty part means that even an empty text yields parts[0], which
    // SplitInitString reads without a check.
    std::vector<std::string> parts(1);
    char quote = 0;
    // True from an equals sign until the first character other than a space. Only there does a
    // quote open a quoted value: in x="a|b" the bar belongs to the value, but in x=a"|b the quote
    // is an ordinary character and the bar splits.
    bool valueStart = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        parts.back() += c;
        if (quote != 0) {
            if (c == quote) {
                // Looks one character ahead to tell a doubled quote from the closing one. Both
                // characters stay in the part, because the provider has to parse the same quoting
                // again.
                if (i + 1 < text.size() && text[i + 1] == quote) {
                    parts.back() += text[++i]; // a doubled quote stands for one
                } else {
                    quote = 0;
                }
            }
            continue;
        }
        if (c == '|') {
            // The bar was already appended above, so it is taken off before the next part begins.
            parts.back().pop_back();
            parts.emplace_back();
            valueStart = false;
        } else if (c == '=') {
            valueStart = true;
        } else if ((c == '"' || c == '\'') && valueStart) {
            quote = c;
            valueStart = false;
        } else if (c != ' ') {
            valueStart = false;
        }
    }
    return parts;
}

// strtol stops at the first character that is no digit, so "12x" gives 12, while "", "abc", "0"
// and "-3" give the fallback. The upper bound matters where long is wider than 32 bits.
int32_t PositiveOr(const std::string& text, int32_t fallback) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return value > 0 && value <= INT32_MAX ? static_cast<int32_t>(value) : fallback;
}

} // namespace

// Searches the whole init string, including the alternative, and distinguishes case. The Oracle
// names are tested first, so a string that names both kinds of provider gets the Oracle formater.
std::unique_ptr<ADOQueryFormater> CreateQueryFormater(const AnsiString& initString) {
    const std::string_view text = initString.IsEmpty() ? "" : initString.CStr();
    auto has = [&](const char* what) { return text.find(what) != std::string_view::npos; };
    if (has("MSDAORA") || has("OraOLEDB")) {
        return std::make_unique<OracleFormater>();
    }
    if (has("SQLOLEDB") || has("MSDASQL")) {
        return std::make_unique<SqlServerFormater>();
    }
    return std::make_unique<DefaultFormater>();
}

// "A|B|3|30" gives connection A, alternative B, 3 attempts and a timeout of 30. "A||x|-1" gives no
// alternative, 5 attempts and timeout 0. Parts left out keep the defaults of InitStringParts, and
// parts after the fourth are ignored.
InitStringParts SplitInitString(const std::string& initString) {
    const std::vector<std::string> parts = SplitParts(initString);
    InitStringParts result;
    result.connection = parts[0];
    if (parts.size() > 1) {
        result.alternative = parts[1];
    }
    if (parts.size() > 2) {
        result.attempts = PositiveOr(parts[2], 5);
    }
    if (parts.size() > 3) {
        result.commandTimeout = PositiveOr(parts[3], 0);
    }
    return result;
}

// Creates the settings key and writes the Jet password value only if it is missing, so a value
// already configured survives repeated calls. If the key cannot be created or opened with full
// access, nothing is written and the caller is not told.
void RegisterRoadEditorSettings() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRoadEditorSettingsKey, 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    DWORD type = 0;
    DWORD size = 0;
    // Without a data buffer the query only tells whether the value exists.
    if (RegQueryValueExW(key, kJetPasswordValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        const std::u16string value = kDefaultJetPassword;
        // The size is in bytes and includes the terminating zero, as REG_SZ expects.
        RegSetValueExW(key, kJetPasswordValue, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    }
    RegCloseKey(key);
}

// Does not report failure: a missing key, a missing value, another type than REG_SZ or a failed
// second read all lead to the built-in default. An existing but empty string is returned as empty.
std::u16string ReadJetDatabasePassword() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRoadEditorSettingsKey, 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return kDefaultJetPassword;
    }
    std::u16string value = kDefaultJetPassword;
    DWORD type = 0;
    DWORD size = 0;
    // The first query asks for type and size only; the second one fills a buffer of that size.
    if (RegQueryValueExW(key, kJetPasswordValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size >= sizeof(char16_t)) {
        std::u16string buffer(size / sizeof(char16_t), u'\0');
        if (RegQueryValueExW(key, kJetPasswordValue, nullptr, &type,
                             reinterpret_cast<BYTE*>(buffer.data()), &size) == ERROR_SUCCESS) {
            // The stored terminator is counted in the size. Cutting at the first zero keeps it out
            // of the string, and so out of the connection string built from it.
            buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
            value = buffer;
        }
    }
    RegCloseKey(key);
    return value;
}

// Password and path are both quoted, so a semicolon in them does not end the value and a bar does
// not split the init string when Init passes it to SplitInitString.
AnsiString MakeJetInitString(const std::string& path) {
    const std::string password = Utf16ToUtf8(ReadJetDatabasePassword());
    const std::string text =
        "Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=" + QuoteValue(password) +
        ";user id=admin;password=;Persist Security Info=True;data source=" + QuoteValue(path);
    return AnsiString::FromUtf8(text.c_str());
}

// Builds one line from the text for the result code and, if there is one, the error's own
// description.
AnsiString GetComErrorText(const _com_error& error) {
    const auto hr = static_cast<uint32_t>(error.Error());
    // The system's text for the code, else the code itself.
    char message[64];
    std::snprintf(message, sizeof message, "Error 0x%08X", hr);
    const ExtBSTR known = kernel::ResultCodeMessage(error.Error());
    std::string text = known.Get() == nullptr ? std::string() : Utf16ToUtf8(known.Get());
    // Line ends are stripped so that the description can follow on the same line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    // A text that merely repeats the code counts as no text. Codes from 0x80040200 to 0x8004FFFF
    // are then shown as an offset, so 0x80040205 becomes "IDispatch error #5"; others are shown in
    // hexadecimal.
    if (text.empty() || text == message) {
        if (hr >= 0x80040200u && hr <= 0x8004FFFFu) {
            std::snprintf(message, sizeof message, "IDispatch error #%u", hr - 0x80040200u);
        } else {
            std::snprintf(message, sizeof message, "Unknown error 0x%08X", hr);
        }
        text = message;
    }
    if (!error.Description().empty()) {
        // Provider descriptions can quote the connection string, hence the masking before the text
        // travels on in an exception.
        text += ": " + Utf16ToUtf8(MaskConnectionPasswords(error.Description()));
    }
    return AnsiString::FromUtf8(text.c_str());
}

// ---------------------------------------------------------------------------------------------

REDBAccessADO::REDBAccessADO() {
    // The result is remembered because each successful CoInitialize, S_FALSE included, needs one
    // CoUninitialize, and a failed one needs none.
    m_comInitialized = SUCCEEDED(CoInitialize(nullptr));
}

REDBAccessADO::~REDBAccessADO() {
    // The connection is a COM object and has to be released before CoUninitialize ends COM for the
    // thread.
    m_connection.Reset();
    m_formater.reset();
    if (m_comInitialized) {
        CoUninitialize();
    }
}

// Stores the settings and connects at once, so a wrong init string shows up here and not at the
// first query. COM errors and internal errors both leave as CREInternalError with code kDbInit,
// with the cause appended to the description.
void REDBAccessADO::Init(const AnsiString& initString, uint8_t mode) {
    m_initString = initString;
    m_mode = mode;
    try {
        m_formater = CreateQueryFormater(initString);
        const InitStringParts parts = SplitInitString(Utf8Of(initString));
        m_connectionString = parts.connection;
        m_alternative = parts.alternative;
        m_attempts = parts.attempts;
        m_commandTimeout = parts.commandTimeout;
        GetConnection();
    } catch (const _com_error& e) {
        m_connected = false;
        kx::CREInternalError error(reerr::kDbInit, "Error on initialising ");
        error.AppendDescription(GetComErrorText(e));
        throw error;
    } catch (const kx::CREInternalError& e) {
        m_connected = false;
        kx::CREInternalError error(reerr::kDbInit, "Error on initialising ");
        error.AppendDescription(e.GetDescription());
        throw error;
    }
}

void REDBAccessADO::Close() {
    try {
        if (!m_connection) {
            // Thrown to reach the handler below, so that a missing connection and a failing Close
            // give the caller the same kDbClose error.
            throw _com_error(E_POINTER);
        }
        m_connection->Close();
    } catch (const _com_error& e) {
        m_connected = false;
        // The init string may hold passwords, so only its masked form goes into the message.
        const std::string masked = Utf16ToUtf8(MaskConnectionPasswords(Wide(m_initString)));
        kx::CREInternalError error(
            reerr::kDbClose, AnsiString::FromUtf8(("Error on closing '" + masked + "'").c_str()));
        error.AppendDescription(GetComErrorText(e));
        throw error;
    }
}

// Returns a connection only once it is open. If Open throws, the ComPtr releases the object and
// the error goes on to the retry loop in GetConnection.
ComPtr<_Connection> REDBAccessADO::CreateConnection(const std::string& connectionString) {
    ComPtr<_Connection> connection;
    ComCheck(CoCreateInstance(CLSID_Connection, nullptr,
                              CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_HANDLER,
                              IID__Connection, connection.PutVoid()));
    connection->Open(Utf8ToUtf16(connectionString), u"", u"", adConnectUnspecified);
    connection->PutCommandTimeout(m_commandTimeout);
    return connection;
}

// Connects on demand. During a transaction it hands back the present connection without trying to
// reconnect, because a new connection would not contain the pending changes.
ComPtr<_Connection> REDBAccessADO::GetConnection() {
    if (!m_inTransaction && !m_connected) {
        // With 3 attempts and an alternative, tries 0 to 2 use the main string and tries 3 to 5
        // the alternative. The tries follow each other without a pause, and the first success ends
        // the loop.
        const int32_t total = m_alternative.empty() ? m_attempts : 2 * m_attempts;
        std::optional<_com_error> last;
        for (int32_t i = 0; i < total && !m_connected; ++i) {
            if (i == m_attempts) {
                // The swap stays, so a later reconnection starts with the string that worked.
                std::swap(m_connectionString, m_alternative);
            }
            try {
                m_connection = CreateConnection(m_connectionString);
                m_connected = true;
            } catch (const _com_error& e) {
                m_connected = false;
                last = e;
            }
        }
        // Only the error of the last try is passed on. When no try was made there is nothing to
        // throw and the pointer is returned as it stands, so callers test it for null.
        if (!m_connected && last) {
            throw *last;
        }
    }
    return m_connection;
}

// Before Init there is no formater, and the hint is then empty.
AnsiString REDBAccessADO::Hint() const {
    return m_formater ? m_formater->GetTableHint() : AnsiString();
}

// Parameters are created without names, so values match the markers in the text by position; the
// two must be built in the same order.
ComPtr<_Command> REDBAccessADO::MakeCommand(_Connection& connection, const AnsiString& text,
                                            const std::vector<SqlValue>& values) {
    ComPtr<_Command> command;
    ComCheck(CoCreateInstance(CLSID_Command, nullptr, CLSCTX_INPROC_SERVER, IID__Command,
                              command.PutVoid()));
    // Ties the command to the given connection, and so to the transaction open on it.
    command->PutRefActiveConnection(&connection);
    command->PutCommandText(Wide(text));
    // An ADO command does not take over the timeout of its connection, so it is set here as well.
    // With 0 the command keeps its own default.
    if (m_commandTimeout > 0) {
        command->PutCommandTimeout(m_commandTimeout);
    }
    ComPtr<Parameters> parameters = command->GetParameters();
    for (const SqlValue& value : values) {
        OwnedVariant v;
        value.ToVariant(v.Get());
        try {
            parameters->Append(
                command->CreateParameter(u"", value.type, adParamInput, 0, v.Get()).Get());
        } catch (...) {
            throw;
        }
    }
    return command;
}

// The recordset returned by an ADO command's Execute is forward-only and read-only, which suits
// reads and DELETE. Changing rows through a recordset needs OpenUpdatable.
ComPtr<_Recordset> REDBAccessADO::Execute(const AnsiString& text,
                                          const std::vector<SqlValue>& values) {
    ComPtr<_Connection> connection = GetConnection();
    if (!connection) {
        throw _com_error(E_POINTER);
    }
    ComPtr<_Command> command = MakeCommand(*connection.Get(), text, values);
    return command->Execute(nullptr, nullptr, adCmdText);
}

ComPtr<_Recordset> REDBAccessADO::OpenUpdatable(const AnsiString& text,
                                                const std::vector<SqlValue>& values) {
    ComPtr<_Connection> connection = GetConnection();
    if (!connection) {
        throw _com_error(E_POINTER);
    }
    ComPtr<_Command> command = MakeCommand(*connection.Get(), text, values);
    ComPtr<_Recordset> recordset;
    ComCheck(CoCreateInstance(CLSID_Recordset, nullptr, CLSCTX_INPROC_SERVER, IID__Recordset,
                              recordset.PutVoid()));
    // Optimistic locking holds off the row lock until Update is called on the recordset.
    recordset->Open(command.Get(), adOpenKeyset, adLockOptimistic);
    return recordset;
}

// Adds a row through an updatable recordset and then reads that row back, so the entity ends up
// with the values the database stored.
void REDBAccessADO::Insert(REEntityADO& entity) {
    // Replaces any AutoID the caller had set. The value must not be 0, for which the key condition
    // is empty and the statement would end in a bare WHERE.
    entity.AutoID = -1;
    const SqlCondition key = entity.GetKeyCondition();
    ComPtr<_Recordset> rs =
        OpenUpdatable("SELECT * FROM " + entity.TableName() + " WHERE " + key.text, key.values);
    rs->AddNew();
    entity.WriteFields(*rs.Get());
    rs->Update();
    // Has to happen before Close, while the new row is still the current one.
    entity.ReadFields(*rs.Get(), AnsiString());
    rs->Close();
}

// Rewrites the fields of the row named by the entity's key. Both a missing key and a key without a
// row end in the same kDbUpdate error.
void REDBAccessADO::Update(REEntityADO& entity) {
    const SqlCondition key = entity.GetKeyCondition();
    // An entity without a key (AutoID 0) names no row: it is reported as missing before any
    // statement runs, rather than as a WHERE without a condition or an update of the first row.
    if (key.IsEmpty()) {
        throw kx::CREInternalError(reerr::kDbUpdate, " element doesn't exist");
    }
    ComPtr<_Recordset> rs =
        OpenUpdatable("SELECT * FROM " + entity.TableName() + " WHERE " + key.text, key.values);
    if (rs->GetEOF()) {
        rs->Close();
        throw kx::CREInternalError(reerr::kDbUpdate, " element doesn't exist");
    }
    entity.WriteFields(*rs.Get());
    rs->Update();
    rs->Close();
}

// Looks up by key if AutoID is set, otherwise by the entity's identity condition. The first
// matching row is read into the entity; without a match the method returns false and reads nothing
// into it.
bool REDBAccessADO::Find(REEntityADO& entity) {
    const SqlCondition condition =
        entity.AutoID != 0 ? entity.GetKeyCondition() : entity.GetIdentityCondition();
    ComPtr<_Recordset> rs =
        Execute("SELECT * FROM " + entity.TableName() + " " + Hint() + " WHERE " + condition.text,
                condition.values);
    bool found = false;
    if (!rs->GetEOF()) {
        entity.ReadFields(*rs.Get(), AnsiString());
        found = true;
    }
    rs->Close();
    return found;
}

// Works from the filter condition, not the key, so it can remove many rows. An entity with an
// empty filter produces a statement without WHERE, which removes every row of the table.
void REDBAccessADO::Delete(REEntityADO& entity) {
    const SqlCondition filter = entity.GetFilterCondition();
    AnsiString text = "DELETE FROM " + entity.TableName();
    if (!filter.IsEmpty()) {
        text = text + " WHERE " + filter.text;
    }
    ComPtr<_Recordset> rs = Execute(text, filter.values);
}

// Fetches the rows in blocks and calls perRow for each. GetRows moves the cursor past what it
// returned, which is what brings the loop to its end. For 25000 rows m_lastBatches can become
// 10000, 10000, 5000. The array is freed after each block, so perRow must copy what it wants to
// keep.
template <typename PerRow> void REDBAccessADO::ReadBatches(_Recordset& recordset, PerRow perRow) {
    m_lastBatches.clear();
    while (!recordset.GetEOF()) {
        ado::OwnedVariant rows = recordset.GetRows(kBatchRows);
        if ((rows.Get().vt & VT_ARRAY) == 0 || rows.Get().parray == nullptr) {
            break;
        }
        SAFEARRAY* array = rows.Get().parray;
        LONG lower = 0;
        LONG upper = -1;
        // GetRows puts the fields in dimension 1 and the rows in dimension 2, so the bounds of
        // dimension 2 give the row range.
        ComCheck(SafeArrayGetLBound(array, 2, &lower));
        ComCheck(SafeArrayGetUBound(array, 2, &upper));
        m_lastBatches.push_back(static_cast<int32_t>(upper - lower + 1));
        for (LONG row = lower; row <= upper; ++row) {
            perRow(*array, static_cast<int32_t>(row));
        }
    }
}

// The template serves twice: its fields first supply the filter, then it is the buffer each row is
// read into before being cloned. After a call that returned rows it therefore holds the last row
// and no longer the caller's filter.
EntityList REDBAccessADO::Query(REEntityADO& templ, const SqlCondition& extra,
                                const AnsiString& order) {
    // The condition must be complete before reading starts, since ReadRow overwrites the template.
    SqlCondition condition = templ.GetFilterCondition();
    condition.And(extra);
    AnsiString text =
        "SELECT " + templ.GetColumnList() + " FROM " + templ.TableName() + " " + Hint();
    if (!condition.IsEmpty()) {
        text = text + " WHERE " + condition.text;
    }
    if (!order.IsEmpty()) {
        text = text + " ORDER BY " + order;
    }
    ComPtr<_Recordset> rs = Execute(text, condition.values);
    EntityList result;
    ReadBatches(*rs.Get(), [&](SAFEARRAY& rows, int32_t row) {
        int32_t column = 0;
        templ.ReadRow(rows, column, row);
        result.push_back(templ.Clone());
    });
    rs->Close();
    return result;
}

// Like Query, but reads two entities from each joined row; both templates are overwritten in the
// same way. Conditions are combined as first, second, extra. A pair without a join clause is
// refused before any statement runs.
EntityPairList REDBAccessADO::QueryJoined(REEntityADO& first, REEntityADO& second,
                                          const SqlCondition& extra, const AnsiString& order) {
    SqlCondition condition = first.GetFilterCondition();
    condition.And(second.GetFilterCondition());
    condition.And(extra);
    const AnsiString join = first.GetJoinClause(second, Hint());
    if (join.IsEmpty()) {
        throw kx::CREInternalError(reerr::kQuery, "No SQL-Join defined for entities");
    }
    AnsiString text =
        "SELECT " + first.GetColumnList() + ", " + second.GetColumnList() + " FROM " + join;
    if (!condition.IsEmpty()) {
        text = text + " WHERE " + condition.text;
    }
    if (!order.IsEmpty()) {
        text = text + " ORDER BY " + order;
    }
    ComPtr<_Recordset> rs = Execute(text, condition.values);
    EntityPairList result;
    ReadBatches(*rs.Get(), [&](SAFEARRAY& rows, int32_t row) {
        // One counter runs across both reads: the second entity goes on at the column where the
        // first left it, so the reads must keep the order of the column lists in the SELECT.
        int32_t column = 0;
        first.ReadRow(rows, column, row);
        second.ReadRow(rows, column, row);
        result.emplace_back(first.Clone(), second.Clone());
    });
    rs->Close();
    return result;
}

// A call inside an open transaction does nothing. Calls are not counted, so the first commit or
// rollback ends the transaction for all of them.
void REDBAccessADO::BeginTransaction() {
    if (!m_inTransaction) {
        // Must precede setting the flag, because GetConnection does not connect while
        // m_inTransaction is true.
        ComPtr<_Connection> connection = GetConnection();
        m_inTransaction = true;
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        connection->BeginTrans();
    }
}

void REDBAccessADO::CommitTransaction() {
    if (m_inTransaction) {
        // Fetched while the flag is still set, so this is the connection the transaction was begun
        // on and not a fresh one. The flag is cleared before CommitTrans, so a failed commit does
        // not leave later calls believing a transaction is open.
        ComPtr<_Connection> connection = GetConnection();
        m_inTransaction = false;
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        connection->CommitTrans();
    }
}

// Does nothing without an open transaction, so it can be called after a commit. The order of
// connection and flag matters as in CommitTransaction.
void REDBAccessADO::RollbackTransaction() {
    if (m_inTransaction) {
        ComPtr<_Connection> connection = GetConnection();
        m_inTransaction = false;
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        connection->RollbackTrans();
    }
}

// Has an effect only for Jet connections, recognised by the provider name in the connection
// string. Errors of the refresh are swallowed, but an error while connecting still reaches the
// caller, as GetConnection is called outside the try block.
void REDBAccessADO::RefreshCache() {
    ComPtr<_Connection> connection = GetConnection();
    if (!connection) {
        return;
    }
    std::u16string text = connection->GetConnectionString();
    try {
        // Upper case makes the provider test independent of spelling: "Microsoft.Jet.OLEDB.4.0"
        // contains ".JET." afterwards.
        std::string upper = Utf16ToUtf8(text);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (upper.find(".JET.") == std::string::npos) {
            return;
        }
        ComPtr<IJetEngine> engine;
        ComCheck(CoCreateInstance(CLSID_JetEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IJetEngine,
                                  engine.PutVoid()));
        engine->RefreshCache(connection.Get());
    } catch (...) { // NOLINT(bugprone-empty-catch): a refresh that fails leaves the cache as it is
    }
}
