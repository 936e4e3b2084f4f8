/*
 * Runs the model's three address searches against small known databases and compares record sets,
 * result columns, return codes and presenter events. AddressIndex supplies the shared four-record
 * layer. RunSearch turns a Search value into a call on the chosen method, and Ids reduces the
 * answer to a set that can be compared. One table of value cases runs against both an SQLite file
 * and a PostgreSQL server, with the word cases left out on the server. The other tests build their
 * own layers for unopened models, a missing ID role, numeric IDs and GUID IDs. In each test the
 * database has to be written before the model is opened on it.
 */
#include "addressmonitor/model/tests/AMModelTestSupport.h"
#include "testing/PostgresFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace addressmonitor {
namespace {

// K1 8001 Berlin "Hauptstr. 1" with the descriptions A, "" and null; K2 8291 Bergen
// "O'Neil Road" Kiosk-Markt; K3 10115 Hamburg "Ringweg 2" Kiosk; K4 5003 Bonn "Markt 1" Markt.
// The partial-word tables hold the words of description 1.
fixtures::GeoIndexDescription AddressIndex() {
    fixtures::GeoIndexDescription d;
    d.userColumns = {{"KDNR", 202, 20}, {"PLZ", 202, 10}, {"ORT", 202, 50}, {"STRASSE", 202, 50},
                     {"D1", 202, 40},   {"D2", 202, 20},  {"D3", 202, 20}};
    // Each pair maps a role to a column. No role for the town part is given, which is why result
    // column 5 is expected to be VT_EMPTY.
    d.references = {{"ID", "KDNR"},
                    {"POSTALCODE", "PLZ"},
                    {"TOWN", "ORT"},
                    {"STREET", "STRASSE"},
                    {"DESCRIPTION1", "D1"},
                    {"DESCRIPTION2", "D2"},
                    {"DESCRIPTION3", "D3"},
                    {"X", "X"},
                    {"Y", "Y"},
                    {"GEOFLAGS", "GEOFLAGS"}};
    // Row order matters: the searches by number and the word pairs count records from 1, so K2 is
    // record 2.
    d.rows = {{10, 11, 1, {"K1", "8001", "Berlin", "Hauptstr. 1", "A", "", std::nullopt}},
              {20, 21, 1, {"K2", "8291", "Bergen", "O'Neil Road", "Kiosk-Markt"}},
              {30, 31, 1, {"K3", "10115", "Hamburg", "Ringweg 2", "Kiosk"}},
              {40, 41, 1, {"K4", "5003", "Bonn", "Markt 1", "Markt"}}};
    d.partialWordTables = true;
    return d;
}

// The word table (number, word) and the pairs (word number, record key) of AddressIndex.
std::vector<std::string> WordStatements(const std::string& words, const std::string& pairs) {
    // K2 gets both words while K3 has only word 1 and K4 only word 2. This lets a two-word search
    // prove that every word must match: "Markt-Kiosk" may return K2 alone.
    return {"INSERT INTO " + words + " VALUES (1, 'KIOSK')",
            "INSERT INTO " + words + " VALUES (2, 'MARKT')",
            "INSERT INTO " + words + " VALUES (3, 'A')",
            "INSERT INTO " + pairs + " VALUES (3, 1)",
            "INSERT INTO " + pairs + " VALUES (1, 2)",
            "INSERT INTO " + pairs + " VALUES (2, 2)",
            "INSERT INTO " + pairs + " VALUES (1, 3)",
            "INSERT INTO " + pairs + " VALUES (2, 4)"};
}

// The default values mean "no criterion", so a test names only the fields it searches by.
// Designated initializers must follow the member order.
struct Search {
    // -1 stands for no number. 0 is a real criterion that matches no record, so it cannot serve as
    // the default.
    LONGLONG number = -1;
    std::u16string id{};
    std::u16string postalCode{};
    std::u16string town{};
    std::u16string townPart{};
    std::u16string street{};
    std::u16string d1{};
    std::u16string d2{};
    std::u16string d3{};
};

enum class Method { Search, Search2, Ext };

HRESULT RunSearch(CAMModel& model, Method method, const Search& s, VARIANT* result) {
    // The strings are held in locals so that they outlive the call that receives their raw
    // pointers.
    const Bstr id(s.id), plz(s.postalCode), town(s.town), part(s.townPart), street(s.street),
        d1(s.d1), d2(s.d2), d3(s.d3);
    switch (method) {
    case Method::Search:
        return model.SearchAddress(s.number, id.b, plz.b, town.b, part.b, street.b, d1.b, d2.b,
                                   d3.b, result);
    case Method::Search2:
        return model.SearchAddress2(s.number, id.b, plz.b, town.b, part.b, street.b, d1.b, d2.b,
                                    d3.b, result);
    case Method::Ext:
        return model.SearchAddressExt(s.number, id.b, plz.b, town.b, part.b, street.b, d1.b, d2.b,
                                      d3.b, result);
    }
    // Reached only with a value outside the enumeration.
    return E_UNEXPECTED;
}

// Column 0 of every row, as text.
std::set<std::u16string> Ids(VARIANT& result) {
    std::set<std::u16string> ids;
    VariantArray array(result);
    for (int32_t r = 0; r < array.Rows(); ++r) {
        const VARIANT v = array.GetAt(r, 0);
        // An ID that is not a string becomes "?", so it shows up as a mismatch. Being a set, the
        // result ignores row order and also hides duplicate rows.
        ids.insert(v.vt == VT_BSTR ? std::u16string(v.bstrVal) : u"?");
    }
    return ids;
}

struct ValueCase {
    const char* what;
    Search search;
    // An empty set means that the search succeeds with no rows, not that it fails.
    std::set<std::u16string> ids;
    bool words = false; // needs the partial-word tables
};

// The search values every database must answer alike (the word searches only where the
// partial-word tables exist).
std::vector<ValueCase> ValueCases() {
    // Text values match as prefixes, the ID by equality. "8%1" finds 8001 and 8291 but neither
    // 10115 nor 5003. The number 2^32 + 2 keeps only its low 32 bits, giving record 2, K2. In the
    // word search " kio " loses its blanks and matches the start of KIOSK regardless of case.
    return {
        {"town prefix", {.town = u"Ber"}, {u"K1", u"K2"}},
        {"quote in a value", {.street = u"O'Neil"}, {u"K2"}},
        {"percent is a wildcard", {.postalCode = u"8%1"}, {u"K1", u"K2"}},
        {"record number 0", {.number = 0}, {}},
        {"low 32 bits of the number", {.number = (LONGLONG{1} << 32) + 2}, {u"K2"}},
        {"exact ID", {.id = u"K3"}, {u"K3"}},
        {"ID is no pattern", {.id = u"K%"}, {}},
        {"quote in the ID", {.id = u"K1' OR '1'='1"}, {}},
        {"description 1 percent is no word search", {.d1 = u"%"}, {u"K1", u"K2", u"K3", u"K4"}},
        {"two words joined by a hyphen", {.d1 = u"Markt-Kiosk"}, {u"K2"}, true},
        {"word prefix", {.d1 = u" kio "}, {u"K2", u"K3"}, true},
        {"word and town", {.town = u"Ham", .d1 = u"Kiosk"}, {u"K3"}, true},
    };
}

// The caller passes words = false for a database without word tables, which skips the cases marked
// as needing them.
void ExpectValueCases(CAMModel& model, bool words) {
    for (const auto& c : ValueCases()) {
        if (c.words && !words) {
            continue;
        }
        // Names the failing case in the output, since all cases share the same assertion lines.
        SCOPED_TRACE(c.what);
        Owned result;
        // A fatal failure leaves only this function: the remaining cases are dropped, but the
        // calling test goes on.
        ASSERT_EQ(RunSearch(model, Method::Search, c.search, &result.v), S_OK);
        EXPECT_EQ(Ids(result.v), c.ids);
    }
}

class AddressModel : public SqliteModel {
protected:
    void SetUp() override {
        SqliteModel::SetUp();
        auto statements = fixtures::GeoIndexStatements(AddressIndex());
        // The inserts go behind the statements of the layer because the word tables must exist
        // before they can be filled.
        for (auto& s : WordStatements("_TEILWORTE", "_TEILWORTINDEX")) {
            statements.push_back(std::move(s));
        }
        // The folder has to exist before the database file can be created in it.
        std::filesystem::create_directories(m_folder / "Shops.adr");
        m_path = m_folder / "Shops.adr/Shops.MDB";
        fixtures::WriteSqliteDatabase(m_path, statements);
        OpenModel();
    }
};

TEST_F(AddressModel, ValuesMatchByPrefixWordOrEquality) {
    ExpectValueCases(*m_model, true);
}

TEST_F(AddressModel, NoCriteriaIsAnInvalidArgument) {
    Owned result;
    EXPECT_EQ(RunSearch(*m_model, Method::Search, {}, &result.v), E_INVALIDARG);
    ASSERT_EQ(m_presenter->events.size(), 1U);
    EXPECT_EQ(m_presenter->events[0].text, u"No search criteria");
    EXPECT_EQ(m_presenter->events[0].source, u"AMModel 'AdrMon Shops'::SearchAddress");
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    EXPECT_EQ(RunSearch(*m_model, Method::Ext, {}, &result.v), E_INVALIDARG);
    // The count is still 1: SearchAddressExt returns the same error code but reports no event of
    // its own.
    EXPECT_EQ(m_presenter->events.size(), 1U);
    // Blanks alone are no description to search for either.
    EXPECT_EQ(RunSearch(*m_model, Method::Search, {.d1 = u"  "}, &result.v), S_OK);
}

// The 17-column layout is the 14-column one followed by the three single descriptions in columns
// 14 to 16. Column 8 holds the descriptions joined into one text.
TEST_F(AddressModel, ResultColumnsOfBothLayouts) {
    Owned result;
    ASSERT_EQ(RunSearch(*m_model, Method::Search2, {.id = u"K1"}, &result.v), S_OK);
    VariantArray array(result.v);
    ASSERT_EQ(array.Rows(), 1);
    ASSERT_EQ(array.Columns(), 17);
    // A value that is not a string is shown as its type number in angle brackets, so a failed
    // comparison reveals what came instead.
    const auto text = [&array](int32_t c) {
        const VARIANT v = array.GetAt(0, c);
        return v.vt == VT_BSTR ? std::u16string(v.bstrVal)
                               : u"<" + com::ToUtf16(std::to_string(v.vt)) + u">";
    };
    EXPECT_EQ(text(0), u"K1");
    EXPECT_EQ(ToLong(array.GetAt(0, 1), -1), 10);
    EXPECT_EQ(ToLong(array.GetAt(0, 2), -1), 11);
    EXPECT_EQ(text(3), u"8001");
    EXPECT_EQ(text(4), u"Berlin");
    EXPECT_EQ(array.GetAt(0, 5).vt, VT_EMPTY); // no town part column
    EXPECT_EQ(text(6), u"Hauptstr. 1");
    // The empty description is added with its separator, the null one is skipped.
    EXPECT_EQ(text(8), u"A / ");
    EXPECT_EQ(ToLong(array.GetAt(0, 9), -1), 1);
    // The single columns keep the difference between an empty description and a null one, which
    // the joined text cannot show.
    EXPECT_EQ(text(14), u"A");
    EXPECT_EQ(text(15), u"");
    EXPECT_EQ(array.GetAt(0, 16).vt, VT_NULL);

    // A search without hits must still return an array with the full column count of its layout,
    // so callers can read the bounds without a special case.
    struct {
        Method method;
        int32_t columns;
    } const empty[] = {{Method::Search, 14}, {Method::Search2, 17}, {Method::Ext, 14}};
    for (const auto& c : empty) {
        Owned none;
        ASSERT_EQ(RunSearch(*m_model, c.method, {.town = u"Zürich"}, &none.v), S_OK);
        VariantArray rows(none.v);
        EXPECT_EQ(rows.Rows(), 0);
        EXPECT_EQ(rows.Columns(), c.columns);
    }
}

// SearchAddressExt joins its criteria with "or": the town finds K3 and the street "Markt 1" finds
// K4. SearchAddress requires all of them, as the "word and town" case shows by returning K3
// without K2.
TEST_F(AddressModel, ExtFindsRecordsMatchingEitherValue) {
    Owned result;
    ASSERT_EQ(RunSearch(*m_model, Method::Ext, {.town = u"Hamburg", .street = u"Markt"}, &result.v),
              S_OK);
    EXPECT_EQ(Ids(result.v), (std::set<std::u16string>{u"K3", u"K4"}));
    // No word search here: the hyphenated text is one prefix.
    ASSERT_EQ(RunSearch(*m_model, Method::Ext, {.d1 = u"Markt-Kiosk"}, &result.v), S_OK);
    // No description starts with "Markt-Kiosk"; K2 holds the words in the other order.
    EXPECT_TRUE(Ids(result.v).empty());
}

TEST_F(SqliteModel, AddressSearchWithoutAnIdRoleOrBeforeOpen) {
    Owned result;
    // This model is never opened, so both searches must fail and leave the result untouched.
    auto fresh = NewModel();
    EXPECT_EQ(RunSearch(*fresh, Method::Search, {.town = u"B"}, &result.v), E_FAIL);
    EXPECT_EQ(RunSearch(*fresh, Method::Ext, {.town = u"B"}, &result.v), E_FAIL);
    EXPECT_EQ(result.v.vt, VT_EMPTY);

    Write(Positions({{5, 6, 1}, {7, 8, 1}}, false));
    OpenModel();
    // Without an ID role the search by number still works. Record 2 is the second position, hence
    // the 7 in column 1, and the ID column stays VT_EMPTY.
    ASSERT_EQ(RunSearch(*m_model, Method::Search, {.number = 2}, &result.v), S_OK);
    VariantArray array(result.v);
    ASSERT_EQ(array.Rows(), 1);
    EXPECT_EQ(array.GetAt(0, 0).vt, VT_EMPTY);
    EXPECT_EQ(ToLong(array.GetAt(0, 1), -1), 7);
}

TEST_F(SqliteModel, NumericIdSearchTakesOnlyNumbers) {
    Write(fixtures::SharedGeoIndex(true));
    OpenModel();
    Owned result;
    // With a numeric ID, text that is no number is refused outright. A text ID with a quote in it,
    // by contrast, is searched for and simply finds nothing.
    EXPECT_EQ(RunSearch(*m_model, Method::Search, {.id = u"1 OR 1=1"}, &result.v), E_INVALIDARG);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    ASSERT_EQ(RunSearch(*m_model, Method::Search, {.id = u"3"}, &result.v), S_OK);
    VariantArray array(result.v);
    ASSERT_EQ(array.Rows(), 1);
    EXPECT_EQ(ToLong(array.GetAt(0, 0), -1), 3);
}

// The stored bytes have the first three groups reversed, 33221100 for 00112233, while the last
// eight bytes keep their order. The search has to convert the braced text accordingly.
TEST_F(SqliteModel, GuidIdIsSearchedByItsBracedText) {
    fixtures::GeoIndexDescription d;
    d.userColumns = {{"GID", 204, 16}, {"ORT", 202, 20}};
    d.references = {
        {"ID", "GID"}, {"TOWN", "ORT"}, {"X", "X"}, {"Y", "Y"}, {"GEOFLAGS", "GEOFLAGS"}};
    // {00112233-4455-6677-8899-AABBCCDDEEFF} in the byte order of a GUID in memory.
    d.rows = {{1, 2, 1, {"X'33221100554477668899AABBCCDDEEFF'", "Ulm"}},
              {3, 4, 1, {"X'00000000000000000000000000000001'", "Ulm"}}};
    Write(d);
    OpenModel();
    const std::u16string guid = u"{00112233-4455-6677-8899-AABBCCDDEEFF}";
    Owned result;
    ASSERT_EQ(RunSearch(*m_model, Method::Search, {.id = u"{00112233-4455-6677-8899-aabbccddeeff}"},
                        &result.v),
              S_OK);
    // The search text was in lower case, but the ID comes back in upper case with braces.
    EXPECT_EQ(Ids(result.v), std::set<std::u16string>{guid});
    // One GUID without braces, one plain word and one that is too short: each must be rejected
    // rather than answered with an empty result.
    for (const char16_t* bad : {u"00112233-4455-6677-8899-AABBCCDDEEFF", u"Ulm", u"{0011}"}) {
        Owned none;
        EXPECT_EQ(RunSearch(*m_model, Method::Search, {.id = bad}, &none.v), E_INVALIDARG);
        EXPECT_EQ(none.v.vt, VT_EMPTY);
    }
    ASSERT_EQ(RunSearch(*m_model, Method::Ext, {.town = u"Ulm"}, &result.v), S_OK);
    EXPECT_EQ(Ids(result.v).count(guid), 1U);
}

// Tests on this fixture are skipped when no server is configured. m_database then stays null, and
// TearDown still runs, so it must not use it.
class PostgresAddressModel : public ::testing::Test {
protected:
    void SetUp() override {
        SetAdoVersionTextForTesting(u"2.8");
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        if (!server) {
            GTEST_SKIP() << "no test server (" << fixtures::kTestServerVariable << ")";
        }
        m_database = std::make_unique<fixtures::PostgresDatabase>(*server);
    }
    void TearDown() override {
        // Undoes the override from SetUp and empties the schema cache, so that neither carries
        // over into later tests in the same process.
        SetAdoVersionTextForTesting(std::nullopt);
        GeoIndexDB::ClearSchemaCache();
    }
    std::unique_ptr<fixtures::PostgresDatabase> m_database;
};

TEST_F(PostgresAddressModel, ValuesMatchByPrefixWordOrEquality) {
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops", AddressIndex(), true);
    auto model = NewModel();
    // The layer name must be the one the index was written under just above.
    const Bstr layer(m_database->ConnectionString() + u";LAYERNAME=Shops");
    ASSERT_EQ(model->Open(layer.b, nullptr, nullptr, 0), S_OK);
    // The server keeps no partial-word tables: description 1 is one prefix there.
    ExpectValueCases(*model, false);
    Owned result;
    // As a plain prefix "Kiosk" finds "Kiosk-Markt" and "Kiosk", the same records a word search
    // would give.
    ASSERT_EQ(RunSearch(*model, Method::Search, {.d1 = u"Kiosk"}, &result.v), S_OK);
    EXPECT_EQ(Ids(result.v), (std::set<std::u16string>{u"K2", u"K3"}));
}

} // namespace
} // namespace addressmonitor
