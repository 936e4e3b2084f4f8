// Where the drawing data put a route's station symbols: a station that ends a leg is written
// onto the leg's last segment entry, whose position is where that segment begins, so its
// symbol stands at the end of the entry's polyline; a station entry of its own stands at its
// position.

#include "routing/lister/results/RouteDrawData.h"

#include "testing/RouteListEntryTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RouteStationSymbols, AStationAtTheEndOfASegmentStandsWhereItsPolylineEnds) {
    // kind x y points country man.id type text rest stay flags distance time
    const EntryRow rows[] = {
        {1, 0, 0, 0, 49, 0, 0, u"", 0, 0, u"", 0, 0},      // start: an entry of its own
        {12, 0, 0, 3, 49, 1, 0, u"", 0, 0, u"", 100, 10},  // road 0 .. 20
        {1, 20, 0, 4, 49, 2, 0, u"", 0, 0, u"", 200, 20},  // via reached by segment 20 .. 50
        {1, 50, 0, 0, 49, 0, 0, u"", 0, 0, u"", 200, 20},  // via passed without road
        {12, 50, 0, 2, 49, 3, 0, u"", 0, 0, u"", 300, 30}, // road 50 .. 60
        {1, 60, 0, 3, 49, 4, 0, u"", 0, 0, u"", 400, 40},  // destination: segment 60 .. 80
    };
    const std::vector<rtg::RouteListEntry> entries = BuildRouteListEntries(rows);
    std::vector<rtg::RouteCorridorObject> corridor;
    CResultListTree tree;
    rtg::AltDrawSource source;
    source.Entries = &entries;
    source.CorridorObjects = &corridor;
    source.Tree = &tree;
    source.RouteRect.ExtendByPoint(0, 0);
    source.RouteRect.ExtendByPoint(80, 0);
    GeoRect all;
    all.left = -10;
    all.top = 10;
    all.right = 90;
    all.bottom = -10;

    rtg::AltDrawData record;
    ASSERT_TRUE(rtg::BuildAltDrawData(source, all, false, 0x01 | 0x10, record));
    struct Expected {
        LONG x;
        int32_t lineItem;
        int16_t kind;
    };
    const Expected expected[] = {{0, 0, 0}, {50, 2, 1}, {50, 3, 1}, {80, 5, 2}};
    ASSERT_EQ(record.StationSymbols.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const rtg::StationSymbol& symbol = record.StationSymbols[i];
        EXPECT_EQ(symbol.X, expected[i].x) << "station " << i;
        EXPECT_EQ(symbol.Y, 0) << "station " << i;
        EXPECT_EQ(symbol.LineItem, expected[i].lineItem) << "station " << i;
        EXPECT_EQ(symbol.Kind, expected[i].kind) << "station " << i;
    }
}

} // namespace
