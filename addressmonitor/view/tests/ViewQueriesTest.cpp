// The view's record queries and the condition-table operations, without a model.
#include "addressmonitor/view/ViewQueries.h"
#include "addressmonitor/view/AMView.h"
#include "addressmonitor/view/FilterTables.h"
#include "platform/com/TextConvert.h"

#include <gtest/gtest.h>

namespace addressmonitor {
namespace {

// Converted to UTF-8 so that a failed comparison prints readable text.
std::string U8(const std::u16string& text) {
    return com::ToUtf8(text);
}

// InitBaseColumns must come after the four names are set: it builds the select list from them and
// puts AUTOINC behind, giving X,Y,GEOFLAGS,ID,AUTOINC.
ViewQueries Roles() {
    ViewQueries queries;
    queries.xColumn = u"X";
    queries.yColumn = u"Y";
    queries.geoflagsColumn = u"GEOFLAGS";
    queries.idColumn = u"ID";
    queries.InitBaseColumns();
    return queries;
}

TEST(ViewQueries, RectangleQuery) {
    ViewQueries queries = Roles();
    std::u16string query;
    // The rectangle is left, top, right, bottom with top the larger y. So {100, 500, 300, 200}
    // gives X from 100 to 300 and Y from bottom 200 to top 500; BETWEEN matches nothing if its
    // lower bound comes second.
    EXPECT_TRUE(queries.BuildRectangleQuery({100, 500, 300, 200}, query, false, false));
    EXPECT_EQ(U8(query), "SELECT X,Y,GEOFLAGS,ID,AUTOINC FROM %IndexTab% WHERE (X BETWEEN 100 AND "
                         "300) AND (Y BETWEEN 200 AND 500) ORDER BY X,Y,AUTOINC");
    // The last argument asks for the spider records, but with no spider keys the query falls back
    // to the rectangle.
    EXPECT_TRUE(queries.BuildRectangleQuery({-5, 0, 10, -20}, query, false, true));
    EXPECT_NE(U8(query).find("(X BETWEEN -5 AND 10) AND (Y BETWEEN -20 AND 0)"), std::string::npos);
    // Once there are keys, the WHERE clause starts with the key list and no longer with the
    // coordinates.
    queries.SpiderKeys() = {7, 9};
    EXPECT_TRUE(queries.BuildRectangleQuery({0, 0, 0, 0}, query, false, true));
    EXPECT_NE(U8(query).find("WHERE (AutoInc in (7,9))"), std::string::npos);
}

TEST(ViewQueries, EmptySelectListAndAddressColumns) {
    // InitBaseColumns is not called here, so the select list stays empty although the coordinate
    // columns have names.
    ViewQueries empty;
    empty.xColumn = u"X";
    empty.yColumn = u"Y";
    std::u16string query;
    // A false result still leaves text in the query: the two blanks show the empty column list,
    // and no ORDER BY follows. Callers have to test the result, not the text.
    EXPECT_FALSE(empty.BuildRectangleQuery({0, 1, 1, 0}, query, false, false));
    EXPECT_EQ(query.find(u"ORDER BY"), std::u16string::npos);
    EXPECT_EQ(U8(query).substr(0, 12), "SELECT  FROM");
    // The selection query differs: an empty select list answers true with an empty text, so here
    // true alone does not mean there is a statement to run.
    EXPECT_TRUE(empty.BuildSelectionQuery({1}, query, false));
    EXPECT_TRUE(query.empty());

    ViewQueries queries = Roles();
    queries.townColumn = u"TOWN";
    EXPECT_TRUE(queries.BuildRectangleQuery({0, 1, 1, 0}, query, true, false));
    // The third argument adds the address columns. Only the town has a name, and the unnamed ones
    // must not leave a gap, which would show as a double comma. The 39 characters reach into FROM,
    // so TOWN is proved to be the last column.
    EXPECT_EQ(U8(query).substr(0, 39), "SELECT X,Y,GEOFLAGS,ID,AUTOINC,TOWN FRO");
    EXPECT_EQ(query.find(u",,"), std::u16string::npos);
}

TEST(ViewQueries, SelectionQuery) {
    ViewQueries queries = Roles();
    std::u16string query;
    // Keys keep their given order and sign. Unlike the rectangle query, this one sorts by X,Y
    // without AUTOINC as the last sort key.
    EXPECT_TRUE(queries.BuildSelectionQuery({3, -4}, query, false));
    EXPECT_EQ(U8(query), "SELECT X,Y,GEOFLAGS,ID,AUTOINC FROM %IndexTab% WHERE AUTOINC in (3,-4) "
                         "ORDER BY X,Y");
    // Nothing selected: no statement with "in ()".
    EXPECT_FALSE(queries.BuildSelectionQuery({}, query, false));
    EXPECT_TRUE(query.empty());
}

TEST(ViewQueries, AutoIncAlias) {
    ViewQueries queries = Roles();
    // The alias is AUTOINC plus one more character, the first that gives a name no column has.
    // With nothing taken that is 0.
    queries.ComputeAutoIncAlias();
    EXPECT_EQ(U8(queries.AutoIncAlias()), "AUTOINC0");
    std::u16string query;
    queries.BuildRectangleQuery({0, 1, 1, 0}, query, false, false);
    EXPECT_EQ(query.find(u" AS "), std::u16string::npos); // one "AUTOINC" only

    // Now the id column itself is called AUTOINC, so the key column needs the alias to be told
    // apart. The second InitBaseColumns starts the list afresh: the old ID is gone from the text
    // below. AUTOINC0 and AUTOINC1 are taken, one by a query column and one by a description
    // column, which leaves AUTOINC2.
    queries.idColumn = u"AUTOINC";
    queries.InitBaseColumns();
    queries.AddQueryColumn(u"AUTOINC0", 0);
    queries.AddDescriptionColumn(u"AUTOINC1");
    queries.ComputeAutoIncAlias();
    EXPECT_EQ(U8(queries.AutoIncAlias()), "AUTOINC2");
    queries.BuildRectangleQuery({0, 1, 1, 0}, query, false, false);
    EXPECT_NE(U8(query).find("SELECT X,Y,GEOFLAGS,AUTOINC,AUTOINC AS AUTOINC2,AUTOINC0,AUTOINC1 "),
              std::string::npos);

    // 0 and 1 are still taken from above, so this uses up the digits and the search goes on with
    // the letter A.
    for (int digit = 2; digit <= 9; ++digit) {
        queries.AddQueryColumn(u"AUTOINC" + std::u16string(1, static_cast<char16_t>(u'0' + digit)),
                               -1);
    }
    // The alias is worked out only on this call, so it has to follow the last added column.
    queries.ComputeAutoIncAlias();
    EXPECT_EQ(U8(queries.AutoIncAlias()), "AUTOINCA");
}

TEST(ViewQueries, ColumnText) {
    ViewQueries queries = Roles();
    queries.AddQueryColumn(u"NAME", -1);
    // Placeholder, blank and unlisted names give an empty text, whereas a listed column without a
    // value gives three dashes. The two cases must stay distinct.
    for (const char16_t* name : {u"NOT_USED", u"nicht verwendet", u"   ", u"UNKNOWN"}) {
        EXPECT_EQ(queries.GetColumnText(name), u"") << U8(name);
    }
    // NAME was added last, so back() is its entry. The reference lets the test change the value in
    // place, as a fetched row would.
    auto& value = queries.SelectList().back().value->Get();
    EXPECT_EQ(queries.GetColumnText(u"NAME"), u"---"); // empty
    value.vt = VT_NULL;
    EXPECT_EQ(queries.GetColumnText(u"NAME"), u"---");
    value.vt = VT_I4;
    value.lVal = 42;
    EXPECT_EQ(queries.GetColumnText(u"NAME"), u"42");
}

TEST(ViewQueries, TheGateLeavesOutAndReportsUnknownColumns) {
    ViewQueries queries;
    std::vector<std::u16string> refused;
    // The gate answers the text to put into the statement for a known name, or nothing for an
    // unknown one; the second function is told each refused name.
    queries.SetGate(
        [](const std::u16string& name) -> std::optional<std::u16string> {
            if (name == u"X" || name == u"Y" || name == u"TOWN") {
                return u"\"" + name + u"\"";
            }
            return std::nullopt;
        },
        [&refused](const std::u16string& name) { refused.push_back(name); });
    queries.xColumn = u"X";
    queries.yColumn = u"Y";
    queries.InitBaseColumns();
    queries.AddQueryColumn(u"X) OR (1=1", 0);
    // The gate knows only TOWN in capitals, so the lower-case name gets through because it is
    // upper-cased before the gate sees it.
    queries.AddQueryColumn(u"town", 0);
    std::u16string query;
    // A refused column does not fail the query; it is just left out.
    ASSERT_TRUE(queries.BuildRectangleQuery({0, 1, 1, 0}, query, false, false));
    EXPECT_EQ(U8(query),
              "SELECT \"X\",\"Y\",AUTOINC,\"TOWN\" FROM %IndexTab% WHERE (\"X\" BETWEEN 0 "
              "AND 1) AND (\"Y\" BETWEEN 0 AND 1) ORDER BY \"X\",\"Y\",AUTOINC");
    // One report only: AUTOINC is unknown to this gate too, yet it stands unquoted in the
    // statement and is not reported.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(U8(refused[0]), "X) OR (1=1");
}

// Blanks at the ends and letter case do not matter, but the whole name has to match: NOT_USED2 is
// a real column.
TEST(FilterTables, ColumnInUse) {
    const struct {
        const char16_t* name;
        bool inUse;
    } cases[] = {{u"", false},         {u"   ", false},
                 {u"not_used", false}, {u"  Nicht Verwendet ", false},
                 {u"NAME", true},      {u"NOT_USED2", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsColumnInUse(c.name), c.inUse) << U8(c.name);
    }
}

TEST(FilterTables, ResetAddRemoveClear) {
    VARIANT table;
    VariantInit(&table);
    ASSERT_EQ(ReshapeConditions(table, rmAddRow, 0), S_OK); // an empty holder is 0 x 10
    EXPECT_EQ(ConditionRows(table), 1);
    // Reset replaces what was there, so the row added above is gone and one row for each of the
    // three parts remains.
    ASSERT_EQ(ReshapeConditions(table, rmReset, 0), S_OK);
    ASSERT_EQ(ConditionRows(table), 3);
    EXPECT_EQ(ConditionPart(table, 0), cpShape);
    EXPECT_EQ(ConditionPart(table, 1), cpSize);
    EXPECT_EQ(ConditionPart(table, 2), cpColor);
    EXPECT_EQ(U8(CellText(table, 0, efcImagefile)), "unknown");
    // The new row goes in before the given index, which moves the shape row from 0 to 1.
    ASSERT_EQ(ReshapeConditions(table, rmAddRow, 0), S_OK);
    EXPECT_EQ(ConditionRows(table), 4);
    EXPECT_EQ(ConditionPart(table, 1), cpShape);
    EXPECT_EQ(ConditionPart(table, 0), -1); // the new row is empty
    // Removing row 0 restores shape, size, colour.
    ASSERT_EQ(ReshapeConditions(table, rmRemoveRow, 0), S_OK);
    // Clearing a part takes its row out and leaves one row for it at the end. The order becomes
    // size, colour, shape, so colour is now at 1 and the count is still 3.
    ASSERT_EQ(ReshapeConditions(table, rmClearPart, cpShape), S_OK);
    EXPECT_EQ(ConditionRows(table), 3);
    EXPECT_EQ(ConditionPart(table, 2), cpShape);
    EXPECT_EQ(RowOfPart(table, cpColor, 0), 1);
    EXPECT_EQ(CountOfPart(table, cpSize), 1);

    VARIANT model;
    // The model's layout has fields as rows and conditions as columns, so the row count becomes
    // the number of fields. Both variants hold an array afterwards and need their own
    // VariantClear.
    ASSERT_EQ(ToModelLayout(table, model, false), S_OK);
    EXPECT_EQ(ConditionRows(model), kFilterConditionFields);
    VariantClear(&model);
    VariantClear(&table);
}

TEST(ScaleRect, AboutItsCentre) {
    // The centre is (5, 5) and half the width is 5. Doubled that is 10, so left becomes 5 - 10 =
    // -5 and right 15.
    EXPECT_EQ(ScaleRect({0, 10, 10, 0}, 2.0, 2.0).left, -5);
    const RECT doubled = ScaleRect({0, 10, 10, 0}, 2.0, 2.0);
    EXPECT_EQ((std::array<LONG, 4>{doubled.left, doubled.top, doubled.right, doubled.bottom}),
              (std::array<LONG, 4>{-5, 15, 15, -5}));
    const RECT same = ScaleRect({3, 9, 7, 1}, 1.0, 1.0);
    EXPECT_EQ((std::array<LONG, 4>{same.left, same.top, same.right, same.bottom}),
              (std::array<LONG, 4>{3, 9, 7, 1}));
    // The centre is 0.5 and the doubled half width 1, so the sides are -0.5 and 1.5, which become
    // -1 and 2.
    const RECT half = ScaleRect({0, 1, 1, 0}, 2.0, 2.0); // 0.5 rounds away from zero
    EXPECT_EQ((std::array<LONG, 4>{half.left, half.top, half.right, half.bottom}),
              (std::array<LONG, 4>{-1, 2, 2, -1}));
    // The whole coordinate range doubled stays at the range's ends.
    const RECT whole = ScaleRect({INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}, 2.0, 2.0);
    // Unlimited, the sides would lie near -2^32 and 2^32, which a LONG cannot hold.
    EXPECT_EQ((std::array<LONG, 4>{whole.left, whole.top, whole.right, whole.bottom}),
              (std::array<LONG, 4>{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}));
}

} // namespace
} // namespace addressmonitor
