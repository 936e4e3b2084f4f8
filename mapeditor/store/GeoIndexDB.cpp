/*
 * Works on one layer's database: reads the layer string, opens a connection, and creates, drops,
 * reads and writes the layer's tables and properties. Initialize comes first, because it stores
 * the string and credentials and acquires the connection the other methods use. Connect then
 * brings the layer string and provider kind into line with the open connection, and the provider
 * kind affects the table definitions. Provider failures are caught here as _com_error and become
 * false or 0, mostly with error details kept in members. CreateGeoIndexDB chooses the class for a
 * layer string.
 */
#include "mapeditor/store/GeoIndexDB.h"

#include "mapeditor/connection/ConnectionText.h"
#include "mapeditor/store/ProviderGeoIndexDB.h"
#include "platform/com/ClassRegistry.h"

#include <array>
#include <mutex>

// Cuts the path from both ends: "C:\maps\Roads.edt" gives drive "C:", folder "\maps\", extension
// ".edt" and name "Roads". A path that ends in a slash gives an empty name, so callers here drop a
// trailing backslash first.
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
    // The folder is already gone, so a dot in a folder name is never taken for an extension. The
    // last dot counts: "a.b.edt" has the name "a.b".
    const auto dot = path.find_last_of(u'.');
    if (dot != std::u16string_view::npos) {
        parts.extension = path.substr(dot);
        path = path.substr(0, dot);
    }
    parts.name = path;
    return parts;
}

// A layer string that fails to parse returns false before a connection is acquired, but the new
// string and credentials are already stored by then.
bool GeoIndexDB::Initialize(const std::u16string& layerString, const std::u16string& user,
                            const std::u16string& password) {
    m_layerString = layerString;
    m_user = user;
    m_password = password;
    if (!ParseLayerString()) {
        return false;
    }
    AcquireConnection(m_layerString);
    return m_connection->Connect(m_layerString, m_user, m_password, m_lastErrorText, true);
}

bool GeoIndexDB::ConnectShared() {
    if (OpenShared(m_layerString, m_lastErrorText) == SharedOpen::kFailed) {
        // The context is replaced only when a connection object exists; without one the failure is
        // found in the error text alone.
        if (m_connection != nullptr) {
            m_lastErrorContext = m_lastErrorText;
        }
        return false;
    }
    return true;
}

bool GeoIndexDB::Connect() {
    if (!ConnectShared()) {
        return false;
    }
    // The kind is worked out from the aligned string, so these two lines must keep their order.
    // TableDefinitions reads the kind to choose a column name.
    m_layerString = AlignedLayerString(m_layerString, m_connection->GetConnectionString());
    m_providerKind = ProviderKindOf(m_layerString);
    return true;
}

bool GeoIndexDB::ParseLayerString() {
    // Cleared first so that a failed parse leaves no old layer name behind. The image path and
    // location keep their former values in that case.
    m_layerName.clear();
    auto places = ServerPlacesOf(m_layerString);
    if (!places || !IsPlainName(places->layerName)) {
        return false;
    }
    m_layerName = std::move(places->layerName);
    m_imagePath = std::move(places->imagePath);
    m_location = std::move(places->location);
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

// Each table starts with the key column, which CreateTable recognises by its name and makes
// autoincrementing.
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
    // The size matters for the text columns; the numeric ones carry 0. The array length must match
    // the rows: a shorter list would compile and leave entries with a null name.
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

// Stops at the first table that fails; tables made before it are not dropped here.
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
        // DeleteTable stands left of the && so that it still runs after an earlier failure: one
        // failed table makes the result false but does not keep the rest from being dropped. The
        // loop relies on the table numbers being consecutive.
        ok = DeleteTable(TableName(table)) && ok;
    }
    return ok;
}

bool GeoIndexDB::CreateTable(const TableDef& def) {
    if (!Connect()) {
        return false;
    }
    try {
        auto catalog = m_connection->Catalog();
        if (!catalog) {
            // Thrown so that a missing catalog takes the same path as a provider error: remembered
            // below, then false.
            throw _com_error(E_POINTER);
        }
        auto table = NewCatalogTable(*catalog.Get(), def.name);
        for (const auto& c : def.columns) {
            auto column = NewColumn(c.name, c.type, c.definedSize);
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
        // Comes last because appending to the catalog is what creates the table in the database;
        // columns and the autoincrement property must be in place by then.
        catalog->GetTables()->Append(table.Get());
        return true;
    } catch (const _com_error& e) {
        RememberProviderError(e);
        return false;
    }
}

bool GeoIndexDB::DeleteTable(const std::u16string& name) {
    try {
        DropCatalogTable(name, u"the layer database has no connection");
        return true;
    } catch (const _com_error& e) {
        RememberProviderError(e);
        // Set after RememberProviderError so that this context and text are the ones that remain.
        m_lastErrorContext = u"DeleteTable";
        m_lastErrorText = e.Description();
        return false;
    }
}

// An empty name counts as success and touches nothing, so this method cannot blank a stored name.
bool GeoIndexDB::StoreProperties(const std::u16string& name) {
    if (name.empty()) {
        return true;
    }
    if (!Connect()) {
        return false;
    }
    // Taken after Connect, since the lock belongs to the connection, and held until return so that
    // the whole rewrite runs under it.
    const std::lock_guard lock(m_connection->UseLock());
    const auto sql =
        OneRowSelect(TableName(ltPROPERTIES), QuoteIdentifier(std::u16string(kAutoIncColumn)));
    try {
        auto connection = m_connection->GetConnection(true);
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        // The callback captures this string by reference, so it has to outlive the RewriteOneRow
        // call.
        const ado::OwnedBstr text(name);
        RewriteOneRow(*connection.Get(), sql, [&text](_Recordset& recordset) {
            recordset.PutCollect(u"VISIBLENAME", ado::Text(text));
        });
        return true;
    } catch (const _com_error& e) {
        RememberProviderError(e);
        m_lastErrorContext = u"StoreProperties: " + sql;
        m_lastErrorText = e.Description();
        return false;
    }
}

// True with an empty name means that no usable text was found, such as no row, a NULL or only
// blanks; false means that connecting or reading failed.
bool GeoIndexDB::ReadProperties(std::u16string& name) {
    name.clear();
    if (!Connect()) {
        return false;
    }
    const std::lock_guard lock(m_connection->UseLock());
    const auto sql =
        OneRowSelect(TableName(ltPROPERTIES), QuoteIdentifier(std::u16string(kAutoIncColumn)));
    try {
        auto connection = m_connection->GetConnection(true);
        if (!connection) {
            throw _com_error(E_POINTER);
        }
        const auto value = FirstRowValue(*connection.Get(), sql, u"VisibleName");
        if (value && value->Get().vt == VT_BSTR && value->Get().bstrVal != nullptr) {
            name = TrimmedBlanks(
                std::u16string_view(value->Get().bstrVal, SysStringLen(value->Get().bstrVal)));
        }
        return true;
    } catch (const _com_error& e) {
        RememberProviderError(e);
        m_lastErrorContext = u"ReadProperties: " + sql;
        m_lastErrorText = e.Description();
        return false;
    }
}

// Prefers the stored name and falls back to the location: "D:/Maps/Roads.edt/" becomes
// "D:\Maps\Roads.edt" and gives "Roads". The result is kept, but an empty one is looked up again
// on the next call. A failed read is not reported, though it may change the last error.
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
    return m_lastErrorText;
}

std::u16string GeoIndexDB::PrepareSql(std::u16string sql) {
    return ReplaceTablePlaceholders(std::move(sql));
}

// "%PropsTab%" does not match inside "%FltPropsTab%", because the leading percent sign is part of
// the search text, so the order of these calls does not matter for them.
std::u16string GeoIndexDB::ReplaceTablePlaceholders(std::u16string sql) {
    ReplaceEvery(sql, u"%IndexTab%", TableName(ltINDEX));
    ReplaceEvery(sql, u"%AreaTab%", TableName(ltAREA));
    ReplaceEvery(sql, u"%AttrTab%", TableName(ltATTRIBUTES));
    ReplaceEvery(sql, u"%PropsTab%", TableName(ltPROPERTIES));
    ReplaceEvery(sql, u"%FltPropsTab%", TableName(ltFILTERPROPERTIES));
    return sql;
}

std::u16string GeoIndexDB::NullClause(int32_t attributes, bool flag) {
    return GeoIndexDatabase::NullClause(attributes, flag);
}

// Returns 0 when there is no catalog or the lookup throws, for example for an unknown table or
// column; the exception is not recorded as the last error.
int32_t GeoIndexDB::ColumnSize(const std::u16string& table, const std::u16string& column) {
    try {
        auto catalog = SharedCatalog();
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

// Connects only if the location or layer name is missing. A location ending in ".edt", in either
// case, names the model: "C:/Maps/Rivers.edt" gives "Rivers", while "C:/Maps/Rivers" gives the
// layer name.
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

// Any kind other than the two servers gets the Jet class. The object comes back without a layer
// string or connection, so the caller must call Initialize before using it.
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
