// The filter tables of a geo index, on the file database and on the server database.

#include "addressmonitor/geoindex/GeoIndexProviders.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "common/variant/VariantArray.h"
#include "platform/com/TextConvert.h"
#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/RecordingDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace addressmonitor {
namespace {

// Initialises its VARIANT on construction and clears it on destruction, so strings and arrays are
// freed even when an ASSERT leaves the test early. Copying is deleted because two owners would
// free the same BSTR or array twice. VariantClear leaves VT_EMPTY behind, so clearing `v` by hand
// in the middle of a test does not clash with the destructor.
struct Owned {
    Owned() { VariantInit(&v); }
    ~Owned() { VariantClear(&v); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    VARIANT v;
};

// A VT_I4 value owns no memory, so nothing has to be cleared after SetAt, unlike in PutText.
void PutLong(VariantArray& array, int32_t row, int32_t column, int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    array.SetAt(v, row, column);
}

// The local BSTR is freed right after SetAt, so this relies on the array holding its own copy. The
// text goes in through c_str() and would end at an embedded null character.
void PutText(VariantArray& array, int32_t row, int32_t column, const std::u16string& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text.c_str());
    array.SetAt(v, row, column);
    VariantClear(&v);
}

// Conditions of `count` elements: colour conditions over ORT with bounds "A<c>" to "Z<c>",
// the first with a null low bound, each with STRETCHIMAGE 1.
void MakeConditions(Owned& out, int32_t fields, int32_t count) {
    // Drops an array left from an earlier call, so one Owned can be refilled with a different
    // number of conditions.
    VariantClear(&out.v);
    // Arrays handed to StoreFilter have one row per field and one column per condition.
    // GetFilterConditions gives back the transposed shape, which is why the indexes are swapped
    // where results are read.
    VariantArray array(out.v, fields, 0, count, 0);
    for (int32_t c = 0; c < count; ++c) {
        PutText(array, efcColumnName, c, u"ORT");
        PutLong(array, efcPart, c, 0);
        // With a count of 3 the low bounds are null, "A1" and "A2", and the high bounds "Z0", "Z1"
        // and "Z2". Exactly one bound is null for any count above zero, and the read-back check
        // counts on that.
        if (c > 0) {
            PutText(array, efcLowBound, c, u"A" + com::ToUtf16(std::to_string(c)));
        } else {
            VARIANT null;
            VariantInit(&null);
            null.vt = VT_NULL;
            array.SetAt(null, efcLowBound, c);
        }
        PutText(array, efcHighBound, c, u"Z" + com::ToUtf16(std::to_string(c)));
        PutLong(array, efcColor, c, 0xFF + c);
        // Text without a number in a numeric field: the store must accept it, and reading it back
        // must give the double 0.0.
        PutText(array, efcMaxScale, c, u"not a number");
        PutLong(array, efcStretchImage, c, 1);
    }
}

// Builds one column per property set. The display scale is 2 for the first set and 3 for the
// second, so the sets differ; fields not named here are left unset.
void MakeProperties(Owned& out, int32_t sets) {
    VariantClear(&out.v);
    VariantArray array(out.v, kFilterPropertyFields, 0, sets, 0);
    for (int32_t p = 0; p < sets; ++p) {
        PutText(array, efpTextfield1, p, u"NAME1");
        PutLong(array, efpDisplayMaxScale, p, 2 + p);
    }
}

// The filter scenarios over one open geo index; rows(table kind, name) counts a filter's rows
// in the database behind the module's back.
void RunFilterScenarios(GeoIndexDB& db,
                        const std::function<int(int32_t, const std::u16string&)>& rows) {
    // Both variants are shared by the blocks below, and the blocks depend on their order: "shapes"
    // needs `conditions` still empty, and "delete" needs the filter that the block before it
    // stored.
    Owned conditions;
    Owned properties;
    {
        SCOPED_TRACE("shapes");
        Owned narrow;
        // Nine rows are not the number of condition fields, so the store must refuse the array for
        // its shape, although the properties beside it are valid.
        MakeConditions(narrow, 9, 3);
        MakeProperties(properties, 1);
        EXPECT_FALSE(db.StoreFilter(u"Umsatz", narrow.v, properties.v));
        EXPECT_EQ(db.GetLastErrorText(), u"variant array has invalid dimensions");
        Owned empty;
        // `conditions` has not been filled yet, so neither argument is an array at all. The counts
        // of zero afterwards show that both refusals came before a row was written to either
        // table.
        EXPECT_FALSE(db.StoreFilter(u"Umsatz", conditions.v, empty.v));
        EXPECT_EQ(rows(gtFILTERDEFINITIONS, u"Umsatz"), 0);
        EXPECT_EQ(rows(gtFILTERPROPERTIES, u"Umsatz"), 0);
    }
    {
        SCOPED_TRACE("store twice, read back");
        // The first store writes one condition and one property set, the second writes three and
        // two under the same name. Counts of 3 and 2, not 4 and 3, prove that storing replaces the
        // earlier rows. The quote in the name also checks that it survives the way into the
        // statements.
        MakeConditions(conditions, kFilterConditionFields, 1);
        MakeProperties(properties, 1);
        ASSERT_TRUE(db.StoreFilter(u"O'Brien", conditions.v, properties.v))
            << com::ToUtf8(db.GetLastErrorText());
        VariantClear(&conditions.v);
        VariantClear(&properties.v);
        MakeConditions(conditions, kFilterConditionFields, 3);
        MakeProperties(properties, 2);
        ASSERT_TRUE(db.StoreFilter(u"O'Brien", conditions.v, properties.v))
            << com::ToUtf8(db.GetLastErrorText());
        EXPECT_EQ(rows(gtFILTERDEFINITIONS, u"O'Brien"), 3);
        EXPECT_EQ(rows(gtFILTERPROPERTIES, u"O'Brien"), 2);

        Owned read;
        ASSERT_TRUE(db.GetFilterConditions(u"O'Brien", &read.v))
            << com::ToUtf8(db.GetLastErrorText());
        VariantArray array(read.v);
        EXPECT_EQ(array.Rows(), 3);
        EXPECT_EQ(array.Columns(), kFilterConditionFields);
        // Null bounds are counted over all rows instead of being looked up in row 0, so the check
        // does not depend on the order in which the conditions come back.
        int nullBounds = 0;
        for (int32_t r = 0; r < array.Rows(); ++r) {
            nullBounds += array.GetAt(r, efcLowBound).vt == VT_NULL ? 1 : 0;
            // Stored as VT_I4 but read back as the 16-bit VT_I2, so the value has to be taken from
            // iVal. It holds a number and needs no clearing.
            const VARIANT stretch = array.GetAt(r, efcStretchImage);
            EXPECT_EQ(stretch.vt, VT_I2);
            EXPECT_EQ(stretch.iVal, 1);
            EXPECT_EQ(array.GetAt(r, efcMaxScale).vt, VT_R8);
            EXPECT_EQ(array.GetAt(r, efcMaxScale).dblVal, 0.0);
            EXPECT_EQ(ToText(array.GetAt(r, efcColumnName), u""), u"ORT");
        }
        EXPECT_EQ(nullBounds, 1);

        Owned sets;
        ASSERT_TRUE(db.GetFilterProperties(u"O'Brien", &sets.v));
        VariantArray setArray(sets.v);
        EXPECT_EQ(setArray.Rows(), 2);
        EXPECT_EQ(setArray.Columns(), kFilterPropertyFields);
        EXPECT_EQ(setArray.GetAt(0, efpTextfield1).vt, VT_BSTR);

        // The name is expected once, although three condition rows and two property rows carry it.
        std::vector<std::u16string> names;
        ASSERT_TRUE(db.ReadFilterNames(names));
        EXPECT_EQ(names, std::vector<std::u16string>{u"O'Brien"});
    }
    {
        SCOPED_TRACE("delete");
        ASSERT_TRUE(db.DeleteFilter(u"O'Brien"));
        Owned read;
        // The conditions decide whether a filter exists: once they are gone, the read fails, and
        // the error source quotes the name with its single quote undoubled.
        EXPECT_FALSE(db.GetFilterConditions(u"O'Brien", &read.v));
        EXPECT_EQ(db.GetLastErrorText(), u"required filter not found");
        EXPECT_EQ(db.GetErrorSource(),
                  u"GeoIndexDB::GetFilterConditions: Filter 'O'Brien' not exist!");
        // DeleteFilter leaves the property rows in place, so GetFilterProperties still succeeds
        // for the deleted name and fails only for a name that never had any.
        EXPECT_EQ(rows(gtFILTERPROPERTIES, u"O'Brien"), 2);
        Owned sets;
        EXPECT_TRUE(db.GetFilterProperties(u"O'Brien", &sets.v));
        EXPECT_FALSE(db.GetFilterProperties(u"Nobody", &sets.v));
        EXPECT_EQ(db.GetLastErrorText(), u"required filter not found");
        // Deleting a name that is not there counts as success.
        EXPECT_TRUE(db.DeleteFilter(u"Nobody"));
    }
    {
        SCOPED_TRACE("long names and the default filter");
        // Probes the limit on both sides: 31 characters are refused without leaving a row, 30 are
        // stored. The default arrays serve as valid input, so the length is the one thing that
        // differs.
        const std::u16string longName(31, u'F');
        Owned defaults;
        Owned defaultProperties;
        GeoIndexDB::MakeDefaultFilterConditions(&defaults.v);
        GeoIndexDB::MakeDefaultFilterProperties(&defaultProperties.v);
        EXPECT_FALSE(db.StoreFilter(longName, defaults.v, defaultProperties.v));
        EXPECT_EQ(rows(gtFILTERDEFINITIONS, longName), 0);
        ASSERT_TRUE(db.StoreFilter(std::u16string(30, u'F'), defaults.v, defaultProperties.v))
            << com::ToUtf8(db.GetLastErrorText());
        Owned read;
        ASSERT_TRUE(db.GetFilterConditions(std::u16string(30, u'F'), &read.v));
        VariantArray array(read.v);
        // The default filter has three conditions, which are columns in the array that was stored
        // and rows in the one read back.
        ASSERT_EQ(array.Rows(), 3);
    }
}

TEST(FilterArrays, DefaultFilterHasItsThreeConditionsAndOneSet) {
    Owned conditions;
    GeoIndexDB::MakeDefaultFilterConditions(&conditions.v);
    VariantArray array(conditions.v);
    ASSERT_EQ(array.Rows(), kFilterConditionFields);
    ASSERT_EQ(array.Columns(), 3);
    EXPECT_EQ(array.GetAt(efcColor, 0).lVal, 0xFF00);
    EXPECT_EQ(array.GetAt(efcPart, 1).lVal, 1);
    EXPECT_EQ(array.GetAt(efcPixSize, 1).lVal, 12);
    EXPECT_EQ(array.GetAt(efcMaxScale, 1).dblVal, 0.3);
    EXPECT_EQ(array.GetAt(efcShape, 2).lVal, fsSquare);
    EXPECT_EQ(ToText(array.GetAt(efcImagefile, 2), u""), u"unknown");
    // An open bound is VT_NULL, while a field that a condition does not use stays VT_EMPTY, as the
    // colour of condition 1 does in the next check.
    EXPECT_EQ(array.GetAt(efcLowBound, 2).vt, VT_NULL);
    EXPECT_EQ(array.GetAt(efcColor, 1).vt, VT_EMPTY);
    Owned properties;
    GeoIndexDB::MakeDefaultFilterProperties(&properties.v);
    VariantArray set(properties.v);
    ASSERT_EQ(set.Rows(), kFilterPropertyFields);
    ASSERT_EQ(set.Columns(), 1);
    EXPECT_EQ(ToText(set.GetAt(efpTextfield1, 0), u""), u"NAME");
    EXPECT_EQ(set.GetAt(efpText2MaxScale, 0).vt, VT_I4);
    EXPECT_EQ(set.GetAt(efpBigFontMaxScale, 0).dblVal, 0.5);
}

TEST(SqliteFilters, StoreReadAndDeleteFilters) {
    fixtures::TemporaryFolder folder;
    // The database file lies inside the "Shops.adr" folder, which has to exist before the fixture
    // can write there.
    std::filesystem::create_directories(folder / "Shops.adr");
    const std::string path = folder / "Shops.adr/Shops.MDB";
    fixtures::WriteGeoIndexSqlite(path, fixtures::SharedGeoIndex());
    GeoIndexDBJet db;
    ASSERT_TRUE(db.OpenDatabase(
        u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(path), u"", u""));
    // Counts rows by opening the file by its path, so the result does not depend on the object
    // under test. Each quote in the name is doubled and the closing one is added in the query:
    // O'Brien becomes 'O''Brien'.
    RunFilterScenarios(db, [&path](int32_t kind, const std::u16string& name) {
        const std::string table =
            kind == gtFILTERDEFINITIONS ? "_FILTERDEFINITIONS" : "_FILTERPROPERTIES";
        std::string literal = "'";
        for (const char c : com::ToUtf8(name)) {
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        }
        return std::stoi(fixtures::ReadSqliteRows(
            path, "SELECT COUNT(*) FROM " + table + " WHERE FILTERNAME = " + literal + "'")[0][0]);
    });
    // The cache is reached through a static call and outlives `db`, so it is emptied for the tests
    // that follow. A failed ASSERT inside RunFilterScenarios returns from that function alone, so
    // this line still runs.
    GeoIndexDB::ClearSchemaCache();
}

TEST(PostgresFilters, StoreReadAndDeleteFilters) {
    // Without parameters for a test server the test is reported as skipped, not as failed.
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        GTEST_SKIP() << "no test server (" << fixtures::kTestServerVariable << ")";
    }
    fixtures::PostgresDatabase database(*server);
    fixtures::WriteGeoIndexServer(database.ConnectionString(), "Shops", fixtures::SharedGeoIndex(),
                                  true);
    // The layer name picks the geo index within the database, and the same string both selects the
    // implementation and opens it.
    const auto layerString = database.ConnectionString() + u";LAYERNAME=Shops";
    auto db = CreateGeoIndexDB(layerString);
    ASSERT_TRUE(db->OpenDatabase(layerString, u"", u"")) << com::ToUtf8(db->GetLastErrorText());
    RunFilterScenarios(*db, [&database](int32_t kind, const std::u16string& name) {
        // On the server the table names contain the layer name in lower case: "Shops" gives
        // mal_shops__fltdefs.
        const std::string table =
            kind == gtFILTERDEFINITIONS ? "mal_shops__fltdefs" : "mal_shops__fltprops";
        std::string literal = "'";
        for (const char c : com::ToUtf8(name)) {
            literal += c == '\'' ? std::string("''") : std::string(1, c);
        }
        return std::stoi(database.Value("SELECT COUNT(*) FROM " + table +
                                        " WHERE filtername = " + literal + "'"));
    });
    GeoIndexDB::ClearSchemaCache();
}

} // namespace
} // namespace addressmonitor
