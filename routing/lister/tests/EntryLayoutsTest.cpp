// The flags text of a route-list entry: station marks by position, rest and driving-time
// marks, the toll and "sb"/"tb" marks, the border mark and the low-emission zone.

#include "routing/lister/results/EntryLayouts.h"

#include "common/variant/VariantArray.h"
#include "platform/com/SafeArray.h"
#include "testing/RouteListEntryTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An ExtBSTR without a text has a null pointer, which must not reach the string constructor; it
// compares as an empty text.
std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

TEST(EntryLayouts, FlagsTextNamesTheEntrysMarks) {
    // One call of AppendFlagsText. The position is 0 for the start, 1 for the way and 2 for the
    // destination. The zone class is kept outside the row, and start is the text that is already
    // there before the call.
    struct Case {
        const char* name;
        EntryRow row;
        uint8_t lez;
        int32_t position;
        int32_t previousCountry;
        const char16_t* start;
        const char16_t* expected;
    };
    // kind x y points country man.id type text rest stay flags distance time
    const Case cases[] = {
        {"start", {1, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 15, 0, -1, u"", u"sflag"},
        {"station on the way replaces the text",
         {1, 0, 0, 1, 49, 0, 0, u"", 1, 0, u"maut", 0, 0},
         15,
         1,
         49,
         u"old",
         u"zflag,rest,maut"},
        {"destination", {1, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 15, 2, 49, u"", u"eflag"},
        {"driving-time mark",
         {12, 0, 0, 1, 49, 0, 0, u"", 0x1040, 0, u"", 0, 0},
         15,
         1,
         49,
         u"",
         u"bass"},
        {"two breaks",
         {12, 0, 0, 1, 49, 0, 0, u"", 4, 0, u"", 0, 0},
         15,
         1,
         49,
         u"",
         u"pause,rest"},
        {"sb, tb and toll in order",
         {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"maut,tb,sb", 0, 0},
         15,
         1,
         49,
         u"",
         u"sb,tb,maut"},
        {"border location",
         {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"border", 0, 0},
         15,
         1,
         49,
         u"",
         u"gzg"},
        {"country change", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 15, 1, 43, u"", u"gzg"},
        {"from an unknown country",
         {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0},
         15,
         1,
         99,
         u"",
         u""},
        {"previous code 0 reads as 99",
         {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0},
         15,
         1,
         0,
         u"",
         u""},
        {"first entry in an unknown country",
         {12, 0, 0, 1, 99, 0, 0, u"", 0, 0, u"", 0, 0},
         15,
         0,
         -1,
         u"",
         u"gzg"},
        {"green zone", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 1, 1, 49, u"", u"lezg"},
        {"yellow zone", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 2, 1, 49, u"x", u"x,lezy"},
        {"red zone", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 3, 1, 49, u"", u"lezr"},
        {"unknown zone", {12, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0}, 7, 1, 49, u"", u"lezunk"},
    };
    // Two behaviours are easy to miss in the table. A station on the way replaces the text it is
    // given ("old" disappears), while a zone mark is appended after a comma ("x" becomes
    // "x,lezy"). The marks also have a fixed order: a row with "maut,tb,sb" yields "sb,tb,maut".
    // Zone class 15 adds no mark, and the unlisted class 7 gives "lezunk".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The braces form a view of one row, so every case is built as a list with a single entry.
        std::vector<rtg::RouteListEntry> entries = BuildRouteListEntries({&c.row, 1});
        entries[0].m_LezClass = c.lez;
        ExtBSTR text(c.start);
        rtg::AppendFlagsText(entries[0], c.position, text, c.previousCountry);
        EXPECT_EQ(Text(text), c.expected);
    }
}

// Checks the helper that the other tests rest on. The polygon of the second row has the three
// points its row asks for, with the third one 20 beyond the x of 100. The distance of 500 lands in
// two fields, and the word "ferry" becomes a flag.
TEST(EntryLayouts, TheTableBuilderFillsEntriesFromTheStart) {
    const EntryRow rows[] = {
        {1, 0, 0, 1, 49, 0, 0, u"", 0, 0, u"", 0, 0},
        {12, 100, 5, 3, 49, 7, -1, u"Left", 0, 60, u"ferry", 500, 30},
    };
    const std::vector<rtg::RouteListEntry> entries = BuildRouteListEntries(rows);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].m_Polygon.size(), 3u);
    EXPECT_EQ(entries[1].m_Polygon[2].x, 120);
    EXPECT_EQ(entries[1].m_Value1, 500);
    EXPECT_EQ(entries[1].m_Distance, 500);
    EXPECT_EQ(entries[1].m_Time, 30);
    EXPECT_EQ(entries[1].m_IsFerry, 1);
    EXPECT_EQ(entries[1].m_ManeuverType, -1);
}

TEST(EntryLayouts, DirectionTypeFromSideStrengthAndAngleClass) {
    struct Case {
        uint8_t side, strength, angleClass;
        rtg::EDirectionType expected;
    };
    // Sides 0 and 3 mean no turn whatever the other values are; 1 is left and 2 is right. Strength
    // 1 gives the half turn and strength 0 the plain one. With the strengths 2 and 3 the angle
    // class decides: left with class 6 stays a plain left, with class 5 it becomes a turn back.
    const Case cases[] = {
        {0, 0, 0, rtg::edtStay},      {3, 1, 1, rtg::edtStay},  {1, 1, 0, rtg::edtHalfLeft},
        {1, 0, 0, rtg::edtLeft},      {1, 2, 6, rtg::edtLeft},  {1, 2, 5, rtg::edtBackLeft},
        {2, 1, 9, rtg::edtHalfRight}, {2, 0, 9, rtg::edtRight}, {2, 3, 7, rtg::edtRight},
        {2, 3, 0, rtg::edtBackRight},
    };
    for (const Case& c : cases) {
        rtg::RouteListEntry entry;
        entry.m_Turn = c.side;
        entry.m_Direction = c.strength;
        entry.m_ManeuverKind = c.angleClass;
        EXPECT_EQ(rtg::DirectionTypeOf(entry), c.expected)
            << int(c.side) << "/" << int(c.strength) << "/" << int(c.angleClass);
    }
}

// The entry variants of the four layouts.

struct OwnedVariant {
    VARIANT v;
    // VariantClear in the destructor reads the type field, so the variant must be initialised even
    // if no call ever fills it.
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    // A copy would hold the same array pointer, and both destructors would then free it.
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

// An entry is a table with one row per field: column 1 holds the field id and column 2 the value.
// Rows count from 1 while the returned vector counts from 0, so ids[4] belongs to row 5.
std::vector<int32_t> FieldIds(VARIANT& entry) {
    VariantArray rows(entry);
    std::vector<int32_t> ids;
    for (int32_t r = 1; r <= rows.Rows(); ++r) {
        ids.push_back(rows.GetAt(r, 1).lVal);
    }
    return ids;
}

VARIANT Value(VARIANT& entry, int32_t row) {
    return VariantArray(entry).GetAt(row, 2);
}

// A value that is not a string also gives an empty text. An expected u"" therefore does not prove
// the type, and tests that care about it check vt as well.
std::u16string ValueText(VARIANT& entry, int32_t row) {
    const VARIANT v = Value(entry, row);
    return v.vt == VT_BSTR && v.bstrVal != nullptr ? std::u16string(v.bstrVal) : u"";
}

// Provides a small route of four entries with one corridor object, and the state that
// CreateSingleRouteEntryVariant carries from call to call. Tests change the context or the last
// manoeuvre between calls, so the order of their steps matters.
class EntryVariantTest : public ::testing::Test {
protected:
    void SetUp() override {
        // kind x y points country man.id type text rest stay flags distance time
        const EntryRow rows[] = {
            {1, 0, 0, 1, 49, 7, 3, u"turn", 0, 0, u"", 0, 0},
            {12, 100, 0, 2, 49, 8, 4, u"keep", 0, 0, u"", 800, 40},
            {12, 200, 0, 2, 49, 7, -1, u"", 0, 0, u"", 1200, 60},
            {1, 300, 0, 1, 49, 9, -2, u"", 0, 0, u"", 2000, 120},
        };
        entries = BuildRouteListEntries(rows);
        corridor.resize(1);
        corridor[0].Info = ExtBSTR(u"Depot");
        corridor[0].StayTime = 300;
        corridor[0].RouteDistance = 1500;
        // The context holds pointers to the fixture's vectors and not copies, so both must stay
        // alive and in place while it is used.
        context.Entries = &entries;
        context.CorridorObjects = &corridor;
    }

    // Passes the fixture's lastManeuver and error along. The call reads and updates lastManeuver,
    // so a second Make in the same test can give another result than the first.
    HRESULT Make(OwnedVariant& out, const RouteListItem& item, double nextKm) {
        return rtg::CreateSingleRouteEntryVariant(out.v, item, nextKm, ExtBSTR(u"1;0;0;0"), context,
                                                  lastManeuver, error);
    }

    // The index selects the entry in the fixture's list. The kilometre value is independent of it,
    // so the caller has to choose one that suits the test.
    static RouteListItem EntryItem(int32_t index, double km, const char16_t* symbol = u"") {
        RouteListItem item(ExtBSTR(u"desc"), ExtBSTR(u"dir"), ExtBSTR(u"A1"), km, 45000.5, index);
        item.Symbol = ExtBSTR(symbol);
        return item;
    }

    std::vector<rtg::RouteListEntry> entries;
    std::vector<rtg::RouteCorridorObject> corridor;
    rtg::EntryListContext context;
    // Differs from every manoeuvre id in the rows, so the first entry does not look like a
    // continuation of an earlier manoeuvre.
    int32_t lastManeuver = -1;
    ExtBSTR error;
};

TEST_F(EntryVariantTest, EachLayoutCarriesItsFieldIdsInOrder) {
    std::vector<int32_t> standard = {4,  6,  9,  11, 7,  5,  3,  2,  8,  10, 1,  12, 13,
                                     15, 16, 17, 18, 29, 30, 31, 19, 48, 49, 50, 55, 56,
                                     54, 57, 24, 25, 58, 59, 60, 61, 62, 63, 64, 65};
    // The standard layout ends with sixteen consecutive ids, which brings it to 54 rows.
    for (int32_t id = 66; id <= 81; ++id) {
        standard.push_back(id);
    }
    const std::vector<int32_t> variant1 = {4,  6,  9,  11, 7,  5,  3,  2,  8,  10, 1,  12,
                                           13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                           26, 27, 48, 49, 50, 51, 31, 52, 53, 54};
    const std::vector<int32_t> variant2 = {11, 7, 5, 23, 28, 9, 6, 3, 2, 1, 8, 10, 19, 18, 15, 16};
    const std::vector<int32_t> corridorIds = {4, 3, 10, 12, 14, 15, 16, 8, 13, 18, 7};
    struct Case {
        int32_t listType;
        uint8_t kind;
        const std::vector<int32_t>* ids;
    };
    // List types 1 and 5 share the standard layout, 2 and 3 have their own. A corridor object has
    // the same rows under list types 1 and 3.
    const Case cases[] = {
        {1, RouteListItem::kRouteEntry, &standard},
        {5, RouteListItem::kRouteEntry, &standard},
        {2, RouteListItem::kRouteEntry, &variant1},
        {3, RouteListItem::kRouteEntry, &variant2},
        {1, RouteListItem::kCorridorObject, &corridorIds},
        {3, RouteListItem::kCorridorObject, &corridorIds},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listType << "/" << int(c.kind));
        context.ListType = c.listType;
        RouteListItem item = EntryItem(1, 0.8);
        item.Kind = c.kind;
        // The kind decides which list the index refers to. There is one corridor object, so its
        // index must be 0, while 1 is a valid route entry.
        item.Index = c.kind == RouteListItem::kCorridorObject ? 0 : 1;
        OwnedVariant out;
        ASSERT_EQ(Make(out, item, 1.2), S_OK);
        EXPECT_EQ(FieldIds(out.v), *c.ids);
        LONG lower = 0;
        // Dimensions are numbered from 1 in this call, so 2 asks for the second one. Its lower
        // bound must be 1 and not 0, as the tables are addressed from 1 in both directions.
        SafeArrayGetLBound(out.v.parray, 2, &lower);
        EXPECT_EQ(lower, 1);
    }
    // Another kind gives nothing; a route entry under an unknown list type fails.
    RouteListItem other = EntryItem(1, 0.8);
    other.Kind = 7;
    OwnedVariant none;
    // S_FALSE counts as a success for SUCCEEDED, so a caller has to compare the code or look for
    // the empty variant to notice that there is no entry.
    EXPECT_EQ(Make(none, other, 1.2), S_FALSE);
    EXPECT_EQ(none.v.vt, VT_EMPTY);
    context.ListType = 4;
    EXPECT_EQ(Make(none, EntryItem(1, 0.8), 1.2), E_FAIL);
    EXPECT_EQ(Text(error), u"TreeNavigator::CreateSingleRouteEntryVariant: Unknown error");
}

// The type library's row enumerations name the rows the layouts fill: each named row holds
// the field id of the same name, and a layout's last row is its number of rows.
TEST_F(EntryVariantTest, PublishedRowNamesPointAtTheirFields) {
    // Checked at compile time: the last named row of each layout equals its number of rows (54,
    // 34, 16 and 11). Adding a row to a layout without extending its enumeration breaks this
    // agreement.
    static_assert(esfLinkDistance == 54 && ev1fSuccRoad == 34 && ev2StayTime == 16 && ecKm == 11);
    static_assert(erBrunnelType == 67 && erHasIgnoredBannedTurnAtTarget == 76);
    const struct {
        int32_t listType;
        uint8_t kind;
        int32_t row;
        int32_t field;
    } cases[] = {
        {1, RouteListItem::kRouteEntry, esfIsUrban, erIsUrban},
        {1, RouteListItem::kRouteEntry, esfBrunnelType, erBrunnelType},
        {1, RouteListItem::kRouteEntry, esfIsBlockedForProject, erIsBlockedForProject},
        {1, RouteListItem::kRouteEntry, esfBannedTurnIsFreeForProject,
         erBannedTurnIsFreeForProject},
        {1, RouteListItem::kRouteEntry, esfLinkDistance, erLinkDistance},
        {2, RouteListItem::kRouteEntry, ev1fNodeCountryCode, erNodeContryCode},
        {2, RouteListItem::kRouteEntry, ev1fSuccRoad, erSuccRoad},
        {3, RouteListItem::kRouteEntry, ev2Turn, erTurn},
        {3, RouteListItem::kRouteEntry, ev2StayTime, erStayTime},
        {1, RouteListItem::kCorridorObject, ecCorridorObjectId, erCorridorObjectId},
        {1, RouteListItem::kCorridorObject, ecKm, erKm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.listType << " row " << c.row);
        context.ListType = c.listType;
        RouteListItem item = EntryItem(1, 0.8);
        item.Kind = c.kind;
        item.Index = c.kind == RouteListItem::kCorridorObject ? 0 : 1;
        OwnedVariant out;
        ASSERT_EQ(Make(out, item, 1.2), S_OK);
        const std::vector<int32_t> ids = FieldIds(out.v);
        // Must hold before the next line, which uses the row number minus one as an index.
        ASSERT_LE(c.row, static_cast<int32_t>(ids.size()));
        EXPECT_EQ(ids[static_cast<size_t>(c.row - 1)], c.field);
    }
}

TEST_F(EntryVariantTest, StandardValues) {
    OwnedVariant out;
    ASSERT_EQ(Make(out, EntryItem(1, 0.8), 1.2), S_OK);
    EXPECT_EQ(ValueText(out.v, 1), u"desc");
    EXPECT_EQ(Value(out.v, 4).vt, VT_DATE);
    EXPECT_DOUBLE_EQ(Value(out.v, 5).dblVal, 0.8);
    // The difference is the next kilometre value minus the item's own, 1.2 - 0.8. It is compared
    // with a tolerance because these decimals have no exact binary form.
    EXPECT_NEAR(Value(out.v, 6).dblVal, 0.4, 1e-12);
    EXPECT_EQ(ValueText(out.v, 12), u"1;0;0;0");
    EXPECT_EQ(Value(out.v, 13).vt, VT_BSTR); // no map: an empty print point
    EXPECT_EQ(Value(out.v, 16).lVal, -90);
    EXPECT_EQ(Value(out.v, 17).lVal, etDetail);
    // Entry 1 has the real type 4, so type, id and text come from the entry itself and not from an
    // earlier one.
    EXPECT_EQ(Value(out.v, 22).lVal, 4);
    EXPECT_EQ(Value(out.v, 23).vt, VT_UI4);
    EXPECT_EQ(ValueText(out.v, 24), u"keep");
    EXPECT_EQ(Value(out.v, 25).lVal, 1);
    EXPECT_EQ(Value(out.v, 26).vt, VT_BOOL);
    EXPECT_EQ(Value(out.v, 36).vt, VT_UI2);
    EXPECT_EQ(Value(out.v, 38).vt, VT_EMPTY); // no road-editor attributes
    EXPECT_EQ(Value(out.v, 54).lVal, 0);
}

TEST_F(EntryVariantTest, MilesWithoutTheMetricSystem) {
    context.Metric = false;
    OwnedVariant out;
    ASSERT_EQ(Make(out, EntryItem(1, 0.8), 1.2), S_OK);
    const std::vector<int32_t> ids = FieldIds(out.v);
    // The rows stay in place and just their ids change: rows 5 and 6 hold miles under the mile
    // ids. A reader that goes by row number alone would take miles for kilometres.
    EXPECT_EQ(ids[4], erMi);
    EXPECT_EQ(ids[5], erDiffMi);
    EXPECT_NEAR(Value(out.v, 5).dblVal, 0.8 * 0.6215, 1e-12);
    EXPECT_NEAR(Value(out.v, 6).dblVal, 0.4 * 0.6215, 1e-12);
    context.ListType = 2;
    OwnedVariant variant1;
    ASSERT_EQ(Make(variant1, EntryItem(1, 0.8), 1.2), S_OK);
    EXPECT_EQ(FieldIds(variant1.v)[20], erSegmentLengthYard);
    // 800 m are about 874.9 yards, so the fraction is cut off and not rounded.
    EXPECT_EQ(Value(variant1.v, 21).lVal, 874); // 800 m
}

TEST_F(EntryVariantTest, OnlyAnExactEflagEndsTheDistance) {
    struct Case {
        const char16_t* symbol;
        double difference;
    };
    // The symbol is compared as a whole. With "eflag" the distance to the next entry becomes 0,
    // but with "eflag,rest" the ordinary difference 3.0 - 2.0 = 1.0 remains.
    const Case cases[] = {{u"eflag", 0.0}, {u"eflag,rest", 1.0}, {u"zflag", 1.0}};
    for (const Case& c : cases) {
        OwnedVariant out;
        ASSERT_EQ(Make(out, EntryItem(3, 2.0, c.symbol), 3.0), S_OK);
        EXPECT_DOUBLE_EQ(Value(out.v, 6).dblVal, c.difference) << std::u16string(c.symbol).size();
    }
}

TEST_F(EntryVariantTest, ManeuversReferToEarlierEntries) {
    // Entry 2 (type -1) follows an entry of the same manoeuvre id: type 0, no text.
    lastManeuver = 7;
    OwnedVariant same;
    ASSERT_EQ(Make(same, EntryItem(2, 1.2), 2.0), S_OK);
    EXPECT_EQ(Value(same.v, 22).vt, VT_I4);
    EXPECT_EQ(Value(same.v, 22).lVal, 0);
    EXPECT_EQ(ValueText(same.v, 24), u"");
    EXPECT_EQ(lastManeuver, 7);
    // Under another id it takes the entry one place earlier.
    lastManeuver = 8;
    OwnedVariant earlier;
    ASSERT_EQ(Make(earlier, EntryItem(2, 1.2), 2.0), S_OK);
    // The type arrives as VT_I2 when it is taken from an earlier entry, but as VT_I4 in the case
    // above, so the matching union member has to be read.
    EXPECT_EQ(Value(earlier.v, 22).vt, VT_I2);
    EXPECT_EQ(Value(earlier.v, 22).iVal, 4);
    EXPECT_EQ(ValueText(earlier.v, 24), u"keep");
    // -2 takes the entry two places earlier.
    OwnedVariant twoBack;
    ASSERT_EQ(Make(twoBack, EntryItem(3, 2.0), 2.0), S_OK);
    EXPECT_EQ(Value(twoBack.v, 22).iVal, 4);
    EXPECT_EQ(ValueText(twoBack.v, 24), u"keep");
    // Just type and text come from the entry two places back. The id is entry 3's own 9 and not
    // the 8 of the entry referred to, and it is also what lastManeuver holds afterwards.
    EXPECT_EQ(Value(twoBack.v, 23).ulVal, 9U);
    EXPECT_EQ(lastManeuver, 9);
}

TEST_F(EntryVariantTest, CorridorObjectRowsByListType) {
    RouteListItem item(ExtBSTR(u"Fuel"), ExtBSTR(), ExtBSTR(u"17"), 1.25, 0, 0,
                       RouteListItem::kCorridorObject);
    item.Coordinates = ExtBSTR(u"10,20");
    struct Case {
        int32_t listType;
        bool metric;
        const char16_t* description;
        const char16_t* id;
        VARTYPE kmType;
        double km;
    };
    // List type 2 adds the object's Info to the id and takes the distance from RouteDistance, 1500
    // m as 1.5 km. List type 3 uses the item's own 1.25, and type 1 leaves the row empty. In miles
    // the description shows 1.25 * 0.6215 = 0.7769, rounded to 0.78.
    const Case cases[] = {
        {1, true, u"Fuel, 1.25 km", u"17", VT_EMPTY, 0},
        {2, true, u"Fuel, 1.25 km", u"17, Depot", VT_R8, 1.5},
        {2, false, u"Fuel, 0.78 mi", u"17, Depot", VT_R8, 1.5 * 0.6215},
        {3, true, u"Fuel, 1.25 km", u"17", VT_R8, 1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listType);
        context.ListType = c.listType;
        context.Metric = c.metric;
        OwnedVariant out;
        ASSERT_EQ(Make(out, item, 0), S_OK);
        EXPECT_EQ(ValueText(out.v, 1), c.description);
        EXPECT_EQ(ValueText(out.v, 5), c.id);
        EXPECT_EQ(Value(out.v, 7).lVal, 300);
        EXPECT_EQ(Value(out.v, 8).lVal, -150);
        EXPECT_EQ(ValueText(out.v, 9), u"10,20");
        EXPECT_EQ(Value(out.v, 10).lVal, etCorridorObject);
        EXPECT_EQ(Value(out.v, 11).vt, c.kmType);
        // An empty variant has no meaningful number, so the value is compared just where the type
        // is a double.
        if (c.kmType == VT_R8) {
            EXPECT_NEAR(Value(out.v, 11).dblVal, c.km, 1e-12);
        }
    }
}

} // namespace
