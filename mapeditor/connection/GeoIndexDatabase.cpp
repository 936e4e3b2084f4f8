#include "mapeditor/connection/GeoIndexDatabase.h"

#include "mapeditor/connection/ConnectionText.h"

#include <algorithm>
#include <mutex>

namespace {

// The text of the upper-cased string from the key up to the next ";" (or the end), trimmed.
std::u16string KeyItem(const std::u16string& upper, std::u16string_view key) {
    const auto at = upper.find(key);
    if (at == std::u16string::npos) {
        return {};
    }
    const auto end = upper.find(u';', at);
    return TrimmedBlanks(std::u16string_view(upper).substr(
        at, end == std::u16string::npos ? std::u16string::npos : end - at));
}

} // namespace

GeoIndexDatabase::~GeoIndexDatabase() {
    if (m_connection != nullptr) {
        ConnectionPool::Instance()->Release(m_connection);
    }
}

void GeoIndexDatabase::AcquireConnection(const std::u16string& connectionString) {
    DatabaseConnection* const previous = m_connection;
    // Taken before the old use goes, so a connection of the same string is not closed between.
    m_connection = ConnectionPool::Instance()->Acquire(connectionString);
    if (previous != nullptr) {
        ConnectionPool::Instance()->Release(previous);
    }
}

GeoIndexDatabase::SharedOpen GeoIndexDatabase::OpenShared(const std::u16string& connectionString,
                                                          std::u16string& errorText) {
    if (m_connection == nullptr) {
        return SharedOpen::kFailed;
    }
    const std::lock_guard lock(m_connection->UseLock());
    if (m_connection->IsOpen()) {
        return SharedOpen::kWasOpen;
    }
    if (!m_connection->Connect(connectionString, m_user, m_password, errorText, false)) {
        RememberConnectionError();
        return SharedOpen::kFailed;
    }
    return SharedOpen::kOpened;
}

ComPtr<_Connection> GeoIndexDatabase::GetConnection() {
    (void)Connect();
    if (m_connection == nullptr) {
        return {};
    }
    return m_connection->GetConnection(true);
}

void GeoIndexDatabase::Disconnect() {
    if (m_connection != nullptr && !m_connection->Close(m_lastErrorText)) {
        m_lastError = m_connection->GetLastError();
        m_lastErrorContext = m_lastErrorText;
    }
}

ComPtr<_Catalog> GeoIndexDatabase::SharedCatalog() const {
    return m_connection != nullptr ? m_connection->Catalog() : ComPtr<_Catalog>();
}

void GeoIndexDatabase::DropCatalogTable(const std::u16string& name,
                                        std::u16string_view noCatalogue) const {
    auto catalog = SharedCatalog();
    if (!catalog) {
        throw _com_error(E_POINTER, std::u16string(noCatalogue));
    }
    catalog->GetTables()->Delete(name);
}

void GeoIndexDatabase::RememberProviderError(const _com_error& error) {
    m_lastError = {error.Error(), error.Description()};
}

void GeoIndexDatabase::RememberConnectionError() {
    if (m_connection != nullptr) {
        m_lastError = m_connection->GetLastError();
    }
}

std::u16string GeoIndexDatabase::NullClause(int32_t attributes, bool allowZeroLength,
                                            std::u16string_view nullable) {
    return attributes == adColFixed && !allowZeroLength ? std::u16string(u" NOT NULL")
                                                        : std::u16string(nullable);
}

bool GeoIndexDatabase::IsPlainName(std::u16string_view name) noexcept {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'_';
    });
}

std::optional<std::u16string> GeoIndexDatabase::Delimited(std::u16string_view name, char16_t open,
                                                          char16_t close) {
    if (name.find(close) != std::u16string_view::npos) {
        return std::nullopt;
    }
    std::u16string delimited(1, open);
    delimited += name;
    delimited += close;
    return delimited;
}

std::optional<GeoIndexDatabase::ServerPlaces>
GeoIndexDatabase::ServerPlacesOf(const std::u16string& connectionString) {
    static constexpr std::u16string_view kLayerKey = u"LAYERNAME=";
    const auto at = connectionString.find(kLayerKey);
    if (at == std::u16string::npos) {
        return std::nullopt;
    }
    ServerPlaces places;
    places.layerName = connectionString.substr(at + kLayerKey.size());
    const auto upper = UpperCased(connectionString);
    if (const auto image = upper.find(u"IMAGEPATH"); image != std::u16string::npos) {
        const auto end = upper.find(u';', image);
        if (end != std::u16string::npos) {
            const auto item = std::u16string_view(upper).substr(image, end - image);
            const auto eq = item.find(u'=');
            if (eq != std::u16string_view::npos) {
                const auto next = item.find(u'=', eq + 1);
                places.imagePath = TrimmedBlanks(
                    item.substr(eq + 1, next == std::u16string_view::npos ? next : next - eq - 1));
            }
        }
    }
    places.location = u"SQL:" + KeyItem(upper, u"DATA SOURCE") + u";" +
                      KeyItem(upper, u"INITIAL CATALOG") + u";" + UpperCased(places.layerName);
    return places;
}

std::u16string GeoIndexDatabase::OneRowSelect(const std::u16string& table,
                                              const std::u16string& key) {
    return u"SELECT * FROM " + table + u" WHERE " + key + u" <> -1";
}

void GeoIndexDatabase::RewriteOneRow(_Connection& connection, const std::u16string& select,
                                     const std::function<void(_Recordset&)>& fill) {
    bool begun = false;
    try {
        auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
        recordset->PutCursorLocation(adUseClient);
        recordset->Open(select, &connection, adOpenDynamic, adLockOptimistic, adCmdText);
        connection.BeginTrans();
        begun = true;
        if (!recordset->GetEOF()) {
            recordset->MoveLast();
            while (!recordset->GetBOF()) {
                recordset->Delete(adAffectCurrent);
                recordset->MovePrevious();
            }
        }
        recordset->AddNew();
        fill(*recordset.Get());
        recordset->Update();
        connection.CommitTrans();
    } catch (...) {
        // Whatever failed (a database call, no memory for a value), no transaction stays open
        // on the shared connection.
        if (begun) {
            (void)connection.raw_RollbackTrans();
        }
        throw;
    }
}

std::optional<ado::OwnedVariant> GeoIndexDatabase::FirstRowValue(_Connection& connection,
                                                                 const std::u16string& select,
                                                                 std::u16string_view column) {
    auto recordset = CreateAdoObject<_Recordset>(CLSID_Recordset);
    recordset->Open(select, &connection, adOpenForwardOnly, adLockReadOnly, adCmdText);
    if (recordset->GetEOF()) {
        return std::nullopt;
    }
    return recordset->GetCollect(column);
}

void GeoIndexDatabase::CreateJetFile(const std::u16string& path) {
    auto catalog = CreateAdoObject<_Catalog>(CLSID_Catalog);
    // The path goes in as a quoted value, so that no character of it (a ";" of a layer name)
    // adds a keyword or ends it early.
    catalog->Create(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + QuotedConnectionValue(path) +
                    u";Jet OLEDB:Engine Type=5");
}

ComPtr<_Table> GeoIndexDatabase::NewCatalogTable(_Catalog& catalog, const std::u16string& name) {
    auto table = CreateAdoObject<_Table>(CLSID_Table);
    table->PutName(name);
    table->PutRefParentCatalog(&catalog);
    return table;
}

ComPtr<_Column> GeoIndexDatabase::NewColumn(const std::u16string& name, int32_t type,
                                            int32_t definedSize) {
    auto column = CreateAdoObject<_Column>(CLSID_Column);
    column->PutName(name);
    column->PutType(static_cast<DataTypeEnum>(type));
    column->PutDefinedSize(definedSize);
    return column;
}

std::u16string GeoIndexDatabase::OracleTypeName(int32_t type, bool bytesAreNumbers) {
    // ADO type numbers: small and long integers (and bytes); double; dates; boolean; texts.
    switch (type) {
    case 17:
        return bytesAreNumbers ? u" NUMBER" : std::u16string();
    case 2:
    case 3:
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

std::u16string GeoIndexDatabase::OracleKeyConstraint(const std::u16string& table) {
    return u", constraint PK_" + table + u" PRIMARY KEY (" + std::u16string(kKeyColumn) + u"))";
}

std::u16string GeoIndexDatabase::OracleCreateSequence(const std::u16string& table) {
    return u"CREATE SEQUENCE " + std::u16string(kKeyColumn) + u"_" + table +
           u" INCREMENT BY 1 START WITH 1 NOMAXVALUE NOCYCLE";
}

std::u16string GeoIndexDatabase::OracleCreateTrigger(const std::u16string& table) {
    const std::u16string key(kKeyColumn);
    return u"CREATE OR REPLACE TRIGGER " + table + u"_NEW BEFORE INSERT ON " + table +
           u" FOR EACH ROW DECLARE DUMMY NUMBER; BEGIN SELECT " + key + u"_" + table +
           u".NEXTVAL INTO DUMMY FROM DUAL; :NEW." + key + u" := DUMMY; END;";
}

std::u16string GeoIndexDatabase::OracleDropSequence(const std::u16string& table) {
    return u"DROP SEQUENCE " + std::u16string(kKeyColumn) + u"_" + table;
}
