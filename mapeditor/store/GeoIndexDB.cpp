#include "mapeditor/store/GeoIndexDB.h"

#include "mapeditor/connection/ConnectionText.h"
#include "mapeditor/store/ProviderGeoIndexDB.h"
#include "platform/com/ClassRegistry.h"

#include <array>
#include <mutex>

namespace {

bool IsNameCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

// The text of U from the key up to the next ";" (or the end), trimmed.
std::u16string KeyToken(const std::u16string& upper, std::u16string_view key) {
    const auto at = upper.find(key);
    if (at == std::u16string::npos) {
        return {};
    }
    const auto end = upper.find(u';', at);
    return TrimmedBlanks(std::u16string_view(upper).substr(
        at, end == std::u16string::npos ? std::u16string::npos : end - at));
}

} // namespace

PathParts SplitPath(std::u16string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == u':') {
        parts.drive = path.substr(0, 2);
        path.remove_prefix(2);
    }
    const auto slash = path.find_last_of(u"\\/");
    if (slash != std::u16string_view::npos) {
        parts.folder = path.substr(0, slash + 1);
        path.remove_prefix(slash + 1);
    }
    const auto dot = path.find_last_of(u'.');
    if (dot != std::u16string_view::npos) {
        parts.extension = path.substr(dot);
        path = path.substr(0, dot);
    }
    parts.name = path;
    return parts;
}

GeoIndexDB::~GeoIndexDB() {
    if (m_sharedConnection != nullptr) {
        ConnectionPool::Instance()->Release(m_sharedConnection);
    }
}

void GeoIndexDB::Remember(const _com_error& error) {
    m_lastError = {error.Error(), error.Description()};
}

void GeoIndexDB::RememberConnectionError() {
    if (m_sharedConnection != nullptr) {
        m_lastError = m_sharedConnection->GetLastError();
    }
}

bool GeoIndexDB::Initialize(const std::u16string& layerString, const std::u16string& user,
                            const std::u16string& password) {
    m_layerString = layerString;
    m_user = user;
    m_password = password;
    if (!ParseLayerString()) {
        return false;
    }
    m_sharedConnection = ConnectionPool::Instance()->Acquire(m_layerString);
    return m_sharedConnection->Connect(m_layerString, m_user, m_password, m_errorText, true);
}

bool GeoIndexDB::ConnectShared() {
    if (m_sharedConnection == nullptr) {
        return false;
    }
    const std::lock_guard lock(m_sharedConnection->UseLock());
    if (m_sharedConnection->IsOpen()) {
        return true;
    }
    if (!m_sharedConnection->Connect(m_layerString, m_user, m_password, m_errorText, false)) {
        RememberConnectionError();
        m_errorContext = m_errorText;
        return false;
    }
    return true;
}

bool GeoIndexDB::Connect() {
    if (!ConnectShared()) {
        return false;
    }
    m_layerString = AlignedLayerString(m_layerString, m_sharedConnection->GetConnectionString());
    m_providerKind = ProviderKindOf(m_layerString);
    return true;
}

bool GeoIndexDB::ParseLayerString() {
    m_layerName.clear();
    static constexpr std::u16string_view kLayerKey = u"LAYERNAME=";
    const auto at = m_layerString.find(kLayerKey);
    if (at == std::u16string::npos) {
        return false;
    }
    m_layerName = m_layerString.substr(at + kLayerKey.size());
    if (m_layerName.empty()) {
        return false;
    }
    for (const char16_t c : m_layerName) {
        if (!IsNameCharacter(c)) {
            m_layerName.clear();
            return false;
        }
    }
    const auto upper = UpperCased(m_layerString);
    const auto dataSource = KeyToken(upper, u"DATA SOURCE");
    const auto catalog = KeyToken(upper, u"INITIAL CATALOG");
    m_imagePath.clear();
    if (const auto image = upper.find(u"IMAGEPATH"); image != std::u16string::npos) {
        const auto end = upper.find(u';', image);
        if (end != std::u16string::npos) {
            const auto token = std::u16string_view(upper).substr(image, end - image);
            const auto eq = token.find(u'=');
            if (eq != std::u16string_view::npos) {
                const auto next = token.find(u'=', eq + 1);
                m_imagePath = TrimmedBlanks(
                    token.substr(eq + 1, next == std::u16string_view::npos ? next : next - eq - 1));
            }
        }
    }
    m_location = u"SQL:" + dataSource + u";" + catalog + u";" + UpperCased(m_layerName);
    return true;
}

std::u16string GeoIndexDB::DatabaseName() {
    return m_layerName;
}

std::u16string GeoIndexDB::ImagePath() {
    return m_imagePath;
}

bool GeoIndexDB::RefreshCache() {
    return true;
}

std::vector<TableDef> GeoIndexDB::TableDefinitions() {
    const auto column = [](const char16_t* name, int32_t type, int32_t attributes, int32_t size) {
        return ColumnDef{name, type, attributes, size};
    };
    const ColumnDef key{std::u16string(kAutoIncColumn), adInteger, 0, 0};
    std::vector<TableDef> defs;
    defs.push_back({TableName(ltAREA),
                    {key, column(u"ID", adInteger, adColNullable, 0),
                     column(u"KOO", adLongVarWChar, adColNullable, 4000)}});
    TableDef attributes{TableName(ltATTRIBUTES), {key}};
    struct Entry {
        const char16_t* name;
        int32_t type;
        int32_t attributes;
        int32_t size;
    };
    static constexpr std::array<Entry, 19> kAttributeColumns{{
        {u"ID", adInteger, adColNullable, 0},
        {u"GeoFlag", adInteger, adColFixed, 0},
        {u"PenColor", adInteger, adColNullable, 0},
        {u"BrushColor", adInteger, adColNullable, 0},
        {u"PenWidth", adInteger, adColNullable, 0},
        {u"PenStyle", adInteger, adColNullable, 0},
        {u"FillStyle", adInteger, adColNullable, 0},
        {u"ObjectGroup", adVarWChar, adColNullable, 50},
        {u"Description", adVarWChar, adColNullable, 255},
        {u"TextOut", adVarWChar, adColNullable, 255},
        {u"TextColor", adInteger, adColNullable, 0},
        {u"BkColor", adInteger, adColNullable, 0},
        {u"TextAlign", adInteger, adColNullable, 0},
        {u"ObjectAlign", adUnsignedTinyInt, adColNullable, 0},
        {u"TextFont", adVarWChar, adColNullable, 180},
        {u"Imagefile", adVarWChar, adColNullable, 255},
        {u"Stretch", adInteger, adColNullable, 0},
        {u"Layer", adInteger, adColNullable, 0},
        {u"Note", adInteger, adColNullable, 0},
    }};
    for (const auto& e : kAttributeColumns) {
        attributes.columns.push_back(column(e.name, e.type, e.attributes, e.size));
    }
    defs.push_back(std::move(attributes));
    defs.push_back({TableName(ltFILTERPROPERTIES),
                    {key, column(u"FilterName", adVarWChar, adColNullable, 50),
                     column(u"ObjectGroup", adVarWChar, adColNullable, 50),
                     column(u"MaxScale", adDouble, adColFixed, 0)}});
    TableDef index{TableName(ltINDEX), {key}};
    for (const auto* name :
         {u"ObjectType", u"ID", u"Left_X", u"Top_Y", u"Right_X", u"Bottom_Y", u"NumberOfPoints"}) {
        index.columns.push_back(column(name, adInteger, adColNullable, 0));
    }
    defs.push_back(std::move(index));
    defs.push_back({TableName(ltPROPERTIES),
                    {key, column(u"VisibleName", adVarWChar, adColNullable, 50),
                     column(m_providerKind == pkSQLSERVER ? u"[Coord Unit]" : u"Coord Unit",
                            adInteger, adColNullable, 0)}});
    return defs;
}

bool GeoIndexDB::CreateTables() {
    if (!Connect()) {
        return false;
    }
    for (const auto& def : TableDefinitions()) {
        if (!CreateTable(def)) {
            return false;
        }
    }
    return true;
}

bool GeoIndexDB::DeleteTables() {
    bool ok = true;
    for (int32_t table = ltINDEX; table <= ltATTRIBUTES; ++table) {
        ok = DeleteTable(TableName(table)) && ok;
    }
    return ok;
}

bool GeoIndexDB::CreateTable(const TableDef& def) {
    if (!Connect()) {
        return false;
    }
    try {
        auto catalog = m_sharedConnection->Catalog();
        if (!catalog) {
            throw _com_error(E_POINTER);
        }
        auto table = CreateAdoObject<_Table>(CLSID_Table);
        table->PutName(def.name);
        table->PutRefParentCatalog(catalog.Get());
        for (const auto& c : def.columns) {
            auto column = CreateAdoObject<_Column>(CLSID_Column);
            column->PutName(c.name);
            column->PutType(static_cast<DataTypeEnum>(c.type));
            column->PutDefinedSize(c.definedSize);
            column->PutAttributes(c.attributes);
            table->GetColumns()->Append(column.Get(), static_cast<DataTypeEnum>(c.type),
                                        c.definedSize);
            if (c.name == kAutoIncColumn) {
                VARIANT on;
                VariantInit(&on);
                on.vt = VT_BOOL;
                on.boolVal = VARIANT_TRUE;
                column->GetProperties()->GetItem(u"Autoincrement")->PutValue(on);
            }
        }
        catalog->GetTables()->Append(table.Get());
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        return false;
    }
}

bool GeoIndexDB::DeleteTable(const std::u16string& name) {
    try {
        auto catalog =
            m_sharedConnection != nullptr ? m_sharedConnection->Catalog() : ComPtr<_Catalog>();
        if (!catalog) {
            throw _com_error(E_POINTER, u"the layer database has no connection");
        }
        catalog->GetTables()->Delete(name);
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        m_errorContext = u"DeleteTable";
        m_errorText = e.Description();
        return false;
    }
}

bool GeoIndexDB::StoreProperties(const std::u16string& name) {
    if (name.empty()) {
        return true;
    }
    if (!Connect()) {
        return false;
    }
    const std::lock_guard lock(m_sharedConnection->UseLock());
    const auto sql = u"SELECT * FROM " + TableName(ltPROPERTIES) + u" WHERE " +
                     QuoteIdentifier(std::u16string(kAutoIncColumn)) + u" <> -1";
    ComPtr<_Connection> connection;
    bool begun = false;
    try {
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->PutCursorLocation(adUseClient);
        connection = m_sharedConnection->GetConnection(true);
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        recordset->Open(sql, connection.Get(), adOpenDynamic, adLockOptimistic, adCmdText);
        connection->BeginTrans();
        begun = true;
        if (!recordset->GetEOF()) {
            recordset->MoveLast();
            while (!recordset->GetBOF()) {
                recordset->Delete(adAffectCurrent);
                recordset->MovePrevious();
            }
        }
        recordset->AddNew();
        const ado::OwnedBstr text(name);
        recordset->PutCollect(u"VISIBLENAME", ado::Text(text));
        recordset->Update();
        connection->CommitTrans();
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        m_errorContext = u"StoreProperties: " + sql;
        m_errorText = e.Description();
        if (begun) {
            (void)connection->raw_RollbackTrans();
        }
        return false;
    }
}

bool GeoIndexDB::ReadProperties(std::u16string& name) {
    name.clear();
    if (!Connect()) {
        return false;
    }
    const std::lock_guard lock(m_sharedConnection->UseLock());
    const auto sql = u"SELECT * FROM " + TableName(ltPROPERTIES) + u" WHERE " +
                     QuoteIdentifier(std::u16string(kAutoIncColumn)) + u" <> -1";
    try {
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        auto connection = m_sharedConnection->GetConnection(true);
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        recordset->Open(sql, connection.Get(), adOpenForwardOnly, adLockReadOnly, adCmdText);
        if (!recordset->GetEOF()) {
            const auto value = recordset->GetCollect(u"VisibleName");
            if (value.Get().vt == VT_BSTR && value.Get().bstrVal != nullptr) {
                name = TrimmedBlanks(
                    std::u16string_view(value.Get().bstrVal, SysStringLen(value.Get().bstrVal)));
            }
        }
        return true;
    } catch (const _com_error& e) {
        Remember(e);
        m_errorContext = u"ReadProperties: " + sql;
        m_errorText = e.Description();
        return false;
    }
}

std::u16string GeoIndexDB::VisibleName() {
    if (m_visibleName.empty()) {
        ReadProperties(m_visibleName);
    }
    if (m_visibleName.empty()) {
        auto location = m_location;
        for (auto& c : location) {
            if (c == u'/') {
                c = u'\\';
            }
        }
        location = TrimmedBlanks(location);
        if (!location.empty() && location.back() == u'\\') {
            location.pop_back();
        }
        m_visibleName = SplitPath(location).name;
    }
    return m_visibleName;
}

std::u16string GeoIndexDB::LayerName() {
    return m_layerName;
}

std::u16string GeoIndexDB::ErrorText() {
    return m_errorText;
}

std::u16string GeoIndexDB::PrepareSql(std::u16string sql) {
    return ReplaceTablePlaceholders(std::move(sql));
}

std::u16string GeoIndexDB::ReplaceTablePlaceholders(std::u16string sql) {
    ReplaceEvery(sql, u"%IndexTab%", TableName(ltINDEX));
    ReplaceEvery(sql, u"%AreaTab%", TableName(ltAREA));
    ReplaceEvery(sql, u"%AttrTab%", TableName(ltATTRIBUTES));
    ReplaceEvery(sql, u"%PropsTab%", TableName(ltPROPERTIES));
    ReplaceEvery(sql, u"%FltPropsTab%", TableName(ltFILTERPROPERTIES));
    return sql;
}

std::u16string GeoIndexDB::NullClause(int32_t attributes, bool flag) {
    return attributes == adColFixed && !flag ? u" NOT NULL" : u" NULL";
}

int32_t GeoIndexDB::ColumnSize(const std::u16string& table, const std::u16string& column) {
    try {
        auto catalog =
            m_sharedConnection != nullptr ? m_sharedConnection->Catalog() : ComPtr<_Catalog>();
        if (!catalog) {
            return 0;
        }
        return catalog->GetTables()
            ->GetItem(table)
            ->GetColumns()
            ->GetItem(column)
            ->GetDefinedSize();
    } catch (const _com_error&) {
        return 0;
    }
}

std::u16string GeoIndexDB::ModelName() {
    if ((m_location.empty() || m_layerName.empty()) && !Connect()) {
        return m_layerName;
    }
    auto location = m_location;
    for (auto& c : location) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    if (!location.empty() && location.back() == u'\\') {
        location.pop_back();
    }
    const auto parts = SplitPath(location);
    if (UpperCased(parts.extension) == u".EDT") {
        return parts.name;
    }
    return m_layerName;
}

void GeoIndexDB::Disconnect() {
    if (m_sharedConnection != nullptr && !m_sharedConnection->Close(m_errorText)) {
        m_lastError = m_sharedConnection->GetLastError();
        m_errorContext = m_errorText;
    }
}

ComPtr<_Connection> GeoIndexDB::GetConnection() {
    (void)Connect();
    if (m_sharedConnection == nullptr) {
        return {};
    }
    return m_sharedConnection->GetConnection(true);
}

std::unique_ptr<GeoIndexDB> CreateGeoIndexDB(const std::u16string& layerString) {
    switch (ProviderKindOf(layerString)) {
    case pkSQLSERVER:
        return std::make_unique<SqlServerGeoIndexDB>();
    case pkORACLE:
        return std::make_unique<OracleGeoIndexDB>();
    default:
        return std::make_unique<JetGeoIndexDB>();
    }
}
