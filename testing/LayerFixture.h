#pragma once
// A map editor layer for the store's tests: an SQLite layer file made through the layer
// database's own CreateDatabase and CreateTables, or the five tables in a fresh database on
// the test server. Rows are read back through a connection of the test's own. Shared with the
// view's paint benchmark, so it knows no test framework: a failed step throws.

#include "mapeditor/store/GeoIndexDB.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TextConvert.h"
#include "testing/FixtureCheck.h"
#include "testing/PostgresFixture.h"
#include "testing/ScratchFolder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace storetest {

enum class Backend { kSqlite, kPostgres };

// The name of a parameterised test's backend, from the test framework's parameter info.
inline constexpr auto BackendName = [](const auto& info) -> std::string {
    return info.param == Backend::kSqlite ? "Sqlite" : "Postgres";
};

class Layer {
public:
    // Makes the layer; Ready() is false when the backend is not there (no test server).
    explicit Layer(Backend backend, const std::u16string& name = u"Roads",
                   const std::u16string& extraKeys = u"") {
        if (backend == Backend::kSqlite) {
            m_layerString = u"Provider=Microsoft.Jet.OLEDB.4.0;" + extraKeys + u"Data Source=" +
                            com::ToUtf16(m_folder.Path()) + u"/" + name + u".edt/" + name + u".mdb";
        } else {
            const auto server = fixtures::PostgresDatabase::ServerParameters();
            if (!server) {
                return;
            }
            m_server = std::make_unique<fixtures::PostgresDatabase>(*server);
            m_layerString =
                u"SQL:" + m_server->ConnectionString() + u";" + extraKeys + u"LAYERNAME=" + name;
        }
        m_db = CreateGeoIndexDB(m_layerString);
        m_db->Initialize(m_layerString, u"", u"");
        fixtures::Require(m_db->CreateDatabase(),
                          "the layer database: " + com::ToUtf8(m_db->ErrorText()));
        fixtures::Require(m_db->CreateTables(),
                          "the layer tables: " + com::ToUtf8(m_db->LastError().description));
    }

    bool Ready() const { return m_db != nullptr; }
    const std::u16string& LayerString() const { return m_layerString; }
    GeoIndexDB& Db() { return *m_db; }
    const std::string& Folder() const { return m_folder.Path(); }

    // Every row of a query (a template with the table placeholders), values as text, null as
    // "NULL".
    std::vector<std::vector<std::string>> Rows(const std::u16string& sqlTemplate) {
        auto connection = m_db->GetConnection();
        fixtures::Require(connection.Get() != nullptr, "a connection to the layer");
        std::vector<std::vector<std::string>> rows;
        auto rs = connection->Execute(m_db->PrepareSql(sqlTemplate));
        auto fields = rs->GetFields();
        const LONG count = fields->GetCount();
        while (!rs->GetEOF()) {
            std::vector<std::string> row;
            for (LONG i = 0; i < count; ++i) {
                const auto value = fields->GetItem(i)->GetValue();
                if (value.Get().vt == VT_NULL) {
                    row.emplace_back("NULL");
                    continue;
                }
                VARIANT text;
                VariantInit(&text);
                fixtures::Require(VariantChangeType(&text, &value.Get(), 0, VT_BSTR) == S_OK,
                                  "a value as text");
                row.push_back(
                    com::ToUtf8(std::u16string(text.bstrVal, SysStringLen(text.bstrVal))));
                VariantClear(&text);
            }
            rows.push_back(std::move(row));
            rs->MoveNext();
        }
        return rows;
    }
    std::string Value(const std::u16string& sqlTemplate) {
        const auto rows = Rows(sqlTemplate);
        return rows.empty() || rows[0].empty() ? std::string("<none>") : rows[0][0];
    }
    void Execute(const std::u16string& sqlTemplate) {
        m_db->GetConnection()->Execute(m_db->PrepareSql(sqlTemplate));
    }

private:
    ScratchFolder m_folder{"mestore"};
    std::unique_ptr<fixtures::PostgresDatabase> m_server;
    std::u16string m_layerString;
    std::unique_ptr<GeoIndexDB> m_db;
};

} // namespace storetest
