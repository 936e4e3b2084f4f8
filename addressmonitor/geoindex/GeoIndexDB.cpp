/*
 * Opens a geo-index database through ADO, resolves its table names, role columns and column types,
 * and builds queries and schema changes from them. OpenDatabase drops what belonged to the
 * previous database, then reads the table names before the reference columns, because the latter
 * sit in a table whose name the former settles. Many methods call Connect first and hold the
 * connection's UseLock while they read or write. Column descriptions come from a cache shared by
 * the whole process, and each object filters its own tables from it into m_schema. Many methods
 * report ADO errors through ReportComError and return false.
 */
#include "addressmonitor/geoindex/GeoIndexDB.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "common/log/LogClient.h"
#include "common/variant/VariantArray.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/ado/ConnectionString.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/TextConvert.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <mutex>

namespace addressmonitor {
namespace {

// The position is the role number that RoleName receives: 5 gives STREET and 12 gives X. A name
// inserted in the middle would renumber the roles after it. Position 0 stays empty because 0 is no
// role.
constexpr std::array<std::u16string_view, 20> kRoleNames{u"",
                                                         u"ID",
                                                         u"POSTALCODE",
                                                         u"TOWN",
                                                         u"TOWNPART",
                                                         u"STREET",
                                                         u"COUNTRY",
                                                         u"DESCRIPTION1",
                                                         u"DESCRIPTION2",
                                                         u"DESCRIPTION3",
                                                         u"ROUTEDESCRIPTION",
                                                         u"DURATION",
                                                         u"X",
                                                         u"Y",
                                                         u"NAME",
                                                         u"OPENFROM",
                                                         u"OPENTIL",
                                                         u"GEOFLAGS",
                                                         u"LONGITUDE",
                                                         u"LATITUDE"};

// Indexed by table kind, 0 for _INDEXDATA up to 6 for _TEILWORTINDEX. These names hold until
// ReadIndexTableNames finds others for the first five kinds.
constexpr std::array<std::u16string_view, kTableKinds> kBuiltInTables{
    u"_INDEXDATA",  u"_REFERENCES", u"_FILTERDEFINITIONS", u"_FILTERPROPERTIES",
    u"_PROPERTIES", u"_TEILWORTE",  u"_TEILWORTINDEX"};

// Stands in the order of the first five table kinds, because ReadIndexTableNames uses one index
// for both lists. The two TEILWORT kinds have no column here and keep their built-in names.
constexpr std::array<std::u16string_view, 5> kTableNameColumns{
    u"IndexData", u"ReferenceFields", u"FilterDefinitions", u"FilterProperties", u"Properties"};

constexpr SchemaEnum kSchemaColumns = static_cast<SchemaEnum>(4);
constexpr SchemaEnum kSchemaTables = static_cast<SchemaEnum>(20);

// The columns rowset of one database, as read once per connection string and process.
struct CachedColumns {
    // The three vectors run in parallel: index i describes the same column in each, so a row has
    // to be appended to all three.
    std::vector<std::array<std::u16string, 2>> names; // table, column (as read, trimmed)
    std::vector<int32_t> types;                       // raw ADO type
    std::vector<int32_t> lengths;
};

// The process-wide column schema cache, keyed by the upper-cased connection string.
struct SchemaCache {
    std::mutex lock;
    // The entries are constant and shared by pointer, so a reader that has fetched one can go on
    // using it after another thread erases it from the map.
    std::map<std::u16string, std::shared_ptr<const CachedColumns>> entries;
};

SchemaCache& Cache() {
    // Created at the first call, which C++ guarantees to happen once even when several threads
    // arrive together.
    static SchemaCache cache;
    return cache;
}

std::u16string Text(const VARIANT& value) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return {};
    }
    return ToText(value, u"");
}

// Looks at the variant type alone: a VT_BSTR of length zero is a value here and gives false.
bool IsNullOrEmpty(const VARIANT& value) {
    return value.vt == VT_EMPTY || value.vt == VT_NULL;
}

// A column's maximum length as the schema gives it, as an unsigned 32-bit count: 0 when it is
// empty or null, and a value outside that range (a negative size declared by a file written
// elsewhere) is held at its nearer end instead of being converted out of range.
uint32_t SchemaLength(const VARIANT& value) {
    if (IsNullOrEmpty(value)) {
        return 0;
    }
    const double length = ToDouble(value, 0.0);
    // Written as a negation so that a NaN, which fails every comparison, also counts as 0.
    if (!(length > 0.0)) {
        return 0;
    }
    // Converting a double beyond the 32-bit range is undefined, so the test comes before the cast:
    // 255.0 gives 255 and 1e10 gives UINT32_MAX.
    return length >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(length);
}

// Reads the columns of all tables the provider lists, without restriction; ReadColumnSchema picks
// out those of the geo index. An ADO error leaves as an exception, so a half-read list is not
// returned.
std::shared_ptr<const CachedColumns> ReadColumnsRowset(_Connection& connection) {
    auto columns = std::make_shared<CachedColumns>();
    auto rowset = connection.OpenSchema(kSchemaColumns);
    while (!rowset->GetEOF()) {
        const auto table = TrimmedBlanks(Text(rowset->GetCollect(u"TABLE_NAME").Get()));
        const auto column = TrimmedBlanks(Text(rowset->GetCollect(u"COLUMN_NAME").Get()));
        const auto type = rowset->GetCollect(u"DATA_TYPE");
        const auto length = rowset->GetCollect(u"CHARACTER_MAXIMUM_LENGTH");
        columns->names.push_back({table, column});
        columns->types.push_back(IsNullOrEmpty(type.Get()) ? 0 : ToLong(type.Get(), 0));
        columns->lengths.push_back(static_cast<int32_t>(SchemaLength(length.Get())));
        rowset->MoveNext();
    }
    return columns;
}

ado::OwnedVariant BoolVariant(bool value) {
    ado::OwnedVariant v;
    VARIANT* out = v.Out();
    out->vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a C++ bool cannot be stored directly.
    out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

ado::OwnedVariant TextVariant(std::u16string_view text) {
    ado::OwnedVariant v;
    VARIANT* out = v.Out();
    out->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    out->vt = VT_BSTR;
    // A null BSTR is a valid empty text, so null means a failed allocation just when there was
    // something to copy.
    if (out->bstrVal == nullptr && !text.empty()) {
        throw std::bad_alloc();
    }
    return v;
}

} // namespace

std::u16string_view RoleName(int32_t role) {
    // 0, negative numbers and anything from 20 up give an empty view, which ReferenceColumn takes
    // as no role. The views point at literals and stay valid after the call.
    return role >= 1 && role < static_cast<int32_t>(kRoleNames.size())
               ? kRoleNames[static_cast<size_t>(role)]
               : std::u16string_view();
}

// Picks the provider kind from parts of the connection string. The search is case-sensitive, the
// first matching group decides, and a string that names none of them counts as Jet.
int32_t GeoIndexProviderKind(std::u16string_view text) {
    const auto has = [text](std::u16string_view part) {
        return text.find(part) != std::u16string_view::npos;
    };
    if (has(u"SQLOLEDB") || has(u"MSDASQL")) {
        return gpSQLSERVER;
    }
    if (has(u"MSDAORA") || has(u"OraOLEDB")) {
        return gpORACLE;
    }
    if (has(u"IBMDADB2")) {
        return gpDB2;
    }
    if (has(u".GDB")) {
        return gpEMBEDDED;
    }
    return gpJET;
}

namespace {

// Whether the identity probe runs for a geo index of this provider kind before it is read.
bool IdentityKeyBeforeReading(int32_t providerKind) {
    return providerKind == gpSQLSERVER || providerKind == gpDB2;
}

} // namespace

// Begins with the built-in table names, so TableName has an answer before a database is opened.
// OpenDatabase restores the same starting state when the object is used again.
GeoIndexDB::GeoIndexDB(int32_t providerKind)
    : GeoIndexDatabase(providerKind), m_identityKey(IdentityKeyBeforeReading(providerKind)),
      m_tableNames(kBuiltInTables.begin(), kBuiltInTables.end()) {
    // The address monitor's failure texts of the shared connection begin with its message 109.
    DatabaseConnection::SetFailurePrefix(ResourceText(kMsgAdoError));
}

void GeoIndexDB::ReportComError(const _com_error& error, const std::u16string& context) {
    RememberProviderError(error);
    // Context often carries a statement or a connection string. Both parts are masked before they
    // are stored, so the fields and the log line hold the same masked text.
    m_lastErrorContext = MaskConnectionPasswords(context);
    m_lastErrorText = ResourceText(kMsgAdoError) + MaskConnectionPasswords(error.Description());
    LogError(m_lastErrorContext, m_lastErrorText);
}

void GeoIndexDB::ReportText(const std::u16string& text, const std::u16string& context) {
    m_lastErrorText = MaskConnectionPasswords(text);
    m_lastErrorContext = MaskConnectionPasswords(context);
    LogError(m_lastErrorContext, m_lastErrorText);
}

void GeoIndexDB::LogError(const std::u16string& context, const std::u16string& text) {
    // Connect reports a failed opening with one string as both context and text; the test keeps it
    // from appearing twice in the line.
    const auto line = context == text ? text : context + u": " + text;
    (void)LogText(kLogChannel, loglevel::Error, com::ToUtf8(line).c_str());
}

bool GeoIndexDB::Connect() {
    std::u16string errorText;
    // Callers run this at the head of their work. An open connection returns at once, a failure
    // gives false, and a fresh opening goes on below to update the connection string.
    switch (OpenShared(m_connectionString, errorText)) {
    case SharedOpen::kWasOpen:
        return true;
    case SharedOpen::kFailed:
        // Without a connection object the failure stays silent, so the callers that go on to test
        // m_connection for null return false without a report.
        if (m_connection != nullptr) {
            ReportText(errorText, errorText);
        }
        return false;
    case SharedOpen::kOpened:
        break;
    }
    if (!errorText.empty()) {
        // Only an alternative string opened: the failure of the first is worth a line.
        LogError(u"Connect", errorText);
    }
    // From here on m_connectionString combines the given string with the one ADO reports after
    // opening; ActivateOnSchema passes this result on.
    m_connectionString =
        AlignedLayerString(m_connectionString, m_connection->GetConnectionString());
    return true;
}

void GeoIndexDB::SetPasswords(const VARIANT& /*passwords*/) {}

ComPtr<_Catalog> GeoIndexDB::Catalog() {
    (void)Connect();
    auto catalog = SharedCatalog();
    // Throws instead of returning null, so CreateTable can use the result directly and handle the
    // failure in its _com_error handler.
    if (!catalog) {
        throw _com_error(E_POINTER);
    }
    return catalog;
}

bool GeoIndexDB::CatalogHasTable(const std::u16string& name) {
    // Text turns a null TABLE_NAME into an empty text, so an empty name could otherwise match such
    // a row.
    if (name.empty()) {
        return false;
    }
    try {
        auto connection = GetConnection();
        if (!connection) {
            return false;
        }
        auto tables = connection->OpenSchema(kSchemaTables);
        const auto wanted = UpperCased(name);
        // Names are compared in upper case on both sides and the first match ends the search. An
        // ADO error while reading counts as table not found, and so does a missing connection.
        while (!tables->GetEOF()) {
            if (UpperCased(Text(tables->GetCollect(u"TABLE_NAME").Get())) == wanted) {
                return true;
            }
            tables->MoveNext();
        }
    } catch (const _com_error&) {
    }
    return false;
}

std::u16string GeoIndexDB::CheckedTable(int32_t kind, const std::u16string& /*label*/) {
    // Empty for an unknown kind; callers test for that before they build a statement, because the
    // name goes into the SQL as it stands.
    return TableName(kind);
}

bool GeoIndexDB::QuoteOrReport(const std::u16string& name, std::u16string& quoted,
                               const std::u16string& label) {
    auto result = QuoteName(name, true);
    if (!result) {
        ReportText(u"invalid column name: " + name, label);
        return false;
    }
    // Written on success alone, so after a false result the caller's variable still has its old
    // content.
    quoted = std::move(*result);
    return true;
}

bool GeoIndexDB::OpenDatabase(const std::u16string& connectionString, const std::u16string& user,
                              const std::u16string& password) {
    m_connectionString = connectionString;
    m_user = user;
    m_password = password;
    // Compared in upper case, so ForceReadOnly=True in any spelling of its letters sets the flag.
    // The text is searched as one piece, so blanks around the equals sign prevent a match.
    m_readOnly = UpperCased(connectionString).find(u"FORCEREADONLY=TRUE") != std::u16string::npos;
    // What was read from a geo index opened before belongs to that one: the object may be
    // opened again for another (a schema makes a new geo index on its attached object), whose
    // visible name, listed table names, column schema and identity key are its own.
    m_visibleName.clear();
    m_identityKey = IdentityKeyBeforeReading(m_providerKind);
    m_tableNames.assign(kBuiltInTables.begin(), kBuiltInTables.end());
    m_schema.clear();
    m_schemaRead = false;
    m_schemaReadFailed = false;
    // Comes after the reset above, so a string that cannot be parsed leaves nothing of the earlier
    // database behind.
    if (!ParseConnectionString()) {
        return false;
    }
    AcquireConnection(m_connectionString);
    (void)ReadIndexTableNames();
    // Has to follow ReadIndexTableNames, which may rename the references table. A database without
    // a readable IDXTABNAMES still opens with the built-in names; the result depends on the
    // references alone.
    return ReadRefColNames();
}

bool GeoIndexDB::ReadIndexTableNames() {
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    // Held to the end of the method, so the catalogue look-ups after the query are covered as
    // well.
    const std::lock_guard lock(m_connection->UseLock());
    const std::u16string sql = u"SELECT * FROM IDXTABNAMES";
    std::array<std::u16string, 5> names;
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->PutCursorLocation(adUseServer);
        recordset->Open(sql, connection.Get(), adOpenForwardOnly, adLockReadOnly, adCmdText);
        // An empty IDXTABNAMES is no error: the built-in names stay in force.
        if (recordset->GetEOF()) {
            return true;
        }
        // The names go into a local array first, so an error halfway through the row leaves
        // m_tableNames untouched.
        for (size_t i = 0; i < names.size(); ++i) {
            names[i] = TrimmedBlanks(Text(recordset->GetCollect(kTableNameColumns[i]).Get()));
        }
    } catch (const _com_error& e) {
        ReportComError(e, u"ReadIndexTableNames: " + sql);
        return false;
    }
    // A listed name stands in statements, so it must name a table of the catalogue.
    for (size_t i = 0; i < names.size(); ++i) {
        // Each name is judged by itself. If the Properties column alone names no table, the other
        // four names are taken, kind 4 stays _PROPERTIES, the mismatch is reported and the result
        // is still true.
        if (CatalogHasTable(names[i])) {
            m_tableNames[i] = names[i];
        } else {
            ReportText(u"IDXTABNAMES names no table: " + names[i], u"ReadIndexTableNames: " + sql);
        }
    }
    return true;
}

std::u16string GeoIndexDB::TableName(int32_t kind) {
    // Valid kinds run from 0 to kTableKinds - 1; others give an empty name, which callers treat as
    // no table.
    if (kind < 0 || kind >= kTableKinds) {
        return {};
    }
    return m_tableNames[static_cast<size_t>(kind)];
}

std::u16string GeoIndexDB::GetLayerName() {
    if (m_layerName.empty()) {
        (void)Connect();
    }
    return m_layerName;
}

bool GeoIndexDB::ReadRefColNames() {
    (void)Connect();
    // Emptied before reading, so a failure leaves no references rather than those of an earlier
    // table.
    m_references.clear();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    const auto references = CheckedTable(gtREFERENCES, u"ReadRefColNames: ");
    if (references.empty()) {
        return false;
    }
    std::u16string sql = u"SELECT * FROM " + references;
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->PutCursorLocation(adUseServer);
        recordset->Open(sql, connection.Get(), adOpenForwardOnly, adLockReadOnly, adCmdText);
        // No row means no role is assigned, which counts as success. The identity probe below is
        // then skipped and m_identityKey keeps its value.
        if (recordset->GetEOF()) {
            return true;
        }
        auto fields = recordset->GetFields();
        const auto count = fields->GetCount();
        // The one row is read sideways: the field name is the role and its value the column. A
        // field TOWN with the value City gives an entry made of "TOWN=" and City as QuoteName
        // returns it; null fields give no entry.
        for (LONG i = 0; i < count; ++i) {
            auto field = fields->GetItem(i);
            const auto name = field->GetName();
            const auto value = field->GetValue();
            if (name.empty() || IsNullOrEmpty(value.Get())) {
                continue;
            }
            const auto column = QuoteName(Text(value.Get()), false);
            // A name that QuoteName refuses is kept as read, so the role does not vanish silently:
            // ReferenceColumn reports it when the role is used.
            m_references.push_back(name + u"=" + column.value_or(Text(value.Get())));
        }
        if (m_identityKey) {
            // The table name stands inside a literal: its quotes are doubled, and the probe
            // runs only for a table the catalogue holds.
            const auto table = TableName(gtINDEX);
            if (!CatalogHasTable(table)) {
                m_identityKey = false;
                return true;
            }
            // The variable of the first query is reused so that the handler below reports the
            // statement that was running when the error came.
            sql = u"SELECT COLUMNPROPERTY(OBJECT_ID(" + SqlStringLiteral(table) + u"),'" +
                  std::u16string(kAutoInc) + u"','IsIdentity') as myColumn";
            ComPtr<_Recordset> probe;
            // Execute returns its failure instead of throwing; raising it as _com_error sends it
            // through the same handler as the first query.
            if (!m_connection->Execute(probe, sql, m_lastErrorText) || !probe) {
                const auto error = m_connection->GetLastError();
                throw _com_error(FAILED(error.hr) ? error.hr : E_FAIL, error.description);
            }
            // COLUMNPROPERTY gives 1 for an identity column, 0 for another and null when the
            // column is unknown. ToLong turns the null into 0, so it counts as no identity.
            m_identityKey =
                !probe->GetEOF() && ToLong(probe->GetCollect(u"myColumn").Get(), 0) != 0;
        }
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"ReadRefColNames: " + sql);
        return false;
    }
}

bool GeoIndexDB::StoreReferences(const std::vector<std::u16string>& list) {
    // Each entry is "role=column[=...]"; a role without a column, or with "NULL", stays empty.
    const auto fill = [&](_Recordset& recordset) {
        for (const auto& entry : list) {
            const auto eq = entry.find(u'=');
            const auto role = entry.substr(0, eq);
            std::u16string column = u"NULL";
            if (eq != std::u16string::npos) {
                // For "TOWN=City=x" the signs stand at 4 and 9, so four characters from position 5
                // give City. Without a second sign npos is passed as the length and the rest of
                // the entry is taken.
                const auto next = entry.find(u'=', eq + 1);
                column = entry.substr(eq + 1, next == std::u16string::npos ? next : next - eq - 1);
            }
            if (column != u"NULL") {
                recordset.PutCollect(role, TextVariant(column).Get());
            }
        }
    };
    // The list in memory is replaced after the row is stored, so a failed store leaves
    // m_references as it was.
    if (!RewriteOneRowTable(gtREFERENCES, u"StoreReferences: ", fill)) {
        return false;
    }
    m_references = list;
    return true;
}

// Empties a table that keeps a single row (every row whose key is not -1) and adds the one new
// row that fill writes, in one transaction that a failure rolls back. The opening and every
// failure are reported under label.
bool GeoIndexDB::RewriteOneRowTable(int32_t kind, const std::u16string& label,
                                    const std::function<void(_Recordset&)>& fill) {
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    std::u16string key;
    const auto table = CheckedTable(kind, label);
    // Nothing has been changed in the database up to here, so a missing table name or a key that
    // cannot be quoted ends the work without a rollback.
    if (table.empty() || !QuoteOrReport(std::u16string(kAutoInc), key, label)) {
        return false;
    }
    const auto sql = OneRowSelect(table, key);
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        RewriteOneRow(*connection.Get(), sql, fill);
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, label + sql);
        return false;
    } catch (...) {
        // Takes what is no ADO error, such as the std::bad_alloc that TextVariant throws while
        // fill writes the row. Just the text is set, without a log line.
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

std::u16string GeoIndexDB::ReferenceColumn(int32_t role, bool quote) {
    const auto roleName = RoleName(role);
    std::u16string column;
    for (const auto& entry : m_references) {
        const auto eq = entry.find(u'=');
        // The whole part before the sign must match, so "TOWNPART=..." is not taken for TOWN. The
        // test for an empty role name keeps an entry that starts with the sign from matching an
        // invalid role.
        if (std::u16string_view(entry).substr(0, eq) == roleName && !roleName.empty()) {
            if (eq != std::u16string::npos) {
                column = entry.substr(eq + 1);
            }
            break;
        }
    }
    // These four roles fall back to a column named like the role itself, for example X for msrefX.
    // Other roles without an entry are unassigned and give an empty text.
    if (column.empty() &&
        (role == msrefX || role == msrefY || role == msrefName || role == msrefGeoflags)) {
        column = roleName;
    }
    if (column.empty()) {
        return {};
    }
    // The name stays unquoted until the schema test is done, because m_schema holds names without
    // quotes; quoting comes last.
    column = TrimmedBlanks(column);
    // A column the index table lacks cannot be read: the role counts as unassigned. Without a
    // readable schema (a database not opened yet) the name is taken as it stands.
    if (ReadColumnSchema() && !m_schema.empty() && !HasColumn(column, TableName(gtINDEX))) {
        ReportText(ResourceText(kMsgReferencesInvalid), u"ReferenceColumn: " + column);
        return {};
    }
    const auto quoted = QuoteName(column, quote);
    if (!quoted) {
        ReportText(ResourceText(kMsgReferencesInvalid), u"ReferenceColumn: " + column);
        return {};
    }
    return TrimmedBlanks(*quoted);
}

std::u16string GeoIndexDB::BuildGeoflagQuery(uint32_t flags) {
    uint32_t highest = 0;
    // Finds the highest set bit from 0x8000 down: flags 6 give 4 and the condition becomes ">= 4".
    // Rows with 8 pass too, since the comparison is by size and not by bit. Flags 0 give ">= 0",
    // and bits above 0x8000 are ignored.
    for (uint32_t bit = 0x8000; bit != 0; bit >>= 1U) {
        if ((flags & bit) != 0) {
            highest = bit;
            break;
        }
    }
    const auto quoted = [this](const std::u16string& name) {
        return name.empty() ? std::u16string() : QuoteName(name, true).value_or(std::u16string());
    };
    const auto geoflags = quoted(ReferenceColumn(msrefGeoflags, false));
    const auto id = quoted(ReferenceColumn(msrefID, false));
    // The ID column is optional: with no column assigned to that role the query selects the flags
    // alone.
    const auto list = id.empty() ? geoflags : geoflags + u"," + id;
    const auto index = CheckedTable(gtINDEX, u"BuildGeoflagQuery: ");
    if (index.empty()) {
        return {};
    }
    return u"SELECT " + list + u" FROM " + index + u" WHERE " + geoflags + u" >= " +
           DecimalText(static_cast<int32_t>(highest));
}

std::u16string BuildRectangleQuery(GeoIndexDB& db, const GeoRect& rect) {
    const auto quoted = [&db](const std::u16string& name) {
        return name.empty() ? std::u16string()
                            : db.QuoteName(name, true).value_or(std::u16string());
    };
    const auto x = quoted(db.ReferenceColumn(msrefX, false));
    const auto y = quoted(db.ReferenceColumn(msrefY, false));
    const auto key = quoted(std::u16string(kAutoInc));
    const auto index = db.CheckedTable(gtINDEX, u"BuildRectangleQuery: ");
    // An empty text tells the caller that no query can be made, instead of handing over a
    // statement with a gap where a name belongs.
    if (x.empty() || y.empty() || index.empty()) {
        return {};
    }
    // BETWEEN includes both ends and expects the smaller value first, so left must not exceed
    // right, nor bottom top. Bottom 10 and top 20 give "BETWEEN 10 AND 20"; swapped, they would
    // match no row.
    return u"SELECT " + x + u"," + y + u"," + key + u" FROM " + index + u" WHERE (" + x +
           u" BETWEEN " + DecimalText(rect.left) + u" AND " + DecimalText(rect.right) +
           u" ) AND (" + y + u" BETWEEN " + DecimalText(rect.bottom) + u" AND " +
           DecimalText(rect.top) + u" )";
}

bool GeoIndexDB::ReadColumnSchema() {
    (void)Connect();
    if (m_schemaRead) {
        return true;
    }
    if (m_connection == nullptr) {
        return false;
    }
    m_schema.clear();
    const std::lock_guard lock(m_connection->UseLock());
    std::u16string table;
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        // The key is the string ADO reports for the open connection, in upper case.
        // ForgetSchemaCache has to build it the same way to find the entry.
        const auto key = UpperCased(connection->GetConnectionString());
        std::shared_ptr<const CachedColumns> columns;
        {
            auto& cache = Cache();
            // Held while the rowset is read, so two objects opening the same database together
            // read it once. Callers for other databases wait during that time too.
            const std::lock_guard cacheLock(cache.lock);
            auto& entry = cache.entries[key];
            // The look-up above creates a null entry. If the read throws, that entry stays null
            // and the next caller tries again.
            if (!entry) {
                entry = ReadColumnsRowset(*connection);
            }
            columns = entry;
        }
        // The seven names are put in upper case once, before the loop, instead of again for each
        // row of the rowset.
        std::array<std::u16string, kTableKinds> ours;
        for (const int32_t kind : {0, 2, 3, 1, 4, 5, 6}) {
            ours[static_cast<size_t>(kind)] = UpperCased(TableName(kind));
        }
        for (size_t row = 0; row < columns->names.size(); ++row) {
            table = columns->names[row][0];
            if (table.empty()) {
                continue;
            }
            const auto upper = UpperCased(table);
            bool belongs = false;
            for (const auto& name : ours) {
                belongs = belongs || (!name.empty() && name == upper);
            }
            if (!belongs) {
                continue;
            }
            // Names are kept as read, the type is folded by NormalizeType. A column of type 131 is
            // therefore found in m_schema with type 3.
            m_schema.push_back({table, columns->names[row][1], NormalizeType(columns->types[row]),
                                columns->lengths[row]});
            // Set when a column of the geo index turns up. With none, for instance before the
            // tables exist, the flag stays false and the next call looks again.
            m_schemaRead = true;
        }
        m_schemaReadFailed = false;
        return true;
    } catch (const _com_error& e) {
        // A failed read also counts as done, so later calls return at once with an empty list
        // instead of repeating the error. Opening a database, RereadColumnSchema or
        // ForgetSchemaCache clears the flag, and m_schemaReadFailed records the difference.
        m_schemaRead = true;
        m_schemaReadFailed = true;
        ReportComError(e, u"ReadColumnSchema: " + table);
        return false;
    }
}

bool GeoIndexDB::RereadColumnSchema() {
    // Rebuilds m_schema, but from the shared cache as long as that holds an entry for the
    // connection. To fetch the rowset again, ForgetSchemaCache has to erase the entry first.
    m_schemaRead = false;
    return ReadColumnSchema();
}

bool GeoIndexDB::HasColumn(const std::u16string& column, const std::u16string& table) {
    const auto upperColumn = UpperCased(column);
    const auto upperTable = UpperCased(table);
    (void)ReadColumnSchema();
    // An unreadable schema leaves this list empty, so false can mean an unknown column as well as
    // an unknown schema.
    for (const auto& entry : m_schema) {
        if (UpperCased(entry.column) == upperColumn && UpperCased(entry.table) == upperTable) {
            return true;
        }
    }
    return false;
}

int32_t GeoIndexDB::GetColumnInfo(const std::u16string& column, const std::u16string& table,
                                  int32_t& maxLength, int32_t& dataType) {
    const auto upperColumn = UpperCased(column);
    const auto upperTable = UpperCased(table);
    (void)ReadColumnSchema();
    for (const auto& entry : m_schema) {
        if (UpperCased(entry.column) == upperColumn && UpperCased(entry.table) == upperTable) {
            // The two outputs are written just for a column that is found; otherwise they keep the
            // caller's values and the result is 0. A result of 0 can also come from a found column
            // whose type has no category.
            maxLength = entry.maxLength;
            dataType = entry.type;
            return ColumnCategoryOfType(entry.type);
        }
    }
    return 0;
}

int32_t GeoIndexDB::ColumnCategory(int32_t role) {
    int32_t length = 0;
    int32_t type = 0;
    // Asks for the unquoted name because the schema holds it that way. An unassigned role gives an
    // empty name, which finds no column and so ends as 0.
    return GetColumnInfo(ReferenceColumn(role, false), TableName(gtINDEX), length, type);
}

int32_t GeoIndexDB::ColumnCategoryOfType(int32_t type) noexcept {
    // The results match the kinds of RecordIdText: 1 text, 2 number, 3 bytes. For example 202
    // (adVarWChar) gives 1, 3 (adInteger) gives 2, 204 (adVarBinary) gives 3 and 7 (adDate) gives
    // 0.
    switch (type) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 72:
    case 131:
    case 139:
        return 2;
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return 1;
    case 128:
    case 204:
        return 3;
    default:
        return 0;
    }
}

int32_t GeoIndexDB::NormalizeType(int32_t type) {
    // Folds related ADO types into 2, 3, 202 or 128 and passes others, such as 5 and 7, unchanged.
    // The folding must keep the result of ColumnCategoryOfType: 200 becomes 202 and stays text,
    // 131 becomes 3 and stays a number, 204 becomes 128 and stays bytes.
    switch (type) {
    case 2:
    case 18:
        return 2;
    case 3:
    case 4:
    case 14:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 131:
    case 139:
        return 3;
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return 202;
    case 128:
    case 204:
        return 128;
    default:
        return type;
    }
}

bool GeoIndexDB::CheckTeilwortTabs(bool tablesOnly) {
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    (void)ReadColumnSchema();
    const auto words = UpperCased(TableName(gtTEILWORTE));
    const auto index = UpperCased(TableName(gtTEILWORTINDEX));
    if (words.empty() || index.empty()) {
        return false;
    }
    bool hasWords = false;
    bool hasIndex = false;
    std::u16string table;
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        // Asks the database itself and not m_schema, so tables created or dropped since the cache
        // was filled are seen correctly.
        auto tables = connection->OpenSchema(kSchemaTables);
        while (!tables->GetEOF()) {
            table = Text(tables->GetCollect(u"TABLE_NAME").Get());
            const auto upper = UpperCased(table);
            // Each flag keeps a match once found, so the order in which the provider lists the two
            // tables does not matter.
            hasIndex = hasIndex || upper == index;
            hasWords = hasWords || upper == words;
            tables->MoveNext();
        }
    } catch (const _com_error& e) {
        ReportComError(e, u"CheckTeilwortTabs: " + table);
        return false;
    }
    const bool present = hasWords && hasIndex;
    // A missing table settles the answer even when columns were to be checked. With both present,
    // each must also have its two columns, and those are looked up in the cached schema.
    if (tablesOnly || !present) {
        return present;
    }
    return HasColumn(u"Teilwort", TableName(gtTEILWORTE)) &&
           HasColumn(u"ID", TableName(gtTEILWORTE)) &&
           HasColumn(std::u16string(kAutoInc), TableName(gtTEILWORTINDEX)) &&
           HasColumn(u"ID", TableName(gtTEILWORTINDEX));
}

bool GeoIndexDB::ReadFilterNames(std::vector<std::u16string>& names) {
    (void)Connect();
    names.clear();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    std::u16string column;
    const auto definitions = CheckedTable(gtFILTERDEFINITIONS, u"ReadFilterNames: ");
    if (definitions.empty() || !QuoteOrReport(u"FILTERNAME", column, u"ReadFilterNames: ")) {
        return false;
    }
    // DISTINCT gives one entry for a filter name that stands in several rows. Rows with a null
    // name come out as an empty text.
    const auto sql = u"SELECT DISTINCT(" + column + u") FROM " + definitions;
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->Open(sql, connection.Get(), adOpenForwardOnly, adLockReadOnly, adCmdText);
        while (!recordset->GetEOF()) {
            names.push_back(Text(recordset->GetCollect(u"FILTERNAME").Get()));
            recordset->MoveNext();
        }
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"ReadFilterNames: " + sql);
        return false;
    }
}

HRESULT GeoIndexDB::ActivateOnSchema(IAMSchema_5_5_0_10& schema) {
    const OwnedBstr connection(m_connectionString);
    // The three strings are owned here and lent to the call; they are freed on return. An empty
    // user or password becomes a BSTR of length zero.
    OwnedBstr user =
        OwnedBstr::Adopt(SysAllocStringLen(m_user.data(), static_cast<UINT>(m_user.size())));
    OwnedBstr password = OwnedBstr::Adopt(
        SysAllocStringLen(m_password.data(), static_cast<UINT>(m_password.size())));
    return schema.put_ActiveDatabase(connection.Get(), user.Get(), password.Get());
}

bool GeoIndexDB::CreateTable(const std::u16string& name, const std::vector<SchemaColumn>& columns) {
    try {
        auto catalog = Catalog();
        auto table = NewCatalogTable(*catalog.Get(), name);
        for (const auto& descriptor : columns) {
            auto column = NewColumn(descriptor.name, descriptor.type, descriptor.size);
            // Attributes per provider: DB2 takes them as given, SQL Server makes every column
            // that is not plainly "not null" nullable, Jet sets them unless fixed.
            if (m_providerKind == gpDB2 || m_providerKind == gpEMBEDDED) {
                column->PutAttributes(static_cast<ColumnAttributesEnum>(descriptor.attributes));
            } else if (m_providerKind == gpSQLSERVER) {
                if (descriptor.allowZeroLength || descriptor.attributes != adColFixed) {
                    column->PutAttributes(static_cast<ColumnAttributesEnum>(adColNullable));
                }
            } else if (descriptor.attributes != adColFixed) {
                column->PutAttributes(static_cast<ColumnAttributesEnum>(descriptor.attributes));
            }
            table->GetColumns()->Append(column.Get(), static_cast<DataTypeEnum>(descriptor.type),
                                        descriptor.size);
            if (m_providerKind == gpJET && descriptor.allowZeroLength) {
                column->GetProperties()
                    ->GetItem(kJetAllowZeroLength)
                    ->PutValue(BoolVariant(true).Get());
            }
        }
        // A second pass over the columns as the table now holds them. It has to run before the
        // table joins the catalogue, because the numbering is part of how the table is created.
        for (const auto& descriptor : columns) {
            if (descriptor.name == kAutoInc) {
                table->GetColumns()
                    ->GetItem(descriptor.name)
                    ->GetProperties()
                    ->GetItem(u"AutoIncrement")
                    ->PutValue(BoolVariant(true).Get());
            }
        }
        // This step creates the table in the database. An error before it discards a description
        // in memory and leaves the database unchanged.
        catalog->GetTables()->Append(table.Get());
        catalog->GetTables()->Refresh();
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"CreateTable");
        return false;
    }
}

bool GeoIndexDB::UpdateTable(const std::u16string& /*name*/,
                             const std::vector<SchemaColumnChange>& /*changes*/) {
    return false;
}

bool GeoIndexDB::CreateIndexes(const std::vector<SchemaColumn>& /*columns*/) {
    return false;
}

bool GeoIndexDB::ExecuteStatement(const std::u16string& statement) {
    // Does not open the database itself, so the caller must have a connection. The statement runs
    // without a transaction of its own, unlike in ExecuteInTransaction.
    if (m_connection == nullptr) {
        return false;
    }
    ComPtr<_Recordset> ignored;
    if (!m_connection->Execute(ignored, statement, m_lastErrorText)) {
        // Execute has put its error text into m_lastErrorText; the connection's error is
        // remembered first, then the text is masked.
        RememberConnectionError();
        m_lastErrorText = MaskConnectionPasswords(m_lastErrorText);
        return false;
    }
    return true;
}

bool GeoIndexDB::ExecuteInTransaction(const std::u16string& statement,
                                      const std::u16string& label) {
    ComPtr<_Connection> connection;
    bool begun = false;
    try {
        connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        connection->BeginTrans();
        // Tells the handlers whether there is something to roll back. It is set after BeginTrans
        // has succeeded, because a rollback without an open transaction is itself an error.
        begun = true;
        (void)connection->Execute(statement);
        connection->CommitTrans();
        return true;
    } catch (const _com_error& e) {
        // The raw form returns an HRESULT instead of throwing, so a failing rollback cannot leave
        // the handler or replace the first error, which is reported next. A failed commit also
        // comes this way.
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        ReportComError(e, label + statement);
        return false;
    } catch (...) {
        if (begun && connection) {
            (void)connection->raw_RollbackTrans();
        }
        m_lastErrorText = ResourceText(kMsgUnknownError);
        return false;
    }
}

bool GeoIndexDB::GetColumnFormat(const std::u16string& table, const std::u16string& column,
                                 SchemaColumn& format) {
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        ado::OwnedVariant restrictions;
        {
            // ADO reads the restrictions for columns as catalogue, schema, table and column.
            // Positions 2 and 3 name the table and the column; the first two stay empty and
            // restrict nothing. The block releases the array helper before the variant is passed
            // on.
            auto array = VariantArray::CreateArray(*restrictions.Out(), 4);
            if (!array || !array->HasData()) {
                throw std::bad_alloc();
            }
            array->SetAt(TextVariant(table).Get(), 2);
            array->SetAt(TextVariant(column).Get(), 3);
        }
        auto rowset = connection->OpenSchema(kSchemaColumns, restrictions.Get());
        if (rowset->GetEOF()) {
            // Raised as an ADO error so that an unknown column is reported and answered with false
            // like a provider failure.
            throw _com_error(adErrItemNotFound, u"no column " + column + u" in " + table);
        }
        format.name = Text(rowset->GetCollect(u"COLUMN_NAME").Get());
        // The provider's own type goes in here, not the folded one that m_schema holds.
        format.type = ToLong(rowset->GetCollect(u"DATA_TYPE").Get(), 0);
        const auto length = rowset->GetCollect(u"CHARACTER_MAXIMUM_LENGTH");
        // A column descriptor holds a 16-bit size: a wider column reads as the widest size it
        // can hold, not as the remainder of a wrapped value (a 70000-character column is no
        // 4464-character one).
        format.size = static_cast<int16_t>(
            std::min<uint32_t>(SchemaLength(length.Get()), std::numeric_limits<int16_t>::max()));
        const auto nullable = rowset->GetCollect(u"IS_NULLABLE");
        // A true boolean arrives from ToLong as -1, so the test is for non-zero. A missing value
        // counts as not nullable.
        format.attributes = ToLong(nullable.Get(), 0) != 0 ? adColNullable : adColFixed;
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"GetColumnFormat:");
        return false;
    }
}

void GeoIndexDB::ZeroIfNull(_Recordset& recordset, const std::u16string& column) {
    // Changes the current row of the recordset but does not call Update, which is left to the
    // caller. A text of length zero is not null and stays.
    if (IsNullOrEmpty(recordset.GetCollect(column).Get())) {
        VARIANT zero;
        VariantInit(&zero);
        zero.vt = VT_I4;
        zero.lVal = 0;
        recordset.PutCollect(column, zero);
    }
}

bool GeoIndexDB::DeleteTable(const std::u16string& name) {
    try {
        DropCatalogTable(name);
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"DeleteTable");
        return false;
    }
}

bool GeoIndexDB::CreateTables(const std::vector<SchemaColumn>& index,
                              const std::vector<SchemaColumn>& filterDefinitions,
                              const std::vector<SchemaColumn>& filterProperties,
                              const std::vector<SchemaColumn>& references,
                              const std::vector<SchemaColumn>& properties) {
    (void)GetConnection();
    // Done before the tables are made, so that the next schema read fetches the columns again
    // instead of finding the list from before.
    ForgetSchemaCache();
    // The chain stops at the first failure; tables created before it stay in the database.
    return CreateTable(TableName(gtINDEX), index) &&
           CreateTable(TableName(gtFILTERDEFINITIONS), filterDefinitions) &&
           CreateTable(TableName(gtFILTERPROPERTIES), filterProperties) &&
           CreateTable(TableName(gtREFERENCES), references) &&
           CreateTable(TableName(gtPROPERTIES), properties);
}

bool GeoIndexDB::DeleteTables() {
    (void)GetConnection();
    ForgetSchemaCache();
    bool all = true;
    for (const int32_t kind : {0, 2, 3, 1, 4}) {
        // DeleteTable stands left of the operator so that it runs for each table even after an
        // earlier one failed. Kinds 5 and 6 are not in the list and keep their tables.
        all = DeleteTable(TableName(kind)) && all;
    }
    return all;
}

void GeoIndexDB::ForgetSchemaCache() {
    auto connection =
        m_connection != nullptr ? m_connection->GetConnection(false) : ComPtr<_Connection>();
    // Without a connection the key cannot be formed, so the shared entry stays and this object
    // just forgets its own state. An error while asking for the string has the same outcome.
    if (connection) {
        try {
            const auto key = UpperCased(connection->GetConnectionString());
            auto& cache = Cache();
            const std::lock_guard lock(cache.lock);
            cache.entries.erase(key);
        } catch (const _com_error&) {
        }
    }
    // Reset in every case, so this object rebuilds m_schema at its next use even if the shared
    // entry could not be erased.
    m_schemaRead = false;
}

void GeoIndexDB::ClearSchemaCache() {
    auto& cache = Cache();
    const std::lock_guard lock(cache.lock);
    // Objects that have already copied their columns into m_schema keep them until their own
    // m_schemaRead is cleared.
    cache.entries.clear();
}

bool GeoIndexDB::StoreProperties(const std::u16string& visibleName) {
    // An empty name counts as nothing to store: the result is true and an existing row keeps its
    // name.
    if (visibleName.empty()) {
        return true;
    }
    return RewriteOneRowTable(gtPROPERTIES, u"StoreProperties: ", [&](_Recordset& recordset) {
        recordset.PutCollect(u"VISIBLENAME", TextVariant(visibleName).Get());
    });
}

bool GeoIndexDB::ReadProperties(std::u16string& visibleName) {
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    std::u16string key;
    const auto properties = CheckedTable(gtPROPERTIES, u"ReadProperties: ");
    if (properties.empty() || !QuoteOrReport(std::u16string(kAutoInc), key, u"ReadProperties: ")) {
        return false;
    }
    const auto sql = OneRowSelect(properties, key);
    try {
        auto connection = GetConnection();
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        // Without a value the caller's text is left as it was and the result is still true, so
        // true does not prove that a name was found.
        if (const auto value = FirstRowValue(*connection.Get(), sql, u"VisibleName")) {
            visibleName = TrimmedBlanks(Text(value->Get()));
        }
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"ReadProperties: " + sql);
        return false;
    }
}

std::u16string GeoIndexDB::GetVisibleName() {
    if (m_visibleName.empty()) {
        (void)ReadProperties(m_visibleName);
    }
    if (m_visibleName.empty()) {
        // The layer name is remembered as the visible name, which spares reading the table on
        // later calls. If both are empty, the next call tries again; OpenDatabase clears the
        // remembered name.
        m_visibleName = m_layerName;
    }
    return m_visibleName;
}

void GeoIndexDB::ConvertValueForColumnType(VARIANT& value, int32_t type) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return;
    }
    // Taken before a conversion changes the value in place. A null BSTR has length 0 and counts as
    // empty too.
    const bool emptyText = value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0;
    const auto toNull = [&value] {
        // The value converted in place is released before it becomes a null.
        VariantClear(&value);
        value.vt = VT_NULL;
    };
    const auto change = [&value](VARTYPE vt) {
        // Source and target are the same variant, so success replaces the value. On failure it
        // keeps its old type and content.
        return SUCCEEDED(VariantChangeType(&value, &value, 0, vt));
    };
    const auto zero = [&value] {
        // The value converted in place is released before its replacement goes in.
        VariantClear(&value);
        value.vt = VT_R8;
        value.dblVal = 0.0;
    };
    switch (type) {
    case 2:
    case 16:
    case 17:
    case 18:
        // An empty text in an integer column means no value and becomes null. The text "12"
        // becomes the number 12, while "abc" cannot be converted and stays a text.
        if (emptyText) {
            toNull();
        } else {
            (void)change(VT_I2);
        }
        break;
    case 3:
    case 19:
    case 20:
    case 21:
        if (emptyText) {
            toNull();
        } else {
            (void)change(VT_I4);
        }
        break;
    case 4:
        // Unlike the integer types, the floating types turn an empty or unreadable text into 0.0
        // and not into null.
        if (!change(VT_R4)) {
            zero();
        }
        break;
    case 5:
    case 14:
    case 131:
    case 139:
        if (!change(VT_R8)) {
            zero();
        }
        break;
    case 6:
        (void)change(VT_CY);
        break;
    case 7:
    case 135:
        // A date column takes the text "0" as no date, like an empty text. The test for emptiness
        // comes first, so a null BSTR does not reach the string view.
        if (emptyText || (value.vt == VT_BSTR && std::u16string_view(value.bstrVal) == u"0")) {
            toNull();
        } else {
            (void)change(VT_DATE);
        }
        break;
    case 8:
    case 129:
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        (void)change(VT_BSTR);
        break;
    default:
        break;
    }
}

std::unique_ptr<GeoIndexDB> CreateGeoIndexDB(const std::u16string& connectionString) {
    // The string is used here to choose the class and is not stored by this function; the caller
    // passes it to OpenDatabase afterwards. An unrecognised provider gets the Jet class.
    switch (GeoIndexProviderKind(connectionString)) {
    case gpSQLSERVER:
        return std::make_unique<GeoIndexDBSQLServer>();
    case gpORACLE:
        return std::make_unique<GeoIndexDBOracle>();
    case gpDB2:
        return std::make_unique<GeoIndexDBDB2>();
    case gpEMBEDDED:
        return std::make_unique<GeoIndexDBEmbedded>();
    default:
        return std::make_unique<GeoIndexDBJet>();
    }
}

} // namespace addressmonitor
