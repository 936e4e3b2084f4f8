#include "addressmonitor/geoindex/GeoIndexProviders.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "common/variant/VariantArray.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/NativePath.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace addressmonitor {
namespace {

// One bracketed identifier: "[" + text without "]" + "]".
bool IsBracketed(std::u16string_view name) {
    return name.size() >= 2 && name.front() == u'[' && name.back() == u']' &&
           name.substr(1, name.size() - 2).find(u']') == std::u16string_view::npos;
}

// The name in brackets, or nullopt when it holds "]".
std::optional<std::u16string> Bracketed(const std::u16string& name) {
    return GeoIndexDatabase::Delimited(name, u'[', u']');
}

// The upper-cased name in double quotes, an inner '"' doubled.
std::u16string OracleQuoted(const std::u16string& name) {
    std::u16string quoted = u"\"";
    for (const char16_t c : UpperCased(name)) {
        quoted += c;
        if (c == u'"') {
            quoted += c;
        }
    }
    return quoted + u"\"";
}

// Whether an existing column already is as the change wants it: same name, type class and
// size, and either the change wants it not null or it is nullable already.
bool IsUnchanged(GeoIndexDB& db, const SchemaColumn& found, const SchemaColumnChange& change) {
    const bool wantsNotNull = change.attributes == adColFixed && !change.allowZeroLength;
    return found.name == change.name &&
           db.NormalizeType(found.type) == db.NormalizeType(change.type) &&
           found.size == change.size && (wantsNotNull || found.attributes == adColNullable);
}

// The first column of the table that the change list does not name; empty when none.
std::u16string SurplusColumn(Columns& columns, const std::vector<SchemaColumnChange>& changes) {
    for (LONG i = 0; i < columns.GetCount(); ++i) {
        auto name = columns.GetItem(i)->GetName();
        if (std::none_of(changes.begin(), changes.end(),
                         [&name](const SchemaColumnChange& c) { return c.name == name; })) {
            return name;
        }
    }
    return {};
}

// Folder, name and extension of a path written with "\" or "/".
struct PathPieces {
    std::u16string folder; // without the trailing separator
    std::u16string name;
    std::u16string extension;
};

PathPieces Pieces(std::u16string_view path) {
    PathPieces pieces;
    const auto slash = path.find_last_of(u"\\/");
    std::u16string_view file = path;
    if (slash != std::u16string_view::npos) {
        pieces.folder = path.substr(0, slash);
        file = path.substr(slash + 1);
    }
    const auto dot = file.find_last_of(u'.');
    pieces.name = file.substr(0, dot);
    if (dot != std::u16string_view::npos) {
        pieces.extension = file.substr(dot);
    }
    return pieces;
}

VARIANT TrueVariant() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = VARIANT_TRUE;
    return v;
}

std::vector<std::u16string> SplitAt(std::u16string_view text, char16_t separator) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (true) {
        const auto at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::u16string_view::npos ? at : at - start));
        if (at == std::u16string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

} // namespace

// --- Jet ---

bool GeoIndexDBJet::Connect() {
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    if (m_connection->IsOpen()) {
        return true;
    }
    const auto attempt = [this](const std::u16string& connectionString) {
        std::u16string errorText;
        if (OpenShared(connectionString, errorText) != SharedOpen::kFailed) {
            return true;
        }
        ReportText(errorText, errorText);
        return false;
    };
    if (attempt(m_connectionString)) {
        return true;
    }
    // Only a string that opened replaces the caller's: when every password fails, the next
    // Connect starts again from the caller's own string and its items (a read-only mark
    // among them), not from a password already known to be wrong.
    for (const auto& password : m_passwords) {
        const auto candidate = u"Provider=" + GetProviderName() + u";Jet OLEDB:Database Password=" +
                               password + u";Data Source=" + GetDatabaseName();
        if (attempt(candidate)) {
            m_connectionString = candidate;
            return true;
        }
    }
    return false;
}

bool GeoIndexDBJet::ParseConnectionString() {
    static constexpr std::u16string_view kKey = u"Data Source=";
    const auto at = m_connectionString.find(kKey);
    if (at == std::u16string::npos) {
        ReportText(u"the connection string names no file (Data Source=)", u"ParseConnectionString");
        return false;
    }
    m_path = m_connectionString.substr(at + kKey.size());
    const auto file = Pieces(m_path);
    const auto folder = Pieces(file.folder);
    m_layerName = UpperCased(folder.extension) == u".ADR" ? folder.name : file.name;
    return true;
}

void GeoIndexDBJet::SetPasswords(const VARIANT& passwords) {
    m_passwords.clear();
    auto copy = passwords;
    VariantArray array(copy);
    if (!array.HasData()) {
        return;
    }
    for (int32_t i = 0; i < array.Rows(); ++i) {
        m_passwords.push_back(ToText(array.GetAt(array.RowLowerBound() + i, -1), u""));
    }
}

std::u16string GeoIndexDBJet::GetPath() {
    const auto slash = m_path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : m_path.substr(0, slash + 1);
}

bool GeoIndexDBJet::CreateDatabase() {
    const auto folder = GetPath();
    const auto native = platform::fs::NativePath(folder);
    std::error_code error;
    // A file name without a folder is refused rather than created in whatever the process's
    // working folder happens to be.
    if (folder.empty()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (folder.empty() || (!std::filesystem::is_directory(native, error) &&
                           !std::filesystem::create_directory(native, error))) {
        ReportText(ResourceText(kMsgCreateFolderFailed) + u": " + com::ToUtf16(error.message()),
                   u"CreateDatabase");
        return false;
    }
    try {
        CreateJetFile(GetDatabaseName());
        return true;
    } catch (const _com_error& e) {
        RememberProviderError(e);
        ReportText(e.Description(), u"CreateDatabase");
        return false;
    }
}

bool GeoIndexDBJet::DeleteDatabase() {
    Disconnect();
    std::error_code error;
    if (!std::filesystem::remove(platform::fs::NativePath(GetDatabaseName()), error)) {
        ReportText(ResourceText(kMsgDeleteAccessFailed), u"DeleteDatabase");
        return false;
    }
    return true;
}

bool GeoIndexDBJet::CreateIndexes(const std::vector<SchemaColumn>& columns) {
    (void)Connect();
    if (columns.size() < 4) {
        ReportText(u"the index columns lack the four fixed entries", u"CreateIndexes");
        return false;
    }
    const auto layer = QuoteName(u"pk_" + GetLayerName(), true);
    const auto secondary = QuoteName(u"sk_" + GetLayerName(), true);
    const auto key = QuoteName(std::u16string(kAutoInc), true);
    const auto e0 = QuoteName(columns[0].name, true);
    const auto e1 = QuoteName(columns[1].name, true);
    const auto e3 = QuoteName(columns[3].name, true);
    if (!layer || !secondary || !key || !e0 || !e1 || !e3) {
        ReportText(u"invalid name in the index columns", u"CreateIndexes");
        return false;
    }
    const auto idx = TableName(gtINDEX);
    std::vector<std::u16string> statements{u"CREATE UNIQUE INDEX " + *layer + u"  ON " + idx +
                                               u" (" + std::u16string(kAutoInc) + u") WITH PRIMARY",
                                           u"CREATE INDEX " + *secondary + u"  ON " + idx + u" (" +
                                               *e0 + u", " + *e1 + u", " + *e3 + u")"};
    for (size_t i = 4; i < columns.size(); ++i) {
        const auto index = QuoteName(u"sk_" + columns[i].name, true);
        const auto column = QuoteName(columns[i].name, true);
        if (!index || !column) {
            ReportText(u"invalid column name: " + columns[i].name, u"CreateIndexes");
            return false;
        }
        statements.push_back(u"CREATE INDEX " + *index + u"  ON " + idx + u" (" + *column +
                             u") WITH IGNORE NULL");
    }
    statements.push_back(u"CREATE UNIQUE INDEX " + *layer + u"  ON _FilterDefinitions (" + *key +
                         u") WITH PRIMARY");
    statements.push_back(u"CREATE INDEX " + *secondary +
                         u" ON _FilterDefinitions ([Filtername]) WITH IGNORE NULL");
    statements.push_back(u"CREATE UNIQUE INDEX " + *layer + u"  ON _References (" + *key +
                         u") WITH PRIMARY");
    statements.push_back(u"CREATE UNIQUE INDEX " + *layer + u"  ON _FilterProperties (" + *key +
                         u") WITH PRIMARY");
    statements.push_back(u"CREATE UNIQUE INDEX " + *layer + u"  ON _Properties (" + *key +
                         u") WITH PRIMARY");
    for (const auto& statement : statements) {
        if (!ExecuteStatement(statement)) {
            return false;
        }
    }
    return true;
}

bool GeoIndexDBJet::CreateColumnIndex(const std::u16string& column) {
    (void)Connect();
    const auto index = QuoteName(u"sk_" + column, true);
    const auto quoted = QuoteName(column, true);
    if (!index || !quoted) {
        ReportText(u"invalid column name: " + column, u"CreateColumnIndex");
        return false;
    }
    return ExecuteStatement(u"CREATE INDEX " + *index + u"  ON " + TableName(gtINDEX) + u" (" +
                            *quoted + u") WITH IGNORE NULL");
}

bool GeoIndexDBJet::DropColumnIndex(const std::u16string& column, _Table& table) {
    (void)Connect();
    try {
        auto indexes = table.GetIndexes();
        const auto wanted = u"sk_" + column;
        for (LONG i = 0; i < indexes->GetCount(); ++i) {
            if (indexes->GetItem(i)->GetName() == wanted) {
                indexes->Delete(wanted);
                break;
            }
        }
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"UpdateTable");
        return false;
    }
}

bool GeoIndexDBJet::UpdateTable(const std::u16string& name,
                                const std::vector<SchemaColumnChange>& changes) {
    // Every name that may stand in a statement is checked before the first one runs.
    const auto table = QuoteName(name, true);
    if (!table) {
        ReportText(u"invalid table name: " + name, u"UpdateTable");
        return false;
    }
    for (const auto& change : changes) {
        if (!QuoteName(change.name, true) || !QuoteName(change.currentName, true)) {
            ReportText(u"invalid column name: " + change.name, u"UpdateTable");
            return false;
        }
    }
    // The columns' entry in the process-wide schema cache is dropped on every way out: a
    // failure part way leaves the columns added or changed before it in the table, and a
    // cached schema without them would hide them from every geo index of this database.
    struct ForgetSchemaOnExit {
        GeoIndexDBJet& db;
        ~ForgetSchemaOnExit() { db.ForgetSchemaCache(); }
    } forget{*this};
    try {
        auto catalogTable = Catalog()->GetTables()->GetItem(name);
        for (const auto& change : changes) {
            if (UpperCased(change.currentName) == kNewColumn) {
                auto column = NewColumn(change.name, change.type, change.size);
                if (change.attributes != adColFixed) {
                    column->PutAttributes(static_cast<ColumnAttributesEnum>(change.attributes));
                }
                catalogTable->GetColumns()->Append(
                    column.Get(), static_cast<DataTypeEnum>(change.type), change.size);
                (void)CreateColumnIndex(change.name);
                if (change.allowZeroLength) {
                    catalogTable->GetColumns()
                        ->GetItem(change.name)
                        ->GetProperties()
                        ->GetItem(kJetAllowZeroLength)
                        ->PutValue(TrueVariant());
                }
                m_schemaRead = false;
                continue;
            }
            SchemaColumn found;
            if (!GetColumnFormat(name, change.currentName, found)) {
                return false;
            }
            const bool wantsNotNull = change.attributes == adColFixed && !change.allowZeroLength;
            if (found.name == change.name &&
                NormalizeType(found.type) == NormalizeType(change.type) &&
                found.size == change.size && (wantsNotNull || found.attributes == adColNullable)) {
                continue;
            }
            const auto typeText = GetTypeName(change.type);
            const auto sized = typeText == u" VARCHAR"
                                   ? typeText + u"(" + DecimalText(change.size) + u")"
                                   : typeText;
            const auto wanted = *QuoteName(change.name, true);
            const auto current = *QuoteName(found.name, true);
            const auto alter = u"ALTER TABLE " + *table;
            if (found.name != change.name) {
                auto add = alter + u" ADD COLUMN ";
                add += wanted;
                add += sized;
                auto copy = u"UPDATE " + *table + u" SET ";
                copy += wanted;
                copy += u" = ";
                copy += current;
                if (!ExecuteInTransaction(add, u"UpdateTable: ") ||
                    !ExecuteInTransaction(copy, u"UpdateTable: ")) {
                    return false;
                }
                (void)DropColumnIndex(found.name, *catalogTable);
                (void)CreateColumnIndex(change.name);
                auto drop = alter + u" DROP COLUMN ";
                drop += current;
                if (!ExecuteInTransaction(drop, u"UpdateTable: ")) {
                    return false;
                }
            } else {
                auto statement = alter + u" ALTER COLUMN ";
                statement += wanted;
                statement += sized;
                statement += NullClause(change.attributes, change.allowZeroLength);
                if (!ExecuteInTransaction(statement, u"UpdateTable: ")) {
                    return false;
                }
            }
            m_schemaRead = false;
        }
        // Surplus columns: the first one that no change names goes, then the scan restarts.
        auto columns = catalogTable->GetColumns();
        columns->Refresh();
        while (columns->GetCount() > static_cast<LONG>(changes.size())) {
            bool removed = false;
            for (LONG i = 0; i < columns->GetCount() && !removed; ++i) {
                const auto columnName = columns->GetItem(i)->GetName();
                const bool wanted = std::any_of(
                    changes.begin(), changes.end(),
                    [&columnName](const SchemaColumnChange& c) { return c.name == columnName; });
                if (!wanted) {
                    (void)DropColumnIndex(columnName, *catalogTable);
                    columns->Delete(columnName);
                    m_schemaRead = false;
                    removed = true;
                }
            }
            if (!removed) {
                break;
            }
        }
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"UpdateTable");
        return false;
    }
}

std::u16string GeoIndexDBJet::GetTypeName(int32_t type) {
    switch (type) {
    case 2:
    case 3:
        return u" INT";
    case 5:
        return u" FLOAT";
    case 7:
    case 133:
    case 134:
    case 135:
        return u" TIMESTAMP";
    case 11:
        return u" BIT";
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return u" VARCHAR";
    default:
        return {};
    }
}

std::optional<std::u16string> GeoIndexDBJet::QuoteName(const std::u16string& name, bool quote) {
    if (!quote || name.empty()) {
        return name;
    }
    if (IsBracketed(name)) {
        return name;
    }
    return Delimited(name, u'[', u']');
}

std::u16string GeoIndexDBJet::PrepareSelect(const std::u16string& statement) {
    const auto select = statement.find(u"SELECT");
    const auto from = statement.rfind(u"FROM");
    if (select == std::u16string::npos || from == std::u16string::npos || from < select + 6) {
        return statement;
    }
    const auto list =
        TrimmedBlanks(std::u16string_view(statement).substr(select + 6, from - select - 6));
    std::u16string rewritten;
    bool first = true;
    for (auto item : SplitAt(list, u',')) {
        item = TrimmedBlanks(item);
        const auto upper = UpperCased(item);
        std::u16string out;
        if (upper.find(u" AS ") != std::u16string::npos) {
            for (const auto& word : SplitAt(item, u' ')) {
                const auto upperWord = UpperCased(word);
                out += upperWord == u"AS" ? std::u16string(u" AS ") : u"[" + upperWord + u"]";
            }
        } else if (item.find(u'[') != std::u16string::npos || item == u"*" || upper == u"AS" ||
                   upper.find(u"COUNT(") != std::u16string::npos) {
            out = item;
        } else {
            out = u"[" + item + u"]";
        }
        if (!first) {
            rewritten += u',';
        }
        first = false;
        rewritten += out;
    }
    return statement.substr(0, select) + u"SELECT " + rewritten + u" FROM" +
           statement.substr(from + 4);
}

// --- servers ---

bool GeoIndexDBServer::ParseConnectionString() {
    m_layerName.clear();
    auto places = ServerPlacesOf(m_connectionString);
    if (!places) {
        return false;
    }
    m_layerName = std::move(places->layerName);
    m_imagePath = std::move(places->imagePath);
    m_path = std::move(places->location);
    return true;
}

std::u16string GeoIndexDBServer::GetPath() {
    if (m_connection == nullptr || !m_connection->IsOpen()) {
        return m_path;
    }
    return u"SQL:" + m_connection->GetDataSourceItem() + u";" +
           m_connection->GetInitialCatalogItem() + u";" + UpperCased(m_layerName);
}

std::u16string GeoIndexDBServer::TableName(int32_t kind) {
    static constexpr std::array<std::u16string_view, 5> kSuffixes{u"__IDX", u"__REFS", u"__FLTDEFS",
                                                                  u"__FLTPROPS", u"__PROPS"};
    if (kind < 0 || kind >= static_cast<int32_t>(kSuffixes.size())) {
        return {};
    }
    return u"MAL_" + GetLayerName() + std::u16string(kSuffixes[static_cast<size_t>(kind)]);
}

std::u16string GeoIndexDBServer::CheckedTable(int32_t kind, const std::u16string& label) {
    if (!Connect()) {
        return {}; // the connection's own failure stays the reported one
    }
    auto name = TableName(kind);
    if (!CatalogHasTable(name)) {
        ReportText(u"no table " + name + u" in the database", label);
        return {};
    }
    return name;
}

bool GeoIndexDBServer::FirstRemoval(const std::u16string& column,
                                    std::vector<std::u16string>& removed) {
    if (std::find(removed.begin(), removed.end(), column) != removed.end()) {
        ReportText(u"the column is still there after its removal: " + column, u"UpdateTable");
        return false;
    }
    removed.push_back(column);
    return true;
}

std::u16string GeoIndexDBServer::GetTypeName(int32_t type) {
    switch (type) {
    case 2:
    case 3:
        return u" INT";
    case 5:
        return u" FLOAT";
    case 7:
    case 133:
    case 134:
    case 135:
        return u" TIMESTAMP";
    case 11:
        return u" BINARY";
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return u" VARCHAR";
    default:
        return {};
    }
}

std::optional<std::u16string> GeoIndexDBSQLServer::QuoteName(const std::u16string& name,
                                                             bool quote) {
    std::u16string plain = name;
    if (const auto colon = name.find(u':'); colon != std::u16string::npos) {
        // Trimmed as the name is: the write-back table must be found in the catalogue, and
        // "SHOPS : TOWN" names the table SHOPS.
        m_qualifier = TrimmedBlanks(std::u16string_view(name).substr(0, colon));
        plain = name.substr(colon + 1);
    } else {
        m_qualifier.clear();
    }
    plain = TrimmedBlanks(plain);
    if (!quote || plain.empty()) {
        return plain;
    }
    if (IsBracketed(plain)) {
        return plain;
    }
    return Delimited(plain, u'[', u']');
}

bool GeoIndexDBSQLServer::UpdateTable(const std::u16string& name,
                                      const std::vector<SchemaColumnChange>& changes) {
    // Every name that may stand in a statement is checked before the first one runs.
    const auto table = Bracketed(name);
    if (!table) {
        ReportText(u"invalid table name: " + name, u"UpdateTable");
        return false;
    }
    for (const auto& change : changes) {
        if (!Bracketed(change.name)) {
            ReportText(u"invalid column name: " + change.name, u"UpdateTable");
            return false;
        }
    }
    (void)Connect();
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    try {
        auto catalogTable = Catalog()->GetTables()->GetItem(name);
        for (const auto& change : changes) {
            if (UpperCased(change.currentName) == kNewColumn) {
                auto column = NewColumn(change.name, change.type, change.size);
                if (change.allowZeroLength || change.attributes != adColFixed) {
                    column->PutAttributes(static_cast<ColumnAttributesEnum>(adColNullable));
                }
                catalogTable->GetColumns()->Append(
                    column.Get(), static_cast<DataTypeEnum>(change.type), change.size);
                m_schemaRead = false;
                continue;
            }
            SchemaColumn found;
            if (!GetColumnFormat(name, change.currentName, found)) {
                return false;
            }
            if (IsUnchanged(*this, found, change)) {
                continue;
            }
            const auto typeText = GetTypeName(change.type);
            auto statement = u"ALTER TABLE " + *table + u" ALTER COLUMN " + *Bracketed(change.name);
            statement += typeText;
            if (typeText == u" VARCHAR") {
                statement += u"(" + DecimalText(change.size) + u")";
            }
            statement += NullClause(change.attributes, change.allowZeroLength);
            if (!ExecuteInTransaction(statement, u"UpdateTable: ")) {
                return false;
            }
            m_schemaRead = false;
        }
        // Surplus columns: the first one that no change names goes, then the scan restarts.
        auto columns = catalogTable->GetColumns();
        columns->Refresh();
        std::vector<std::u16string> removed;
        while (columns->GetCount() > static_cast<LONG>(changes.size())) {
            const auto surplus = SurplusColumn(*columns, changes);
            if (surplus.empty()) {
                break;
            }
            if (!FirstRemoval(surplus, removed)) {
                return false;
            }
            columns->Delete(surplus);
            columns->Refresh();
            m_schemaRead = false;
        }
        ForgetSchemaCache();
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"UpdateTable");
        return false;
    }
}

bool GeoIndexDBSQLServer::CreateIndexes(const std::vector<SchemaColumn>& columns) {
    static const std::u16string kLabel = u"CreateIndexes";
    (void)Connect();
    if (columns.size() < 4) {
        ReportText(u"the index columns lack the four fixed entries", kLabel);
        return false;
    }
    if (m_connection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    // Tables must be tables of the catalogue; every name is bracketed, and one that cannot be
    // is refused before the first statement runs.
    std::array<std::u16string, 5> tables;
    for (int32_t kind = gtINDEX; kind <= gtPROPERTIES; ++kind) {
        const auto checked = CheckedTable(kind, kLabel);
        const auto quoted = checked.empty() ? std::nullopt : Bracketed(checked);
        if (!quoted) {
            if (!checked.empty()) {
                ReportText(u"invalid table name: " + checked, kLabel);
            }
            return false;
        }
        tables[static_cast<size_t>(kind)] = *quoted;
    }
    const auto layer = GetLayerName();
    const auto primary = Bracketed(u"pk_" + layer);
    const auto secondary = Bracketed(u"sk_" + layer);
    if (!primary || !secondary) {
        ReportText(u"invalid layer name: " + layer, kLabel);
        return false;
    }
    std::vector<std::u16string> quoted;
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto column = Bracketed(columns[i].name);
        if (!column || (i >= 4 && !Bracketed(u"sk_" + columns[i].name))) {
            ReportText(u"invalid column name: " + columns[i].name, kLabel);
            return false;
        }
        quoted.push_back(*column);
    }
    const auto idColumn = ReferenceColumn(msrefID, false);
    const auto& idx = tables[gtINDEX];
    std::vector<std::u16string> statements{u"CREATE UNIQUE INDEX " + *primary + u"  ON " + idx +
                                               u" (" + std::u16string(kAutoInc) + u")",
                                           u"CREATE INDEX " + *secondary + u"  ON " + idx + u" (" +
                                               quoted[0] + u", " + quoted[1] + u", " + quoted[2] +
                                               u")"};
    for (size_t i = 4; i < columns.size(); ++i) {
        const auto unique = columns[i].name == idColumn ? u"UNIQUE " : u"";
        statements.push_back(u"CREATE " + std::u16string(unique) + u"INDEX " +
                             *Bracketed(u"sk_" + columns[i].name) + u"  ON " + idx + u" (" +
                             quoted[i] + u")");
    }
    const auto keyIndex = [&primary](const std::u16string& table) {
        return u"CREATE UNIQUE INDEX " + *primary + u"  ON " + table + u" ([" +
               std::u16string(kAutoInc) + u"])";
    };
    statements.push_back(keyIndex(tables[gtFILTERDEFINITIONS]));
    statements.push_back(u"CREATE INDEX " + *secondary + u" ON " + tables[gtFILTERDEFINITIONS] +
                         u" ([Filtername])");
    for (const int32_t kind : {gtREFERENCES, gtFILTERPROPERTIES, gtPROPERTIES}) {
        statements.push_back(keyIndex(tables[static_cast<size_t>(kind)]));
    }
    for (const auto& statement : statements) {
        if (!ExecuteStatement(statement)) {
            return false;
        }
    }
    return true;
}

std::u16string GeoIndexDBSQLServer::GetUpdateTableName() {
    if (m_qualifier.empty()) {
        return TableName(gtINDEX);
    }
    // Stored text decides the table: only a table of the catalogue is taken.
    if (Bracketed(m_qualifier) && CatalogHasTable(m_qualifier)) {
        return m_qualifier;
    }
    ReportText(u"the column qualifier names no table of the database: " + m_qualifier,
               u"GetUpdateTableName");
    return TableName(gtINDEX);
}

int32_t GeoIndexDBOracle::NormalizeType(int32_t type) {
    return type == 72 ? 3 : GeoIndexDB::NormalizeType(type);
}

std::u16string GeoIndexDBOracle::GetTypeName(int32_t type) {
    return OracleTypeName(type, false);
}

std::optional<std::u16string> GeoIndexDBOracle::QuoteName(const std::u16string& name, bool quote) {
    if (!quote) {
        return name;
    }
    return Delimited(name, u'"', u'"');
}

std::u16string GeoIndexDBOracle::GetNullClause(int32_t attributes, bool allowZeroLength) {
    return NullClause(attributes, allowZeroLength, u"");
}

std::u16string GeoIndexDBOracle::ColumnDefinition(const SchemaColumn& column, bool quoted) {
    const auto typeText = GetTypeName(column.type);
    auto definition = quoted ? OracleQuoted(column.name) : UpperCased(column.name);
    definition += typeText;
    if (typeText == u" VARCHAR2") {
        definition += u"(" + DecimalText(column.size) + u")";
    }
    return definition + GetNullClause(column.attributes, column.allowZeroLength);
}

bool GeoIndexDBOracle::Run(const std::u16string& statement) {
    return ExecuteStatement(statement);
}

bool GeoIndexDBOracle::CreateTable(const std::u16string& name,
                                   const std::vector<SchemaColumn>& columns) {
    (void)Connect();
    if (!IsPlainName(name)) {
        ReportText(u"invalid table name: " + name, u"CreateTable");
        return false;
    }
    auto statement = u"CREATE TABLE " + name + u" (";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) {
            statement += u",";
        }
        statement += ColumnDefinition(columns[i], true);
    }
    statement += OracleKeyConstraint(name);
    if (!Run(statement)) {
        return false;
    }
    (void)Run(OracleCreateSequence(name));
    return Run(OracleCreateTrigger(name));
}

bool GeoIndexDBOracle::DeleteTable(const std::u16string& name) {
    if (!IsPlainName(name)) {
        ReportText(u"invalid table name: " + name, u"DeleteTable");
        return false;
    }
    if (!Run(u"DROP TABLE " + name)) {
        return false;
    }
    (void)Run(OracleDropSequence(name));
    return true;
}

bool GeoIndexDBOracle::DeleteDatabase() {
    if (!DeleteTables()) {
        RememberConnectionError();
        return false;
    }
    return true;
}

bool GeoIndexDBOracle::CreateIndexes(const std::vector<SchemaColumn>& columns) {
    static const std::u16string kLabel = u"CreateIndexes";
    (void)Connect();
    if (columns.size() < 4) {
        ReportText(u"the index columns lack the four fixed entries", kLabel);
        return false;
    }
    const auto idx = TableName(gtINDEX);
    const auto definitions = TableName(gtFILTERDEFINITIONS);
    const auto layer = GetDatabaseName();
    if (!IsPlainName(idx) || !IsPlainName(definitions) || !IsPlainName(layer)) {
        ReportText(u"invalid layer name: " + layer, kLabel);
        return false;
    }
    for (size_t i = 4; i < columns.size(); ++i) {
        // The column's name is part of its index's name.
        if (!IsPlainName(columns[i].name)) {
            ReportText(u"invalid column name: " + columns[i].name, kLabel);
            return false;
        }
    }
    std::vector<std::u16string> statements{
        u"CREATE INDEX SK_" + idx + u" ON " + idx + u" (" + OracleQuoted(columns[0].name) + u", " +
        OracleQuoted(columns[1].name) + u", " + OracleQuoted(columns[2].name) + u")"};
    for (size_t i = 4; i < columns.size(); ++i) {
        auto statement = u"CREATE INDEX SK_" + layer + u"_" + UpperCased(columns[i].name);
        statement += u" ON " + idx + u" (" + OracleQuoted(columns[i].name) + u")";
        statements.push_back(std::move(statement));
    }
    statements.push_back(u"CREATE INDEX SK_" + definitions + u" ON " + definitions +
                         u" (\"FILTERNAME\")");
    for (const auto& statement : statements) {
        if (!Run(statement)) {
            return false;
        }
    }
    return true;
}

bool GeoIndexDBOracle::UpdateTable(const std::u16string& name,
                                   const std::vector<SchemaColumnChange>& changes) {
    static const std::u16string kLabel = u"UpdateTable: ";
    (void)Connect();
    // Names stand bare in ALTER statements: only plain ones are taken.
    if (!IsPlainName(name)) {
        ReportText(u"invalid table name: " + name, u"UpdateTable");
        return false;
    }
    for (const auto& change : changes) {
        if (!IsPlainName(change.name)) {
            ReportText(u"invalid column name: " + change.name, u"UpdateTable");
            return false;
        }
    }
    const auto alter = u"ALTER TABLE " + name;
    for (const auto& change : changes) {
        std::u16string statement;
        if (UpperCased(change.currentName) == kNewColumn) {
            statement = alter + u" ADD ( " + UpperCased(change.name) + u" " +
                        ColumnDefinition(change, false).substr(change.name.size()) + u")";
        } else {
            SchemaColumn found;
            if (!GetColumnFormat(name, change.currentName, found)) {
                return false;
            }
            if (IsUnchanged(*this, found, change)) {
                continue;
            }
            statement = alter + u" MODIFY ( " + ColumnDefinition(change, false) + u")";
        }
        if (!ExecuteInTransaction(statement, kLabel)) {
            return false;
        }
        m_schemaRead = false;
    }
    try {
        auto table = Catalog()->GetTables()->GetItem(name);
        if (!table) {
            ReportText(u"table not found: " + name,
                       u"UpdateTable: Table '" + name + u"' not found!");
            return false;
        }
        auto columns = table->GetColumns();
        std::vector<std::u16string> removed;
        while (columns->GetCount() > static_cast<LONG>(changes.size())) {
            const auto surplus = SurplusColumn(*columns, changes);
            if (surplus.empty()) {
                break;
            }
            if (!FirstRemoval(surplus, removed)) {
                return false;
            }
            if (!IsPlainName(surplus)) {
                ReportText(u"invalid column name: " + surplus, u"UpdateTable");
                return false;
            }
            auto drop = alter + u" DROP COLUMN ";
            drop += surplus;
            if (!ExecuteInTransaction(drop, kLabel)) {
                return false;
            }
            columns->Refresh();
            m_schemaRead = false;
        }
        ForgetSchemaCache();
        return true;
    } catch (const _com_error& e) {
        ReportComError(e, u"UpdateTable");
        return false;
    }
}

std::optional<std::u16string> GeoIndexDBDB2::QuoteName(const std::u16string& name, bool quote) {
    auto plain = TrimmedBlanks(name);
    if (!quote || plain.empty()) {
        return plain;
    }
    return Delimited(plain, u'"', u'"');
}

} // namespace addressmonitor
