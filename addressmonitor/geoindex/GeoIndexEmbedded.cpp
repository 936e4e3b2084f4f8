// The embedded-database provider of the geo index: ".GDB" files, served by SQLite files.

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "common/bstr/ExtBSTR.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/NativePath.h"
#include "platform/registry/Registry.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace addressmonitor {

namespace {

constexpr std::u16string_view kDataSource = u"Data Source=";
constexpr std::array<std::u16string_view, 5> kEmbeddedTables{
    u"INDEXDATA", u"REFERENCES2", u"FILTERDEFINITIONS", u"FILTERPROPERTIES", u"PROPERTIES"};

std::u16string Trim(std::u16string_view text) {
    const auto first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(u' ');
    return std::u16string(text.substr(first, last - first + 1));
}

bool IsQuoted(std::u16string_view name) {
    return name.size() >= 2 && name.front() == u'"' && name.back() == u'"';
}

// A name upper-cased in '"', or as it stands when it is quoted already.
std::u16string QuotedUpper(const std::u16string& name) {
    return IsQuoted(name) ? name : u"\"" + UpperCased(name) + u"\"";
}

// One select item: "name" or "name AS alias" (the keyword in any letter case).
std::u16string QuotedItem(const std::u16string& item) {
    const auto upper = UpperCased(item);
    const auto as = upper.find(u" AS ");
    if (as == std::u16string::npos) {
        return QuotedUpper(item);
    }
    return QuotedUpper(Trim(std::u16string_view(item).substr(0, as))) + u" AS " +
           QuotedUpper(Trim(std::u16string_view(item).substr(as + 4)));
}

// A connection-string value, quoted when it holds a separator or a quote.
std::u16string ItemValue(const std::u16string& value) {
    if (value.find_first_of(u";'\"|") == std::u16string::npos) {
        return value;
    }
    std::u16string quoted = u"\"";
    for (const char16_t c : value) {
        quoted += c;
        if (c == u'"') {
            quoted += c;
        }
    }
    return quoted + u"\"";
}

} // namespace

GeoIndexDBEmbedded::GeoIndexDBEmbedded() : GeoIndexDB(gpEMBEDDED) {
    m_user = u"SYSDBA";
    m_password = PasswordSetting().value_or(std::u16string());
}

std::optional<std::u16string> GeoIndexDBEmbedded::PasswordSetting() {
    const ExtBSTR value =
        ExtBSTR(kEmbeddedSettingsKey).ReadRegistryValue(ExtBSTR(kEmbeddedPasswordValue));
    if (value.Get() == nullptr) {
        return std::nullopt;
    }
    return std::u16string(value.Get(), value.Length());
}

bool StoreEmbeddedPasswordSetting(const std::u16string& password) {
    constexpr std::u16string_view kRoot = u"HKEY_LOCAL_MACHINE\\";
    const std::u16string subKey(std::u16string_view(kEmbeddedSettingsKey).substr(kRoot.size()));
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const bool stored =
        RegSetValueExW(
            key, kEmbeddedPasswordValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(password.c_str()),
            static_cast<DWORD>((password.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS;
    RegCloseKey(key);
    return stored;
}

std::u16string GeoIndexDBEmbedded::ConnectionItems() {
    std::u16string items = u"auto_commit=TRUE;auto_commit_level=65536;";
    if (const auto password = PasswordSetting()) {
        items += u"Password=" + ItemValue(*password) + u";User ID=SYSDBA;";
    }
    return items + u"ctype=win1251;free_threading=true;ole db services=-1;";
}

bool GeoIndexDBEmbedded::ParseConnectionString() {
    const auto at = m_connectionString.find(kDataSource);
    if (at == std::u16string::npos) {
        ReportText(u"the connection string names no file (Data Source=)", u"ParseConnectionString");
        return false;
    }
    const auto start = at + kDataSource.size();
    const auto end = m_connectionString.find(u';', start);
    m_path = Trim(std::u16string_view(m_connectionString)
                      .substr(start, end == std::u16string::npos ? end : end - start));
    auto file = m_path;
    if (const auto slash = file.find_last_of(u"\\/"); slash != std::u16string::npos) {
        file.erase(0, slash + 1);
    }
    if (const auto dot = file.find_last_of(u'.'); dot != std::u16string::npos) {
        file.resize(dot);
    }
    m_layerName = file;
    if (UpperCased(m_connectionString).find(u"AUTO_COMMIT") == std::u16string::npos) {
        m_connectionString = ConnectionItems() + m_connectionString;
    }
    return true;
}

std::u16string GeoIndexDBEmbedded::GetPath() {
    const auto slash = m_path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : m_path.substr(0, slash + 1);
}

bool GeoIndexDBEmbedded::CreateDatabase() {
    const auto folder = GetPath();
    std::error_code error;
    const auto native = std::filesystem::path(platform::fs::NativePath(folder));
    // A file name without a folder is refused rather than created in whatever the process's
    // working folder happens to be.
    if (folder.empty()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (folder.empty() || (!std::filesystem::is_directory(native, error) &&
                           !std::filesystem::create_directories(native, error))) {
        ReportText(ResourceText(kMsgCreateFolderFailed) + u": " + SystemMessageText(error.value()),
                   u"CreateDatabase");
        return false;
    }
    try {
        // The file is made only where there is none: an existing file is never overwritten.
        auto catalog = CreateAdoObject<_Catalog>(CLSID_Catalog);
        catalog->Create(u"Provider=" + GetProviderName() + u";Data Source=" + m_path + u";");
        return true;
    } catch (const _com_error& e) {
        RememberProviderError(e);
        ReportText(e.Description(), u"CreateDatabase");
        return false;
    }
}

bool GeoIndexDBEmbedded::DeleteDatabase() {
    Disconnect();
    const auto file = std::filesystem::path(platform::fs::NativePath(m_path));
    std::error_code error;
    std::filesystem::remove(file, error);
    // A file that is still there after its removal is told as a failure: the geo index was
    // not deleted, and answering success would let the caller believe it was.
    if (std::filesystem::exists(file, error)) {
        ReportText(u"failed to delete the geo-index database file: " + m_path, u"DeleteDatabase");
        return false;
    }
    // The folder goes only when nothing else lies in it.
    std::filesystem::remove(file.parent_path(), error);
    return true;
}

bool GeoIndexDBEmbedded::Reorganize() {
    if (!Connect()) {
        return false;
    }
    const auto database = std::filesystem::path(platform::fs::NativePath(m_path));
    // The copy is written into a file of its own, created exclusively in the database's
    // folder, so no other process can take its name and the final rename stays on one disk.
    std::string pattern =
        (database.parent_path() / ("." + database.filename().string() + ".reorg-XXXXXX")).string();
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        ReportText(SystemMessageText(errno), u"Reorganize");
        return false;
    }
    ::close(descriptor);
    const std::filesystem::path temporary(pattern);
    std::error_code error;
    const auto literal = SqlStringLiteral(com::ToUtf16(temporary.string()));
    if (!ExecuteStatement(u"VACUUM INTO " + literal)) {
        m_lastErrorContext = u"Reorganize";
        std::filesystem::remove(temporary, error);
        return false;
    }
    Disconnect();
    // A journal left behind means another connection still holds the database: the copy must
    // not take its place under it.
    if (std::filesystem::exists(database.string() + "-wal", error)) {
        std::filesystem::remove(temporary, error);
        ReportText(u"the geo-index database is in use elsewhere: " + m_path, u"Reorganize");
        (void)Connect();
        return false;
    }
    std::filesystem::rename(temporary, database, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        ReportText(u"failed to replace the geo-index database file: " + m_path, u"Reorganize");
        (void)Connect();
        return false;
    }
    return Connect();
}

// Schema updates and table removal are not available on this provider. The refusal writes
// its own error text: the schema object reports the last error text it finds, and without
// one its answer would carry an earlier operation's failure, or nothing, as the reason.
bool GeoIndexDBEmbedded::UpdateTable(const std::u16string& /*name*/,
                                     const std::vector<SchemaColumnChange>& /*changes*/) {
    ReportText(u"not supported by the embedded provider", u"UpdateTable");
    return false;
}

bool GeoIndexDBEmbedded::DeleteTable(const std::u16string& /*name*/) {
    ReportText(u"not supported by the embedded provider", u"DeleteTable");
    return false;
}

bool GeoIndexDBEmbedded::CreateIndexes(const std::vector<SchemaColumn>& columns) {
    (void)Connect();
    if (columns.size() < 3) {
        ReportText(u"the index columns lack the fixed entries", u"CreateIndexes");
        return false;
    }
    for (const auto& column : columns) {
        if (!QuoteName(column.name, true)) {
            ReportText(u"invalid column name: " + column.name, u"CreateIndexes");
            return false;
        }
    }
    const auto layer = GetLayerName();
    const auto q = [this](const std::u16string& name) { return *QuoteName(name, true); };
    if (!QuoteName(layer, true)) {
        ReportText(u"invalid layer name: " + layer, u"CreateIndexes");
        return false;
    }
    const auto idx = TableName(gtINDEX);
    const auto key = q(std::u16string(kAutoInc));
    // One index statement; a column named in `nonNull` leaves its null values out.
    const auto index = [](bool unique, const std::u16string& name, const std::u16string& table,
                          const std::u16string& list, const std::u16string& nonNull) {
        std::u16string sql = unique ? u"CREATE UNIQUE INDEX " : u"CREATE INDEX ";
        sql += name;
        sql += u" ON ";
        sql += table;
        sql += u" (";
        sql += list;
        sql += u")";
        if (!nonNull.empty()) {
            sql += u" WHERE ";
            sql += nonNull;
            sql += u" IS NOT NULL";
        }
        return sql;
    };
    std::u16string positions = q(columns[0].name);
    positions += u", ";
    positions += q(columns[1].name);
    positions += u", ";
    positions += q(columns[2].name);
    std::vector<std::u16string> statements{index(true, q(u"pk_" + layer), idx, key, u""),
                                           index(false, q(u"sk_" + layer), idx, positions, u"")};
    for (size_t i = 4; i < columns.size(); ++i) {
        const auto column = q(columns[i].name);
        statements.push_back(index(false, q(u"sk_" + columns[i].name), idx, column, column));
    }
    // Index names are kept per table by the file engine, so the side tables' indexes carry
    // the layer's names as the index table's do.
    const auto filterName = q(u"FILTERNAME");
    for (const int32_t kind :
         {gtFILTERDEFINITIONS, gtREFERENCES, gtFILTERPROPERTIES, gtPROPERTIES}) {
        const auto table = TableName(kind);
        statements.push_back(index(true, q(u"pk_" + layer), table, key, u""));
        if (kind == gtFILTERDEFINITIONS) {
            statements.push_back(index(false, q(u"sk_" + layer), table, filterName, filterName));
        }
    }
    for (const auto& statement : statements) {
        if (!ExecuteStatement(statement)) {
            m_lastErrorContext = u"CreateIndexes: " + statement;
            return false;
        }
    }
    return true;
}

std::u16string GeoIndexDBEmbedded::GetTypeName(int32_t type) {
    switch (type) {
    case adSmallInt:
    case adInteger:
        return u" INT";
    case adDouble:
        return u" FLOAT";
    case adDate:
    case adDBDate:
    case adDBTime:
    case adDBTimeStamp:
        return u" TIMESTAMP";
    case adBoolean:
        return u" BINARY";
    case adWChar:
    case adVarChar:
    case adLongVarChar:
    case adVarWChar:
    case adLongVarWChar:
        return u" VARCHAR";
    default:
        return {};
    }
}

std::u16string GeoIndexDBEmbedded::TableName(int32_t kind) {
    if (kind < 0 || kind >= static_cast<int32_t>(kEmbeddedTables.size())) {
        return {};
    }
    return std::u16string(kEmbeddedTables[static_cast<size_t>(kind)]);
}

std::optional<std::u16string> GeoIndexDBEmbedded::QuoteName(const std::u16string& name,
                                                            bool quote) {
    if (!quote) {
        return name;
    }
    if (name.find(u'"') != std::u16string::npos) {
        return std::nullopt;
    }
    return u"\"" + name + u"\"";
}

std::u16string GeoIndexDBEmbedded::PrepareSelect(const std::u16string& statement) {
    constexpr std::u16string_view kSelect = u"SELECT";
    const auto select = statement.find(kSelect);
    const auto from = statement.rfind(u"FROM ");
    if (select == std::u16string::npos || from == std::u16string::npos ||
        from < select + kSelect.size()) {
        return statement;
    }
    const auto list = Trim(std::u16string_view(statement).substr(select + kSelect.size(),
                                                                 from - select - kSelect.size()));
    std::vector<std::u16string> pieces;
    size_t start = 0;
    for (;;) {
        const auto comma = list.find(u',', start);
        pieces.push_back(Trim(std::u16string_view(list).substr(
            start, comma == std::u16string::npos ? comma : comma - start)));
        if (comma == std::u16string::npos) {
            break;
        }
        start = comma + 1;
    }
    std::u16string result = u"SELECT ";
    std::u16string items;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        if (piece.find(u'[') != std::u16string::npos) {
            continue;
        }
        const bool last = i + 1 == pieces.size();
        if (last && piece == u"*") {
            items += u"*";
        } else {
            items += QuotedItem(piece) + (last ? u"" : u",");
        }
    }
    if (!items.empty() && items.back() == u',') {
        items.pop_back(); // a dropped last item leaves no dangling comma
    }
    return result + items + u" " + statement.substr(from);
}

} // namespace addressmonitor
