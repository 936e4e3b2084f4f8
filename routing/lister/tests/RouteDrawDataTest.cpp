// The drawing data of a route: sign texts of the entries, line items and symbols in the
// normal mode, the thin mode's points and ferry stretches, corridor objects with and without
// their lines, the stations of a route without results, and the VARIANT form of each.

#include "routing/lister/results/RouteDrawData.h"

#include "common/variant/VariantArray.h"
#include "platform/com/SafeArray.h"
#include "routing/lister/results/Route.h"
#include "testing/RouteListEntryTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtg::AltDrawData;
using rtg::AltDrawSource;
using rtg::CRoute;

// Frees the contents of a VARIANT at the end of its scope, including nested arrays and strings.
// Copying is barred because two owners would clear the same array twice.
struct OwnedVariant {
    VARIANT v;
    // VariantClear in the destructor needs a valid type even if no call ever wrote to v.
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

std::u16string Text(const ExtBSTR& text) {
    return text.Get() != nullptr ? std::u16string(text.Get(), text.Length()) : u"";
}

// The y axis points up: callers pass a top that is not below the bottom, as in Box(15, 5, 35, -5).
GeoRect Box(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GeoRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

// The int32 elements of an array in storage order (first index fastest), with its bounds.
std::vector<int32_t> Ints(const VARIANT& v, std::vector<LONG>* counts = nullptr) {
    std::vector<int32_t> values;
    // Anything but an array gives an empty vector, so a wrong form shows up as a failed comparison
    // and not as a crash.
    if ((v.vt & VT_ARRAY) == 0 || v.parray == nullptr) {
        return values;
    }
    size_t total = 1;
    // SafeArray dimensions are numbered from 1, not 0.
    for (UINT d = 1; d <= SafeArrayGetDim(v.parray); ++d) {
        LONG lower = 0;
        // Starting at -1 makes a dimension whose bounds can't be read count as empty. A real empty
        // dimension also has the bounds 0 and -1, which makes total 0 and skips the data access
        // below.
        LONG upper = -1;
        SafeArrayGetLBound(v.parray, d, &lower);
        SafeArrayGetUBound(v.parray, d, &upper);
        EXPECT_EQ(lower, 0);
        total *= static_cast<size_t>(upper - lower + 1);
        if (counts != nullptr) {
            // Counts are appended, so a caller that reuses its vector has to clear it first.
            counts->push_back(upper - lower + 1);
        }
    }
    void* data = nullptr;
    if (total > 0 && SUCCEEDED(SafeArrayAccessData(v.parray, &data))) {
        const auto* ints = static_cast<const int32_t*>(data);
        values.assign(ints, ints + total);
        SafeArrayUnaccessData(v.parray);
    }
    return values;
}

// Returns a bitwise copy of the element: its array or string still belongs to the outer array. The
// result must not be cleared and is valid just as long as the OwnedVariant it came from. An index
// outside the bounds gives VT_EMPTY, which a test can check like any other type.
VARIANT Element(const VARIANT& array, LONG row, LONG column) {
    // The first dimension comes first, the one whose bound is read with dimension number 1.
    std::array<LONG, 2> at{row, column};
    void* element = nullptr;
    VARIANT none;
    VariantInit(&none);
    if (SafeArrayPtrOfIndex(array.parray, at.data(), &element) != S_OK) {
        return none;
    }
    return *static_cast<VARIANT*>(element);
}

// For one-dimensional arrays only, since the API reads one index per dimension and there is a
// single one here. Ownership is as in the overload above.
VARIANT Element(const VARIANT& array, LONG index) {
    void* element = nullptr;
    VARIANT none;
    VariantInit(&none);
    if (SafeArrayPtrOfIndex(array.parray, &index, &element) != S_OK) {
        return none;
    }
    return *static_cast<VARIANT*>(element);
}

TEST(RouteDrawData, SignTextsOfEntriesAndManeuverGroups) {
    struct Case {
        const char* name;
        int32_t kind;
        uint32_t maneuverId;
        int16_t maneuverType;
        const char16_t* maneuverText;
        int32_t roadType;
        int32_t segmentType;
        const char16_t* expected;
    };
    // The rows are entries of one list and are not independent: the third shares maneuver id 1
    // with the second and gets the road text because the sign before it closed the group. A new
    // row has to fit its neighbours' ids. In the second row the blanks before the @ are dropped
    // and the rest follows on a new line after "=> ".
    const Case cases[] = {
        {"station: its node text", 1, 0, 0, u"", 0, 0, u"Depot"},
        {"junction: first part, line break, the rest", 12, 1, 5, u"A1 Nord  @Dortmund", 0, 1,
         u"A1 Nord\n=> Dortmund"},
        {"after a sign a new group starts", 12, 1, -1, u"", 0, 2, u"B 51"},
        {"toll exit: the first part only", 12, 2, 9, u"Exit 4@Hamm", 0, 1, u"Exit 4"},
        {"text without the separator counts whole", 12, 3, 7, u"Kreuz", 0, 1, u"Kreuz\n"},
        {"enter on a ramp road signs", 12, 4, 2, u"@Bonn", 5, 1, u"=> Bonn"},
        {"enter elsewhere: road text after the last slash", 12, 5, 2, u"x@y", 1, 2, u"B 51"},
        {"motorway: the whole road text", 12, 6, 0, u"", 1, 1, u"Ost/B 51"},
    };
    std::vector<rtg::RouteListEntry> entries(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        rtg::RouteListEntry& e = entries[i];
        e.m_Importance = c.kind;
        e.m_ManeuverId = c.maneuverId;
        e.m_ManeuverType = c.maneuverType;
        e.m_ManeuverText = ExtBSTR(c.maneuverText);
        e.m_RoadType = c.roadType;
        e.m_SegmentType = c.segmentType;
        // Node text and street name are the same for each entry, so the expected text shows which
        // source was chosen: "Depot" for the station, "B 51" for the part after the slash, "Ost/B
        // 51" for the whole road text.
        e.m_NodeText = ExtBSTR(u"Depot");
        e.m_StreetName = ExtBSTR(u"Ost/B 51");
    }
    // The entries go through one call, as the grouping looks across neighbours; the result has one
    // text per entry at the same index.
    const std::vector<ExtBSTR> texts = rtg::BuildSignTexts(entries);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Text(texts[i]), cases[i].expected) << cases[i].name;
    }
}

// An alternative of five entries eastwards along y = 0: a station, a road, two ferries and
// the destination station.
class DrawSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // kind x y points country man.id type text rest stay flags distance time
        const EntryRow rows[] = {
            {1, 0, 0, 0, 49, 0, 0, u"", 0, 0, u"", 0, 0},
            {12, 0, 0, 2, 49, 1, 5, u"A1", 0, 0, u"", 100, 10},
            {12, 10, 0, 3, 49, 2, 0, u"", 0, 0, u"ferry", 200, 20},
            {12, 30, 0, 2, 49, 3, 0, u"", 0, 0, u"ferry", 300, 30},
            {1, 40, 0, 0, 49, 0, 0, u"", 0, 0, u"", 400, 40},
        };
        entries = BuildRouteListEntries(rows);
        // Segment type 7 marks entries 2 and 3 as the ferries; the table above has no column for
        // it.
        entries[2].m_SegmentType = 7;
        entries[3].m_SegmentType = 7;
        // The source points at the fixture's own members, so a test can still change entries,
        // corridor objects or the tree after SetUp and the next build sees it.
        source.Entries = &entries;
        source.CorridorObjects = &corridor;
        source.Tree = &tree;
        source.RouteRect = Box(0, 0, 40, 0);
        // Matches the points the thin mode produces for these entries: a point shared by two
        // neighbouring entries is counted once.
        source.PointCount = 6;
    }

    std::vector<rtg::RouteListEntry> entries;
    std::vector<rtg::RouteCorridorObject> corridor;
    CResultListTree tree;
    AltDrawSource source;
};

TEST_F(DrawSourceTest, ThinModeJoinsAdjacentFerries) {
    AltDrawData record;
    ASSERT_TRUE(rtg::BuildThinDrawData(source, record));
    // Points: station 0; road 0; ferry 10, 20; ferry 30; destination 40. The ferries run
    // from point 2 to 4 and from 4 to 5.
    ASSERT_EQ(record.ThinPoints.size(), 6U);
    // Index 4 is where the second ferry starts; the first ferry's end at x 30 is not stored a
    // second time.
    EXPECT_EQ(record.ThinPoints[4].x, 30);
    // The stretches 2 to 4 and 4 to 5 touch at point 4 and become one pair of first and last point
    // index.
    EXPECT_EQ(record.ThinStretches, (std::vector<int32_t>{2, 5}));
    // The last ferry ending at the last point ends one earlier.
    entries[4].m_SegmentType = 7;
    // The destination is now a ferry too and starts at point 5. Its end would be index 6, but the
    // last of the six points is 5, so the joined stretch still ends there.
    AltDrawData toTheEnd;
    ASSERT_TRUE(rtg::BuildThinDrawData(source, toTheEnd));
    EXPECT_EQ(toTheEnd.ThinStretches, (std::vector<int32_t>{2, 5}));
    // More points than the alternative counts: not drawn.
    source.PointCount = 5;
    AltDrawData inconsistent;
    EXPECT_FALSE(rtg::BuildThinDrawData(source, inconsistent));
    // A count of zero is refused as well, although the entries themselves have points.
    source.PointCount = 0;
    EXPECT_FALSE(rtg::BuildThinDrawData(source, inconsistent));
}

TEST_F(DrawSourceTest, LineItemsSymbolsAndHints) {
    const std::vector<ExtBSTR> signs = rtg::BuildSignTexts(entries);
    source.SignTexts = &signs;
    AltDrawData record;
    const int32_t flags = 0x01 | 0x08 | 0x10;
    ASSERT_TRUE(rtg::BuildAltDrawData(source, Box(15, 5, 35, -5), true, flags, record));
    // Every entry has a line item; only those touching x 15..35 are filled.
    ASSERT_EQ(record.LineItems.size(), 5U);
    // Entry 1 runs from x 0 to 10, and the rectangle starts at 15. The items stay in the list
    // unfilled so that an item's index remains its entry's index.
    EXPECT_EQ(record.LineItems[0].PointCount, 0);
    // The ferry from x 10 to 30 begins outside the rectangle but keeps its three points: a line
    // that touches is taken whole, not clipped.
    EXPECT_EQ(record.LineItems[2].PointCount, 3);
    EXPECT_EQ(record.LineItems[3].PointCount, 2);
    EXPECT_EQ(record.LineItems[2].SegmentType, 7);
    // The stations lie at x 0 and 40, both outside 15 to 35.
    EXPECT_TRUE(record.StationSymbols.empty());
    // The junction of entry 1 is a navigation hint when its line is drawn.
    AltDrawData whole;
    ASSERT_TRUE(rtg::BuildAltDrawData(source, Box(-5, 5, 45, -5), false, flags, whole));
    EXPECT_EQ(whole.NavigationHints, (std::vector<int32_t>{1}));
    EXPECT_EQ(whole.LineItems[1].SymbolKind, rtg::kSignSymbol);
    // The maneuver text "A1" has no separator, so it counts whole and gets the line break, like
    // "Kreuz" in the sign text test.
    EXPECT_EQ(Text(whole.LineItems[1].Text), u"A1\n");
    EXPECT_EQ(whole.LineItems[1].PointCount, 0); // without points: start and end only
    EXPECT_EQ(whole.LineItems[1].End.x, 10);
    ASSERT_EQ(whole.StationSymbols.size(), 2U);
    // Kind 0 is the first station and 2 the last; a station in between gets 1, as the
    // stations-only test shows.
    EXPECT_EQ(whole.StationSymbols[0].Kind, 0);
    EXPECT_EQ(whole.StationSymbols[1].Kind, 2);
    // The symbol refers to the line item of its station by index; the destination is entry 4.
    EXPECT_EQ(whole.StationSymbols[1].LineItem, 4);
    // Outside both rectangles nothing is built.
    AltDrawData none;
    // The route ends at x 40 and the rectangle starts at x 100.
    EXPECT_FALSE(rtg::BuildAltDrawData(source, Box(100, 200, 200, 100), true, flags, none));
}

TEST_F(DrawSourceTest, CorridorObjectsWithAndWithoutTheirLines) {
    // The object lies at (20, 50), outside the rectangle; its route point is the station.
    corridor.push_back({});
    corridor.back().X = 20;
    corridor.back().Y = 50;
    auto station = std::make_unique<RouteListItem>(ExtBSTR(u"A"), ExtBSTR(), ExtBSTR(), 0, 0, 0);
    ExtBSTR error;
    ASSERT_EQ(tree.Insert({0, -1, -1, -1}, station, error), S_OK);
    // The object at y 50 lies outside the route's own rectangle, which is flat at y 0. The
    // corridor rectangle covers both the object and the route and overlaps the drawn rectangle.
    source.CorridorRect = Box(0, 60, 40, 0);
    const GeoRect rect = Box(-5, 10, 15, -5);
    AltDrawData withoutLines;
    rtg::BuildAltDrawData(source, rect, true, 0x02, withoutLines);
    EXPECT_TRUE(withoutLines.CorridorItems.empty());
    AltDrawData withLines;
    // With 0x04 added, the line from (20, 50) to the station at (0, 0) reaches into the rectangle,
    // and that alone gets the object listed.
    ASSERT_TRUE(rtg::BuildAltDrawData(source, rect, true, 0x02 | 0x04, withLines));
    ASSERT_EQ(withLines.CorridorItems.size(), 1U);
    EXPECT_EQ(withLines.CorridorItems[0].RouteX, 0);
    EXPECT_EQ(withLines.CorridorItems[0].RouteY, 0);
    // Inside the rectangle it is listed without a line too.
    corridor.back().X = 10;
    corridor.back().Y = 5;
    AltDrawData inside;
    ASSERT_TRUE(rtg::BuildAltDrawData(source, rect, true, 0x02, inside));
    // -1 says that no line belongs to the item; 0 could not, because it is a valid coordinate, as
    // the check of RouteX above shows.
    EXPECT_EQ(inside.CorridorItems[0].RouteX, -1);
}

// A route of two stations with its basis route calculated from the entries above.
class RouteDrawTest : public DrawSourceTest {
protected:
    void SetUp() override {
        // Has to run first: the entries it builds are copied into the route below.
        DrawSourceTest::SetUp();
        OwnedVariant list;
        CStationVector stations;
        // The stations have the same x as the first and last entry, so the route's stations and
        // its result describe the same line.
        for (int32_t x : {0, 40}) {
            tStation station;
            station.XCoord = x;
            station.Description = ExtBSTR(x == 0 ? u"Start" : u"Ziel");
            stations.push_back(station);
        }
        stations[1].MultiPoints = {{38, 1}, {42, -1}};
        stations.MakeVariant(list.v);
        route->SetRouteStations(list.v);
        // The result is written straight into alternative 0 and marked as calculated, so the tests
        // depend on no route calculation.
        rtg::AlternativeRouteData& data = route->Alternative(0);
        data.Entries = entries;
        data.RouteRect = Box(0, 0, 40, 0);
        data.PointCount = 6;
        route->SetCalculated(0, true);
        route->UpdateRects();
    }

    // Created together with the fixture and therefore ready when SetUp runs; each test gets a
    // route of its own.
    ComPtr<CRoute> route = CRoute::Create(ExtBSTR(u"Tour"));
};

TEST_F(RouteDrawTest, OutsideTheRectangleTheVariantStaysAsItWas) {
    OwnedVariant out;
    // A recognisable value, so that any write to the output by a call returning S_FALSE would be
    // noticed.
    out.v.vt = VT_I4;
    out.v.lVal = 42;
    LONG mask = 0x1F;
    LONG flags = 0x01;
    EXPECT_EQ(route->GetRouteLineData(RECT{100, 200, 200, 100}, &mask, &flags, &out.v), S_FALSE);
    EXPECT_EQ(out.v.vt, VT_I4);
    EXPECT_EQ(out.v.lVal, 42);
    rtg::RouteDrawData data;
    // A null output is refused as an argument error, not reported as nothing to draw.
    EXPECT_EQ(route->GetRouteLineDataIntern(0, 0, 1, 1, 1, &mask, &flags, nullptr), E_INVALIDARG);
}

TEST_F(RouteDrawTest, NormalFormAsVariant) {
    OwnedVariant out;
    LONG mask = 0x1F;
    LONG flags = 0x01 | 0x08 | 0x10;
    ASSERT_EQ(route->GetRouteLineData(RECT{-5, 5, 45, -5}, &mask, &flags, &out.v), S_OK);
    // The mask is passed in and out: five alternatives were asked for, and the bit that comes back
    // is that of alternative 0, the one with a result.
    EXPECT_EQ(mask, 1);
    std::vector<LONG> counts;
    ASSERT_EQ(out.v.vt, VT_ARRAY | VT_VARIANT);
    LONG rows = 0;
    SafeArrayGetUBound(out.v.parray, 1, &rows);
    // An upper bound of 4 means five rows, one per alternative asked for; those not drawn keep an
    // empty cell.
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(Element(out.v, 1, 0).vt, VT_EMPTY); // alternative 1 not drawn
    const VARIANT parts = Element(out.v, 0, 0);
    ASSERT_EQ(parts.vt, VT_ARRAY | VT_VARIANT);
    // In the line array the field is the first index and the line item the second, hence
    // Element(lines, field, 2).
    const VARIANT lines = Element(parts, 0);
    // Line item 2 (the first ferry): its points, count, segment type, line kind, symbol,
    // text, country, reserved.
    EXPECT_EQ(Ints(Element(lines, 0, 2)), (std::vector<int32_t>{10, 0, 20, 0, 30, 0}));
    const int32_t expected[] = {3, 7, 7, 0};
    for (LONG field = 1; field <= 4; ++field) {
        EXPECT_EQ(Element(lines, field, 2).lVal, expected[field - 1]) << field;
    }
    EXPECT_EQ(Element(lines, 6, 2).lVal, 49);
    // Four values per symbol: line item, x, y and kind. The second symbol reads 4, 40, 0, 2: the
    // destination at (40, 0) with kind 2.
    EXPECT_EQ(Ints(Element(parts, 1), &counts), (std::vector<int32_t>{0, 0, 0, 0, 4, 40, 0, 2}));
    EXPECT_EQ(counts, (std::vector<LONG>{4, 2}));
    EXPECT_EQ(Ints(Element(parts, 2)), (std::vector<int32_t>{1}));
    // Ints appends to counts, and the two sizes of the symbol array are still in it.
    counts.clear();
    Ints(Element(parts, 3), &counts);
    // Without corridor objects the part is still an array, with an empty second dimension.
    EXPECT_EQ(counts, (std::vector<LONG>{2, 0})); // no corridor lines asked: two fields
    EXPECT_EQ(Element(parts, 4).vt, VT_EMPTY);
}

TEST_F(RouteDrawTest, QuickInfosFromTheRoutesTemplate) {
    // "@1" is replaced by the entry's distance in kilometres: entry 3 has the distance 300 and
    // gives "0.3 km".
    ASSERT_EQ(route->put_QuickInfoText(ExtBSTR(u"@1 km").Get()), S_OK);
    OwnedVariant out;
    LONG mask = 1;
    LONG flags = 0x41;
    ASSERT_EQ(route->GetRouteLineData(RECT{-5, 5, 45, -5}, &mask, &flags, &out.v), S_OK);
    // Part 5 holds the quick infos: index 0 of the first dimension is the entry's number, index 1
    // its text.
    const VARIANT infos = Element(Element(out.v, 0, 0), 5);
    LONG items = 0;
    SafeArrayGetUBound(infos.parray, 2, &items);
    ASSERT_EQ(items, 4); // one per entry
    EXPECT_EQ(Element(infos, 0, 3).lVal, 3);
    EXPECT_EQ(std::u16string(Element(infos, 1, 3).bstrVal), u"0.3 km");
}

TEST_F(RouteDrawTest, ThinFormAsVariant) {
    OwnedVariant out;
    LONG mask = 1;
    // With 0x80 set, the cells of a row hold the points and the ferry stretches directly, not the
    // array of parts of the normal form.
    LONG flags = 0x81;
    ASSERT_EQ(route->GetRouteLineData(RECT{-5, 5, 45, -5}, &mask, &flags, &out.v), S_OK);
    std::vector<LONG> counts;
    // The points are x, y pairs. The first pair appears twice because the station and the road
    // after it both start at (0, 0).
    EXPECT_EQ(Ints(Element(out.v, 0, 0), &counts),
              (std::vector<int32_t>{0, 0, 0, 0, 10, 0, 20, 0, 30, 0, 40, 0}));
    EXPECT_EQ(counts, (std::vector<LONG>{2, 6}));
    EXPECT_EQ(Ints(Element(out.v, 0, 1)), (std::vector<int32_t>{2, 5}));
}

TEST_F(RouteDrawTest, StationsOnlyFormAsVariant) {
    // Drops the result that SetUp stored, since this form is for a route that has stations but no
    // calculated alternative.
    route->ClearAll();
    OwnedVariant list;
    CStationVector stations;
    // Three stations give one in the middle, so both the kind for a stop on the way and that for
    // the destination can be checked.
    for (int32_t x : {0, 20, 40}) {
        tStation station;
        station.XCoord = x;
        station.Description = ExtBSTR(x == 40 ? u"Ziel" : u"S");
        if (x == 40) {
            station.MultiPoints = {{38, 1}, {42, -1}};
        }
        stations.push_back(station);
    }
    stations.MakeVariant(list.v);
    route->SetRouteStations(list.v);
    OwnedVariant out;
    LONG mask = 0;
    LONG flags = 512;
    // The rectangle starts at x 15, so the station at 0 is left out and row 0 is the one at 20.
    ASSERT_EQ(route->GetRouteLineData(RECT{15, 5, 45, -5}, &mask, &flags, &out.v), S_OK);
    LONG upper = 0;
    SafeArrayGetUBound(out.v.parray, 1, &upper);
    ASSERT_EQ(upper, 1); // the stations at 20 and 40
    EXPECT_EQ(std::u16string(Element(out.v, 1, 0).bstrVal), u"Ziel");
    EXPECT_EQ(Element(out.v, 0, 1).lVal, 20);
    // The kind is stored as a short, so it is read through iVal, unlike the x value in lVal.
    EXPECT_EQ(Element(out.v, 0, 3).iVal, 1);
    EXPECT_EQ(Element(out.v, 1, 3).iVal, 2);
    // A station without extra points gets an empty cell, not an empty array.
    EXPECT_EQ(Element(out.v, 0, 4).vt, VT_EMPTY);
    std::vector<LONG> counts;
    // Here the point is the first index and the coordinate the second, so storage holds both x
    // values before both y values: 38, 42, then 1, -1. The line points of the other forms are
    // stored as x, y pairs.
    EXPECT_EQ(Ints(Element(out.v, 1, 4), &counts), (std::vector<int32_t>{38, 42, 1, -1}));
    EXPECT_EQ(counts, (std::vector<LONG>{2, 2}));
    // Set again because the flags are passed by pointer to the call above.
    flags = 512;
    EXPECT_EQ(route->GetRouteLineData(RECT{100, 200, 200, 100}, &mask, &flags, &out.v), S_FALSE);
}

} // namespace
