#pragma once
// The road editor's database layer: REDBAccess owns one REDBAccessADO, which holds the
// connection, connects with retries and runs the statements built from the entities' pieces
// (REEntityADO.h): insert, update, find, delete, query, joined query and transactions. Every
// value travels as a bound parameter of a command; the statement texts hold only the program's
// own text (table names, column lists, join texts, the table hint).
//
// Init string: "connection|alternative|attempts|command time-out"; a text without "|" is the
// connection string alone (5 attempts, no alternative, no time-out). A "|" inside a quoted
// value belongs to the value.
//
// Failures: Init raises kx::CREInternalError -5501, Close -5502, QueryJoined without a join
// -5504, Update of a missing row -5505; the other statements let _com_error pass to their
// callers. No text these objects make holds a password value (MaskConnectionPasswords).
//
// Threads: no locks; one thread uses an object at a time (the road editor and the layer builder
// hold their own mutex around every operation).

#include "common/text/AnsiString.h"
#include "platform/ado/Ado.h"
#include "roadeditor/core/REError.h"
#include "roadeditor/database/REEntityADO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace reerr {
inline constexpr int32_t kDbInit = -5501;
inline constexpr int32_t kDbClose = -5502;
inline constexpr int32_t kDbInsertDelete = -5503;
inline constexpr int32_t kDbUpdate = -5505;
} // namespace reerr

class ADOQueryFormater {
public:
    virtual ~ADOQueryFormater() = default;
    virtual AnsiString GetTableHint() const = 0;
};

// Oracle ("MSDAORA", "OraOLEDB"): no hint; SQL Server ("SQLOLEDB", "MSDASQL"): "WITH (NOLOCK)";
// any other: no hint. Searched case-sensitively in the whole init string.
std::unique_ptr<ADOQueryFormater> CreateQueryFormater(const AnsiString& initString);

// The init string for a database file: the Jet template with the database password setting
// and the path as a quoted value.
AnsiString MakeJetInitString(const std::string& path);
// The registry value of the Jet database password and its default.
inline constexpr const char16_t* kRoadEditorSettingsKey = u"Software\\Cartavion\\RoadEditor";
inline constexpr const char16_t* kJetPasswordValue = u"JetDatabasePassword";
// Writes the default password setting unless it is there (the module's registration).
void RegisterRoadEditorSettings();
// The password setting; the default when the registry has none.
std::u16string ReadJetDatabasePassword();
// The text of a COM error: the system's text for its code (without a line break), else
// "IDispatch error #n" (0x80040200 to 0x8004FFFF) or "Unknown error 0x%08X"; then ": " and its
// description when it has one.
AnsiString GetComErrorText(const _com_error& error);

// The init string parts.
struct InitStringParts {
    std::string connection;
    std::string alternative;
    int32_t attempts = 5;
    int32_t commandTimeout = 0;
};
InitStringParts SplitInitString(const std::string& initString);

using EntityList = std::vector<std::unique_ptr<REEntityADO>>;
using EntityPairList =
    std::vector<std::pair<std::unique_ptr<REEntityADO>, std::unique_ptr<REEntityADO>>>;

class REDBAccessADO {
public:
    REDBAccessADO();
    ~REDBAccessADO();
    REDBAccessADO(const REDBAccessADO&) = delete;
    REDBAccessADO& operator=(const REDBAccessADO&) = delete;

    void Init(const AnsiString& initString, uint8_t mode);
    void Close();
    const AnsiString& GetInitString() const noexcept { return m_initString; }
    ComPtr<_Connection> GetConnection();
    // The next statement connects anew (after a failed statement).
    void SetDisconnected() noexcept { m_connected = false; }
    bool IsConnected() const noexcept { return m_connected; }

    void Insert(REEntityADO& entity);
    void Update(REEntityADO& entity);
    bool Find(REEntityADO& entity);
    // Deletes the rows of the filter condition; an empty filter deletes every row of the table.
    void Delete(REEntityADO& entity);
    EntityList Query(REEntityADO& templ, const SqlCondition& extra, const AnsiString& order);
    EntityPairList QueryJoined(REEntityADO& first, REEntityADO& second, const SqlCondition& extra,
                               const AnsiString& order);
    void BeginTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    void RefreshCache();

    const ADOQueryFormater* Formater() const noexcept { return m_formater.get(); }
    int32_t Attempts() const noexcept { return m_attempts; }
    int32_t CommandTimeout() const noexcept { return m_commandTimeout; }
    const std::string& ConnectionString() const noexcept { return m_connectionString; }
    const std::string& AlternativeConnectionString() const noexcept { return m_alternative; }
    // The row counts of the GetRows calls of the last query (for diagnosis).
    const std::vector<int32_t>& LastBatches() const noexcept { return m_lastBatches; }

private:
    ComPtr<_Connection> CreateConnection(const std::string& connectionString);
    ComPtr<_Recordset> Execute(const AnsiString& text, const std::vector<SqlValue>& values);
    ComPtr<_Recordset> OpenUpdatable(const AnsiString& text, const std::vector<SqlValue>& values);
    ComPtr<_Command> MakeCommand(_Connection& connection, const AnsiString& text,
                                 const std::vector<SqlValue>& values);
    template <typename PerRow> void ReadBatches(_Recordset& recordset, PerRow perRow);
    AnsiString Hint() const;

    AnsiString m_initString;
    uint8_t m_mode = 1;
    bool m_connected = false;
    ComPtr<_Connection> m_connection;
    std::unique_ptr<ADOQueryFormater> m_formater;
    std::string m_connectionString;
    std::string m_alternative;
    int32_t m_attempts = 5;
    bool m_inTransaction = false;
    int32_t m_commandTimeout = 0;
    std::vector<int32_t> m_lastBatches;
    bool m_comInitialized = false;
};

// Runs one statement of db under the error of its caller: a COM error marks the access as
// disconnected (the next statement reconnects) and becomes kx::CREInternalError(code,
// description / its text); a road-editor error from inside keeps code and description and
// appends its own description.
template <typename Statement>
auto RunStatement(REDBAccessADO& db, int32_t code, const AnsiString& description,
                  Statement statement) -> decltype(statement()) {
    try {
        return statement();
    } catch (const _com_error& e) {
        db.SetDisconnected();
        kx::CREInternalError error(code, description);
        error.AppendDescription(GetComErrorText(e));
        throw error;
    } catch (const kx::CREInternalError& inner) {
        kx::CREInternalError error(code, description);
        error.AppendDescription(inner.GetDescription());
        throw error;
    }
}

class REDBAccess {
public:
    REDBAccess() : m_ado(std::make_unique<REDBAccessADO>()) {}
    void Init(const AnsiString& initString, uint8_t mode) { m_ado->Init(initString, mode); }
    void Close() { m_ado->Close(); }
    const AnsiString& GetInitString() const noexcept { return m_ado->GetInitString(); }
    REDBAccessADO& ADO() noexcept { return *m_ado; }

private:
    std::unique_ptr<REDBAccessADO> m_ado;
};
