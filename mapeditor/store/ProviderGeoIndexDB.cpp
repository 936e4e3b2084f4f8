/*
 * Supplies what differs between the database kinds behind a layer: how tables are named and
 * quoted, how a layer string is read, and how storage is created and removed. The Jet class works
 * on a file of its own, whose path it derives from the layer name and location that
 * ParseLayerString leaves behind. The server classes share one naming scheme and remove just their
 * tables, never the database. Oracle additionally builds its DDL here as text, because each table
 * needs a sequence and a trigger to fill its key. Failures are reported as false, with the details
 * kept in the object.
 */
#include "mapeditor/store/ProviderGeoIndexDB.h"

#include "platform/ado/ConnectionString.h"

#include "mapeditor/view/MapEditSettings.h"
#include "platform/base/WinError.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TextConvert.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/NativePath.h"
#include "platform/sync/BaseTypes.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t kOracleMaxVarchar = 4000;

// A null string has to be caught first, since a u16string may not be built from a null pointer.
std::u16string ToText(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string()
                                 : std::u16string(text.Get(), static_cast<size_t>(text.Length()));
}

} // namespace

std::u16string ServerTableName(const std::u16string& layerName, int32_t table) {
    static constexpr std::array<std::u16string_view, 5> kSuffixes{u"__IDX", u"__FLTPROPS",
                                                                  u"__PROPS", u"__AREA", u"__ATTR"};
    // The table number indexes the suffix array directly, so the suffixes must stay in the order
    // of the table constants. For layer Roads, ltINDEX gives MML_Roads__IDX.
    if (table < ltINDEX || table > ltATTRIBUTES) {
        return {};
    }
    return u"MML_" + layerName + std::u16string(kSuffixes[static_cast<size_t>(table)]);
}

// --- Jet

bool JetGeoIndexDB::ParseLayerString() {
    static constexpr std::u16string_view kSourceKey = u"Data Source=";
    m_layerName.clear();
    m_location.clear();
    const auto at = m_layerString.find(kSourceKey);
    if (at == std::u16string::npos) {
        return true; // no layer name: the layer cannot be opened, which Connect reports
    }
    // An unquoted path runs to the end of the layer string, so Data Source has to be its last
    // keyword. A quoted one is read by the connection string parser and may be followed by others.
    std::u16string source = m_layerString.substr(at + kSourceKey.size());
    const std::u16string trimmed = TrimmedBlanks(source);
    if (!trimmed.empty() && (trimmed[0] == u'"' || trimmed[0] == u'\'')) {
        // A quoted path (so that none of its characters adds a keyword): its value unquoted.
        source = ado::ConnectionString(m_layerString).Find(u"Data Source").value_or(u"");
    }
    const auto parts = SplitPath(source);
    m_layerName = parts.name;
    m_location = parts.drive + parts.folder;
    // For a .poi source the location is the file itself rather than its folder: D:\Maps\Places.poi
    // keeps its full path, whatever the case of the extension.
    if (UpperCased(parts.extension) == u".POI") {
        m_location += parts.name + parts.extension;
    }
    return true;
}

// Rebuilt from location and layer name, so the extension is always .MDB in capitals: location
// D:/Maps/Roads.edt and layer Roads give D:\Maps\Roads.edt\Roads.MDB.
std::u16string JetGeoIndexDB::DatabaseName() {
    auto folder = m_location;
    for (auto& c : folder) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    folder = TrimmedBlanks(folder);
    if (folder.empty() || folder.back() != u'\\') {
        folder += u'\\';
    }
    return folder + m_layerName + u".MDB";
}

bool JetGeoIndexDB::Connect() {
    return ConnectShared();
}

bool JetGeoIndexDB::CreateDatabase() {
    // Fails for a folder that already exists as well, so an existing layer is never overwritten.
    // The error code is read at once, before another system call can replace it.
    if (CreateDirectoryW(m_location.c_str(), nullptr) == FALSE) {
        const auto code = static_cast<uint32_t>(GetLastError());
        m_lastErrorText = ToText(LoadResourceText(kTextCreateFolderFailed)) + u": " +
                          ToText(SystemErrorText(code));
        return false;
    }
    try {
        CreateJetFile(DatabaseName());
        return true;
    } catch (const _com_error& e) {
        RememberProviderError(e);
        m_lastErrorText = e.Description();
        return false;
    }
}

bool JetGeoIndexDB::DeleteDatabase() {
    // Gives up the connection first, because a database file that is still open may not be
    // removable.
    Disconnect();
    std::error_code error;
    const auto path = platform::fs::NativePath(com::ToUtf8(DatabaseName()));
    // A missing file counts as a failure, so a second call returns false.
    if (!std::filesystem::is_regular_file(path, error) || !std::filesystem::remove(path, error)) {
        m_lastErrorText = ToText(LoadResourceText(kTextDeleteDatabaseFailed));
        return false;
    }
    return true;
}

// Jet buffers reads per connection; refreshing lets this one see what others have written.
bool JetGeoIndexDB::RefreshCache() {
    try {
        auto engine = CreateAdoObject<IJetEngine>(CLSID_JetEngine);
        auto connection = GetConnection();
        engine->RefreshCache(connection.Get());
        return true;
    } catch (const _com_error& e) {
        RememberProviderError(e);
        m_lastErrorText = e.Description();
        return false;
    }
}

std::u16string JetGeoIndexDB::TableName(int32_t table) {
    static constexpr std::array<std::u16string_view, 5> kNames{
        u"_INDEXDATA", u"_FILTERPROPERTIES", u"_PROPERTIES", u"_AREADATA", u"_ATTRIBUTEDATA"};
    if (table < ltINDEX || table > ltATTRIBUTES) {
        return {};
    }
    return std::u16string(kNames[static_cast<size_t>(table)]);
}

std::u16string JetGeoIndexDB::QuoteIdentifier(std::u16string name) {
    return u"[" + name + u"]";
}

// The percent signs on both sides keep %PropsTab% from matching inside %FltPropsTab%, so the order
// of the replacements does not matter.
std::u16string JetGeoIndexDB::ReplaceTablePlaceholders(std::u16string sql) {
    ReplaceEvery(sql, u"%IndexTab%", QuoteIdentifier(TableName(ltINDEX)));
    ReplaceEvery(sql, u"%AreaTab%", QuoteIdentifier(TableName(ltAREA)));
    ReplaceEvery(sql, u"%AttrTab%", QuoteIdentifier(TableName(ltATTRIBUTES)));
    ReplaceEvery(sql, u"%PropsTab%", QuoteIdentifier(TableName(ltPROPERTIES)));
    ReplaceEvery(sql, u"%FltPropsTab%", QuoteIdentifier(TableName(ltFILTERPROPERTIES)));
    return sql;
}

// --- SQL Server

bool SqlServerGeoIndexDB::DeleteDatabase() {
    const bool ok = DeleteTables();
    if (!ok) {
        RememberConnectionError();
    }
    return ok;
}

std::u16string SqlServerGeoIndexDB::TableName(int32_t table) {
    return ServerTableName(m_layerName, table);
}

std::u16string SqlServerGeoIndexDB::QuoteIdentifier(std::u16string name) {
    name = TrimmedBlanks(name);
    // Compares whole strings by code unit, not just the first character: 1st lies between 0 and 9
    // and gets brackets, AUTOINC sorts after 9 and does not.
    if (name >= u"0" && name <= u"9") {
        return u"[" + name + u"]";
    }
    return name;
}

// --- Oracle

bool OracleGeoIndexDB::DeleteDatabase() {
    const bool ok = DeleteTables();
    if (!ok) {
        RememberConnectionError();
    }
    return ok;
}

std::u16string OracleGeoIndexDB::TableName(int32_t table) {
    return ServerTableName(m_layerName, table);
}

std::u16string OracleGeoIndexDB::QuoteIdentifier(std::u16string name) {
    return u"\"" + name + u"\"";
}

std::u16string OracleGeoIndexDB::OracleType(int32_t type) {
    return OracleTypeName(type, true);
}

std::u16string OracleGeoIndexDB::NullClause(int32_t attributes, bool flag) {
    return GeoIndexDatabase::NullClause(attributes, flag, u"");
}

std::u16string OracleGeoIndexDB::PrepareSql(std::u16string sql) {
    // Calls the base version by name; table names go in unquoted, as in MML_Roads__ATTR. Oracle
    // knows no bracketed names, hence the replacement of [Note].
    sql = GeoIndexDB::ReplaceTablePlaceholders(std::move(sql));
    ReplaceEvery(sql, u"[Note]", u"Note");
    return sql;
}

bool OracleGeoIndexDB::CreateTable(const TableDef& def) {
    if (!Connect()) {
        return false;
    }
    const auto& t = def.name;
    std::u16string statement = u"CREATE TABLE " + t + u" (";
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        const auto type = OracleType(c.type);
        // Oracle folds unquoted names to upper case, so the quoted column must be in capitals for
        // the key constraint and the trigger, which write AUTOINC without quotes, to find it.
        statement += u"\"" + UpperCased(c.name) + u"\"" + type;
        // The type text brings its own leading blank, which separates it from the column name and
        // is part of this comparison. Only this type takes a length: 255 stays 255, anything above
        // 4000 is cut to 4000.
        if (type == u" VARCHAR2") {
            statement += u"(" + DecimalText(std::min(c.definedSize, kOracleMaxVarchar)) + u")";
        }
        statement += NullClause(c.attributes, false);
        if (i + 1 < def.columns.size()) {
            statement += u",";
        }
    }
    statement += OracleKeyConstraint(t);
    ComPtr<_Recordset> ignored;
    if (!m_connection->Execute(ignored, statement, m_lastErrorText)) {
        RememberConnectionError();
        return false;
    }
    // A sequence that cannot be created, for instance because one of that name exists, does not
    // stop the table. Its message goes into a local text so that m_lastErrorText is left alone.
    std::u16string sequenceError;
    (void)m_connection->Execute(ignored, OracleCreateSequence(t), sequenceError);
    // Comes after the sequence it draws from. Unlike the sequence, it is required: without it
    // nothing would fill AUTOINC on insert.
    if (!m_connection->Execute(ignored, OracleCreateTrigger(t), m_lastErrorText)) {
        RememberConnectionError();
        return false;
    }
    return true;
}

bool OracleGeoIndexDB::DeleteTable(const std::u16string& name) {
    if (!Connect()) {
        return false;
    }
    ComPtr<_Recordset> ignored;
    if (!m_connection->Execute(ignored, u"DROP TABLE " + name, m_lastErrorText)) {
        RememberConnectionError();
        return false;
    }
    // The result depends on the table alone; a sequence that is already gone is no failure. Oracle
    // drops the trigger together with its table.
    std::u16string sequenceError;
    (void)m_connection->Execute(ignored, OracleDropSequence(name), sequenceError);
    return true;
}
