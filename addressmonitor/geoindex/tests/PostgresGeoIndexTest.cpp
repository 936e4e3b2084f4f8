/*
 * Runs the SQL Server provider against a PostgreSQL test server and is skipped where none is
 * configured. The tests write the tables of a layer, open them with a connection string that ends
 * in the layer name, and change records or tables through the provider. Results are mostly read
 * back through the fixture's own database object, so the provider does not vouch for itself. The
 * column schema is cached per process, which is why tables are written before they are opened and
 * the cache is cleared after each test.
 */
#include "addressmonitor/geoindex/GeoIndexDB.h"

#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "common/variant/VariantArray.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace addressmonitor {
namespace {

class PostgresGeoIndex : public ::testing::Test {
protected:
    void SetUp() override {
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        // Skipping leaves m_database null. The test body is then not run, but TearDown still is,
        // so it must not use m_database.
        if (!server) {
            GTEST_SKIP() << "no test server (" << fixtures::kTestServerVariable << ")";
        }
        m_database = std::make_unique<fixtures::PostgresDatabase>(*server);
    }
    void TearDown() override { GeoIndexDB::ClearSchemaCache(); }
    std::u16string LayerString() const {
        return m_database->ConnectionString() + u";LAYERNAME=Shops";
    }

    std::unique_ptr<fixtures::PostgresDatabase> m_database;
};

TEST_F(PostgresGeoIndex, IdentityKeyFollowsTheIndexTable) {
    for (const bool identity : {true, false}) {
        SCOPED_TRACE(identity);
        // The column schema of a database is read once per process: tables written behind
        // the module's back are seen after the cache is dropped.
        GeoIndexDB::ClearSchemaCache();
        fixtures::WriteGeoIndexServer(m_database->ConnectionString(), identity ? "Shops" : "Plain",
                                      fixtures::SharedGeoIndex(), identity);
        const auto layerString =
            m_database->ConnectionString() + (identity ? u";LAYERNAME=Shops" : u";LAYERNAME=Plain");
        auto db = CreateGeoIndexDB(layerString);
        ASSERT_EQ(db->ProviderKind(), gpSQLSERVER);
        // Before opening, the object reports an identity key even for the plain table. Only
        // OpenDatabase looks at the table and settles the answer.
        EXPECT_TRUE(db->HasIdentityKey());
        ASSERT_TRUE(db->OpenDatabase(layerString, u"", u"")) << com::ToUtf8(db->GetLastErrorText());
        EXPECT_EQ(db->HasIdentityKey(), identity);
        const auto& refs = db->References();
        EXPECT_NE(std::find(refs.begin(), refs.end(), u"ID=KDNR"), refs.end());
        EXPECT_TRUE(db->HasColumn(u"KDNR", identity ? u"MAL_Shops__IDX" : u"MAL_Plain__IDX"))
            << com::ToUtf8(db->GetLastErrorText());
    }
}

// An object opened again for another geo index (a schema does so on its attached object) probes
// that one's key afresh: a plain key read before does not stick.
TEST_F(PostgresGeoIndex, IdentityKeyIsProbedAgainOnReopening) {
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Plain",
                                  fixtures::SharedGeoIndex(), false);
    // Both indexes exist before the first open, so the schema read at that point can cover the
    // second one too.
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops",
                                  fixtures::SharedGeoIndex(), true);
    const auto plain = m_database->ConnectionString() + u";LAYERNAME=Plain";
    auto db = CreateGeoIndexDB(plain);
    ASSERT_TRUE(db->OpenDatabase(plain, u"", u"")) << com::ToUtf8(db->GetLastErrorText());
    ASSERT_FALSE(db->HasIdentityKey());
    ASSERT_TRUE(db->OpenDatabase(LayerString(), u"", u"")) << com::ToUtf8(db->GetLastErrorText());
    EXPECT_TRUE(db->HasIdentityKey());
}

TEST_F(PostgresGeoIndex, ServerPathReadsTheItemsOfTheLiveConnection) {
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops",
                                  fixtures::SharedGeoIndex(), true);
    auto db = CreateGeoIndexDB(LayerString());
    ASSERT_TRUE(db->OpenDatabase(LayerString(), u"", u"")) << com::ToUtf8(db->GetLastErrorText());
    auto* connection = db->SharedConnection();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetState(), adStateOpen);
    // The path takes its server and catalogue from the open connection and ends in the layer name
    // in capitals, SHOPS for "Shops".
    EXPECT_EQ(db->GetPath(), u"SQL:" + connection->GetDataSourceItem() + u";" +
                                 connection->GetInitialCatalogItem() + u";SHOPS");
    // Without this check, two empty items would also satisfy the comparison above.
    EXPECT_FALSE(connection->GetDataSourceItem().empty());
}

// A 2 x n column array of texts and numbers.
void MakePairs(VARIANT& out, const std::vector<std::pair<std::u16string, VARIANT>>& pairs) {
    // Row 0 holds the names and row 1 the values, with one column for each pair and both lower
    // bounds 0. Three pairs fill the places (0,0) to (1,2).
    VariantArray array(out, 2, 0, static_cast<int32_t>(pairs.size()), 0);
    for (size_t c = 0; c < pairs.size(); ++c) {
        VARIANT name;
        VariantInit(&name);
        name.vt = VT_BSTR;
        name.bstrVal = SysAllocString(pairs[c].first.c_str());
        array.SetAt(name, 0, static_cast<int32_t>(c));
        VariantClear(&name);
        array.SetAt(pairs[c].second, 1, static_cast<int32_t>(c));
    }
}

// The returned VARIANT owns its string and has no destructor, so the caller must release it with
// VariantClear.
VARIANT TextValue(const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text.c_str());
    return v;
}

VARIANT LongValue(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

TEST_F(PostgresGeoIndex, RecordsAreWrittenWithTheIdentityKeyAndBoundIds) {
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops",
                                  fixtures::SharedGeoIndex(true), true);
    auto db = CreateGeoIndexDB(LayerString());
    ASSERT_TRUE(db->OpenDatabase(LayerString(), u"", u"")) << com::ToUtf8(db->GetLastErrorText());
    const auto count = [this](const std::string& where) {
        return m_database->Value("SELECT COUNT(*) FROM MAL_Shops__IDX WHERE " + where);
    };
    // The count before the insert is compared again at the end, when the added record has been
    // deleted.
    const auto all = count("TRUE");

    VARIANT pairs;
    VariantInit(&pairs);
    auto id = LongValue(777);
    auto street = TextValue(std::u16string(60, u'S'));
    auto key = LongValue(99999);
    // The column name is matched whatever its case. The 60 characters are cut to the column's 50,
    // the passed AUTOINC gives way to the table's own key, and X and GEOFLAGS, which are not named
    // here, are stored as 0.
    MakePairs(pairs, {{u"kdnr", id}, {u"STRASSE", street}, {u"AUTOINC", key}});
    ASSERT_TRUE(db->InsertRecord(&pairs)) << com::ToUtf8(db->GetLastErrorText());
    VariantClear(&pairs);
    VariantClear(&street);
    EXPECT_EQ(count("KDNR = 777 AND length(STRASSE) = 50 AND X = 0 AND "
                    "GEOFLAGS = 0 AND AUTOINC <> 99999"),
              "1");

    auto town = TextValue(u"Bergen");
    MakePairs(pairs, {{u"KDNR", id}, {u"ORT", town}});
    // KDNR in the pairs selects the row, and ORT is the value that changes.
    ASSERT_TRUE(db->UpdateRecord(&pairs)) << com::ToUtf8(db->GetLastErrorText());
    VariantClear(&pairs);
    VariantClear(&town);
    EXPECT_EQ(count("KDNR = 777 AND ORT = 'Bergen'"), "1");

    // The ID is judged by its data type, so this text is refused and no row is deleted. The final
    // count would be too low otherwise.
    auto injected = TextValue(u"1 OR 1=1");
    EXPECT_FALSE(db->DeleteRecord(injected));
    VariantClear(&injected);
    EXPECT_EQ(db->GetLastErrorText(), u"ID has unknown data type");
    ASSERT_TRUE(db->DeleteRecord(id)) << com::ToUtf8(db->GetLastErrorText());
    EXPECT_EQ(count("TRUE"), all);
}

TEST_F(PostgresGeoIndex, CatalogueTablesAreCreatedAndDropped) {
    GeoIndexDBSQLServer db;
    // Opening reports failure, yet the connection made on the way stays usable, and CreateTable
    // and DeleteTable below depend on it.
    ASSERT_FALSE(db.OpenDatabase(LayerString(), u"", u"")); // no references table yet
    const std::vector<SchemaColumn> columns{{u"AUTOINC", 3, 0, 1, false},
                                            {u"Name", 202, 50, 2, true}};
    ASSERT_TRUE(db.CreateTable(u"MAL_Shops__PROPS", columns)) << com::ToUtf8(db.GetLastErrorText());
    // The insert leaves AUTOINC out, so the largest key 2 shows that the database numbers the rows
    // itself. Unquoted names are folded to lower case by PostgreSQL, hence the spelling here and
    // in the catalogue query.
    m_database->Execute("INSERT INTO mal_shops__props (name) VALUES ('a'), ('b')");
    EXPECT_EQ(m_database->Value("SELECT MAX(autoinc) FROM mal_shops__props"), "2");
    EXPECT_TRUE(db.DeleteTable(u"MAL_Shops__PROPS"));
    EXPECT_EQ(m_database->Value("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                "table_name = 'mal_shops__props'"),
              "0");
}

} // namespace
} // namespace addressmonitor

namespace addressmonitor {
namespace {

TEST_F(PostgresGeoIndex, LayerTablesMustExistBeforeAnyStatement) {
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops",
                                  fixtures::SharedGeoIndex(), true);
    const auto layerString =
        m_database->ConnectionString() + u";LAYERNAME=Shops__IDX; DROP TABLE mal_shops__refs; --";
    auto db = CreateGeoIndexDB(layerString);
    // This layer text leads to no existing tables. After the failed open, the same object must
    // answer with false or an empty text.
    EXPECT_FALSE(db->OpenDatabase(layerString, u"", u""));
    EXPECT_FALSE(db->StoreProperties(u"Kunden"));
    EXPECT_EQ(db->BuildGeoflagQuery(1), u"");
    // The references table still has its one row. If it had been dropped, this query could not
    // give a count.
    EXPECT_EQ(m_database->Value("SELECT COUNT(*) FROM mal_shops__refs"), "1");
}

} // namespace
} // namespace addressmonitor
