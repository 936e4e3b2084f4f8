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

std::u16string ToText(const ExtBSTR& text) {
    return text.Get() == nullptr ? std::u16string()
                                 : std::u16string(text.Get(), static_cast<size_t>(text.Length()));
}

} // namespace

std::u16string ServerTableName(const std::u16string& layerName, int32_t table) {
    static constexpr std::array<std::u16string_view, 5> kSuffixes{u"__IDX", u"__FLTPROPS",
                                                                  u"__PROPS", u"__AREA", u"__ATTR"};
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
    std::u16string source = m_layerString.substr(at + kSourceKey.size());
    const std::u16string trimmed = TrimmedBlanks(source);
    if (!trimmed.empty() && (trimmed[0] == u'"' || trimmed[0] == u'\'')) {
        // A quoted path (so that none of its characters adds a keyword): its value unquoted.
        source = ado::ConnectionString(m_layerString).Find(u"Data Source").value_or(u"");
    }
    const auto parts = SplitPath(source);
    m_layerName = parts.name;
    m_location = parts.drive + parts.folder;
    if (UpperCased(parts.extension) == u".POI") {
        m_location += parts.name + parts.extension;
    }
    return true;
}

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
    if (CreateDirectoryW(m_location.c_str(), nullptr) == FALSE) {
        const auto code = static_cast<uint32_t>(GetLastError());
        m_errorText = ToText(LoadResourceText(kTextCreateFolderFailed)) + u": " +
                      ToText(SystemErrorText(code));
        return false;
    }
    try {
        auto catalog = CreateAdoObject<_Catalog>(CLSID_Catalog);
        catalog->Create(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + DatabaseName() +
                        u";Jet OLEDB:Engine Type=5");
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        m_errorText = e.Description();
        return false;
    }
}

bool JetGeoIndexDB::DeleteDatabase() {
    Disconnect();
    std::error_code error;
    const auto path = platform::fs::NativePath(com::ToUtf8(DatabaseName()));
    if (!std::filesystem::is_regular_file(path, error) || !std::filesystem::remove(path, error)) {
        m_errorText = ToText(LoadResourceText(kTextDeleteDatabaseFailed));
        return false;
    }
    return true;
}

bool JetGeoIndexDB::RefreshCache() {
    try {
        auto engine = CreateAdoObject<IJetEngine>(CLSID_JetEngine);
        auto connection = GetConnection();
        engine->RefreshCache(connection.Get());
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        m_errorText = e.Description();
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
    // ADO type numbers: small and long integers, bytes; double; dates; boolean; texts.
    switch (type) {
    case 2:
    case 3:
    case 17:
        return u" NUMBER";
    case 5:
        return u" FLOAT";
    case 7:
    case 133:
    case 134:
    case 135:
        return u" DATE";
    case 11:
        return u" BOOLEAN";
    case 130:
    case 200:
    case 201:
    case 202:
    case 203:
        return u" VARCHAR2";
    default:
        return {};
    }
}

std::u16string OracleGeoIndexDB::NullClause(int32_t attributes, bool flag) {
    return attributes == adColFixed && !flag ? u" NOT NULL" : u"";
}

std::u16string OracleGeoIndexDB::PrepareSql(std::u16string sql) {
    sql = GeoIndexDB::ReplaceTablePlaceholders(std::move(sql));
    ReplaceEvery(sql, u"[Note]", u"Note");
    return sql;
}

bool OracleGeoIndexDB::CreateTable(const TableDef& def) {
    if (!Connect()) {
        return false;
    }
    const auto& t = def.name;
    const std::u16string key(kAutoIncColumn);
    std::u16string statement = u"CREATE TABLE " + t + u" (";
    for (size_t i = 0; i < def.columns.size(); ++i) {
        const auto& c = def.columns[i];
        const auto type = OracleType(c.type);
        statement += u"\"" + UpperCased(c.name) + u"\"" + type;
        if (type == u" VARCHAR2") {
            statement += u"(" + DecimalText(std::min(c.definedSize, kOracleMaxVarchar)) + u")";
        }
        statement += NullClause(c.attributes, false);
        if (i + 1 < def.columns.size()) {
            statement += u",";
        }
    }
    statement += u", constraint PK_" + t + u" PRIMARY KEY (" + key + u"))";
    ComPtr<_Recordset> ignored;
    if (!m_sharedConnection->Execute(ignored, statement, m_errorText)) {
        RememberConnectionError();
        return false;
    }
    std::u16string sequenceError;
    (void)m_sharedConnection->Execute(ignored,
                                      u"CREATE SEQUENCE " + key + u"_" + t +
                                          u" INCREMENT BY 1 START WITH 1 NOMAXVALUE NOCYCLE",
                                      sequenceError);
    const auto trigger = u"CREATE OR REPLACE TRIGGER " + t + u"_NEW BEFORE INSERT ON " + t +
                         u" FOR EACH ROW DECLARE DUMMY NUMBER; BEGIN SELECT " + key + u"_" + t +
                         u".NEXTVAL INTO DUMMY FROM DUAL; :NEW." + key + u" := DUMMY; END;";
    if (!m_sharedConnection->Execute(ignored, trigger, m_errorText)) {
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
    if (!m_sharedConnection->Execute(ignored, u"DROP TABLE " + name, m_errorText)) {
        RememberConnectionError();
        return false;
    }
    std::u16string sequenceError;
    (void)m_sharedConnection->Execute(
        ignored, u"DROP SEQUENCE " + std::u16string(kAutoIncColumn) + u"_" + name, sequenceError);
    return true;
}
