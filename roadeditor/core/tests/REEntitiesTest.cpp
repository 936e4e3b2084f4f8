/*
 * Checks the plain row types of the road editor tables: the state of a new row, copying, equality,
 * sorting and the conversion of stored columns to network keys. The tests work in memory and need
 * no database.
 */
#include "roadeditor/core/REEntities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(REEntities, NewEntityHasNoKeyNullFieldsAndItsTable) {
    const RESegmentAttribute attribute;
    EXPECT_EQ(attribute.AutoID, 0);
    EXPECT_STREQ(attribute.TableName().CStr(), "RESegmentAttribute");
    EXPECT_TRUE(attribute.Dir1ValueBool.isNull);
    EXPECT_TRUE(attribute.Dir2ValueInt.isNull);
    EXPECT_TRUE(attribute.Dir1ValueFloat.isNull);
    EXPECT_TRUE(attribute.Dir2ValueString.isNull);
    EXPECT_TRUE(attribute.REPeriodAutoID.isNull);

    const REPeriod period;
    EXPECT_STREQ(period.TableName().CStr(), "REPeriod");
    EXPECT_FALSE(period.IsRecurrent);
    // Gathers the flags of the nullable columns; IsRecurrent is checked above by itself because it
    // is a plain value.
    for (const bool isNull :
         {period.BeginTime.isNull, period.EndTime.isNull, period.Frequence.isNull,
          period.Duration.isNull, period.Reference.isNull, period.BeginMonth.isNull,
          period.BeginDay.isNull, period.Months.isNull}) {
        EXPECT_TRUE(isNull);
    }
    EXPECT_STREQ(RETeleporter().TableName().CStr(), "RETeleporter");
    EXPECT_STREQ(RETeleporterAttribute().TableName().CStr(), "RETeleporterAttribute");
    EXPECT_STREQ(RESegment().TableName().CStr(), "RESegment");
    const REAttributeSet set;
    EXPECT_STREQ(set.TableName().CStr(), "REAttributeSet");
    EXPECT_TRUE(set.Description.isNull);
}

TEST(REEntities, CopyKeepsKeyAndTableAssignmentCopiesFields) {
    RESegment a;
    a.AutoID = 17;
    a.ToY = -5;
    a.CountryCode = 276;
    const RESegment copy(a);
    EXPECT_EQ(copy.AutoID, 17);
    EXPECT_STREQ(copy.TableName().CStr(), "RESegment");
    RESegment b;
    b = a;
    EXPECT_EQ(b.AutoID, 17);
    EXPECT_EQ(b.ToY, -5);
    EXPECT_EQ(b.CountryCode, 276);

    REAttributeSet set;
    set.AutoID = 3;
    set.Description.Set(WideString(u"d"));
    // The reference makes the next line an assignment of the object to itself, which must not lose
    // the description.
    REAttributeSet& same = set;
    set = same;
    EXPECT_EQ(set.AutoID, 3);
    EXPECT_FALSE(set.Description.isNull);
}

TEST(REEntities, EqualityIgnoresKeyOnly) {
    RESegment a;
    a.SnippetTileID = 9;
    RESegment b = a;
    // Rows that differ in AutoID alone must still compare equal, so that a row without a key can
    // be matched with a stored one.
    b.AutoID = 99;
    EXPECT_TRUE(a == b);
    b.ToY = 1;
    EXPECT_FALSE(a == b);

    RETeleporter t;
    RETeleporter u = t;
    u.AutoID = 4;
    EXPECT_TRUE(t == u);
    u.ToNodeN = 2;
    EXPECT_FALSE(t == u);
}

TEST(REEntities, SegmentLessComparesUnsignedAndGroupsRows) {
    using Row = std::pair<RESegment, int>;
    Row low, high;
    // Unsigned, 0x7FFF comes before 0x8000. Read as a signed 16-bit number 0x8000 would be -32768
    // and sort first. The tile numbers below test the same at 32 bits.
    low.first.CountryCode = 0x7FFF;
    high.first.CountryCode = 0x8000;
    EXPECT_TRUE(SegmentLess(low, high));
    EXPECT_FALSE(SegmentLess(high, low));

    low.first.CountryCode = high.first.CountryCode = 1;
    low.first.SnippetTileID = 0x7FFFFFFFU;
    high.first.SnippetTileID = 0x80000000U;
    EXPECT_TRUE(SegmentLess(low, high));
    EXPECT_FALSE(SegmentLess(high, low));
    // std::sort requires that a row is not less than itself.
    EXPECT_FALSE(SegmentLess(low, low));

    // The rows are mixed on purpose; after sorting, equal segments must stand next to each other.
    std::vector<Row> rows{high, low, high, low};
    std::sort(rows.begin(), rows.end(), SegmentLess<int>);
    EXPECT_EQ(rows[0].first.SnippetTileID, rows[1].first.SnippetTileID);
    EXPECT_EQ(rows[2].first.SnippetTileID, rows[3].first.SnippetTileID);
}

TEST(REEntities, SnippetEdgeMovesOffset254IntoTheNextTile) {
    RESegment s;
    s.CountryCode = 40;
    s.SnippetTileID = (3U << 16) | 7U;
    s.SnippetX1 = 10;
    s.SnippetY1 = 20;
    s.SnippetX2 = 11;
    s.SnippetY2 = 21;
    const CUniqueEdge edge = s.GetSnippetEdge();
    // No offset is 254 here, so tile and offsets come through unchanged.
    EXPECT_EQ(uint32_t{edge.tileNumber}, s.SnippetTileID);
    EXPECT_EQ(edge.from.x, 10);
    EXPECT_EQ(edge.to.y, 21);

    RETeleporter t;
    t.FromNodeCountryCode = 40;
    t.FromNodeTileID = (3U << 16) | 7U;
    t.FromNodeX = 254;
    t.FromNodeY = 5;
    const auto nodes = t.GetTeleporterNodes();
    // x 254 is the border shared with the next tile: column 3 becomes 4, row 7 stays, and x turns
    // into 0.
    EXPECT_EQ(uint32_t{nodes.first.tileNumber}, (4U << 16) | 7U);
    EXPECT_EQ(nodes.first.offset.x, 0);
    EXPECT_EQ(int16_t{nodes.first.level}, 40);
}
