// The geo searches and object commands of the street and town layers on a recording
// recordset: the query texts, the rectangle and candidate paths, candidate filtering, the
// nearest search's block reading and the commands' tables.

#include "kernel/layers/builtin/LayerGeoSearch.h"

#include "common/bstr/ExtBSTR.h"
#include "common/variant/VariantArray.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/StreetRecord.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "platform/com/SafeArray.h"
#include "testing/doubles/RecordingGeoRecordset.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using fixtures::CandidateRow;
using fixtures::RecordingGeoRecordset;
using fixtures::TableCell;

// Runs the real search code with just the supply of recordsets replaced. All searches of one
// object share one recordset, so its sources, fetches and closes add up over several calls.
class TestSearch final : public CLayerGeoSearchImpl {
public:
    explicit TestSearch(GeoSearchKind kind) : CLayerGeoSearchImpl(kind) {}
    ComPtr<RecordingGeoRecordset> recordset = MakeComObject<RecordingGeoRecordset>();
    bool noRecordset = false;

protected:
    // QueryInterface adds a reference for the caller, while the member keeps its own, so a test
    // can still inspect the recordset after the search has closed it. With noRecordset set the
    // caller gets null, as from a layer that has nothing to query.
    void GetRecordset(IGeoRecordset** out) override {
        *out = nullptr;
        if (!noRecordset) {
            recordset->QueryInterface(IID_IGeoRecordset, reinterpret_cast<void**>(out));
        }
    }
};

// Cuts each UTF-16 unit down to one char, which is right for the ASCII texts compared here and
// would garble others.
std::string Narrow(const std::u16string& text) {
    return {text.begin(), text.end()};
}

// The table's (field, row) cell as a number, and its type.
struct Cell {
    VARTYPE vt;
    int64_t value;
};
Cell At(VARIANT& table, int32_t field, int32_t row) {
    const VariantArray array(table);
    const VARIANT v = array.GetAt(field, row);
    // An unsigned cell is widened through ulVal, so 0xFFFFFFF0 reads as 4294967280 and not as -16.
    // Any other type is read as lVal, so the number means something just for VT_I4 and VT_UI4
    // cells.
    return {v.vt, v.vt == VT_UI4 ? static_cast<int64_t>(v.ulVal) : v.lVal};
}

// Owns one VARIANT and clears it at the end of its scope, together with an array it may hold.
// Copying is deleted because two owners would destroy the same array twice.
class Variant {
public:
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT v;
    // Result tables are indexed field first, so what VariantArray counts as rows are the fields
    // here, and its columns are the found objects.
    int32_t Fields() { return VariantArray(v).Rows(); }
    int32_t Rows() { return VariantArray(v).Columns(); }
};

// No answers are prepared, so the searches find nothing and their return values are ignored; the
// cases compare the query text alone. The rhombus has diagonal edges, so it asks for its bounding
// rectangle and two more columns, from which the candidates are filtered afterwards.
TEST(LayerGeoSearch, QueryTextsOfTheStreetAndTownKinds) {
    struct Case {
        GeoSearchKind kind;
        const char* name;
        std::vector<POINT> polygon; // a polygon search, or the ellipse rectangle as two points
        bool ellipse;
        const char* query;
    };
    const Case cases[] = {
        {GeoSearchKind::Street,
         "street rectangle",
         {{10, 20}, {30, 20}, {30, 5}, {10, 5}},
         false,
         "SELECT IDHIGH, IDLOW WHERE CATEGORY IN (1,255) AND RECTANGLE IS (10,20,30,5) AND "
         "MAPLEVEL IS 0;"},
        {GeoSearchKind::Town,
         "town rectangle",
         {{-5, -7}, {-5, 9}, {8, 9}, {8, -7}},
         false,
         "SELECT IDHIGH, IDLOW WHERE CATEGORY IN (0,255) AND RECTANGLE IS (-5,9,8,-7) AND "
         "MAPLEVEL IS 0;"},
        {GeoSearchKind::Street,
         "street ellipse",
         {{10, 20}, {30, 5}},
         true,
         "SELECT IDHIGH, IDLOW WHERE CATEGORY IN (1,255) AND ELLIPSE IS (10,20,30,5) AND "
         "MAPLEVEL IS 0;"},
        // The query language takes a rectangle from its upper left to its lower right corner.
        {GeoSearchKind::Town,
         "town ellipse named from its lower right corner",
         {{30, 5}, {10, 20}},
         true,
         "SELECT IDHIGH, IDLOW WHERE CATEGORY IN (0,255) AND ELLIPSE IS (10,20,30,5) AND "
         "MAPLEVEL IS 0;"},
        {GeoSearchKind::Town,
         "town rhombus",
         {{0, 10}, {10, 0}, {0, -10}, {-10, 0}},
         false,
         "SELECT IDHIGH, IDLOW, POINTS, REFERENCEPOINT WHERE CATEGORY IN (0,255) AND RECTANGLE "
         "IS (-10,10,10,-10) AND MAPLEVEL IS 0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSearch search(c.kind);
        Variant result;
        if (c.ellipse) {
            // The two points go into the RECT unsorted. The case starting at (30, 5) therefore
            // passes left 30 and right 10, and the search itself has to put the corners in order
            // as (10,20,30,5).
            search.EllipseSearch(
                RECT{c.polygon[0].x, c.polygon[0].y, c.polygon[1].x, c.polygon[1].y}, &result.v);
        } else {
            std::vector<POINT> points = c.polygon;
            search.PolygonSearch(points.data(), static_cast<LONG>(points.size()), &result.v);
        }
        ASSERT_EQ(search.recordset->sources.size(), 1U);
        EXPECT_EQ(Narrow(search.recordset->sources[0]), c.query);
        // The recordset must be closed even though the query brought no rows.
        EXPECT_EQ(search.recordset->closes, 1);
    }
    TestSearch street(GeoSearchKind::Street);
    Variant result;
    // The requested count becomes both bounds of NUMELEMENTS. The radius depends on the kind, 30
    // for streets and 1000 for towns, and the search limit spans the full 32-bit range in both
    // directions.
    street.NearestSearch(POINT{100, -200}, 5, &result.v);
    ASSERT_EQ(street.recordset->sources.size(), 1U);
    EXPECT_EQ(Narrow(street.recordset->sources[0]),
              "SELECT * WHERE CATEGORY IN (1,255) AND POINT IS (100,-200) RADIUS IS 30 "
              "NUMELEMENTS IN (5,5) SEARCHLIMIT IS (-2147483648,2147483647,2147483647,"
              "-2147483648) AND MAPLEVEL IS 0;");
    TestSearch town(GeoSearchKind::Town);
    Variant townResult;
    town.NearestSearch(POINT{1, 2}, 3, &townResult.v);
    EXPECT_EQ(Narrow(town.recordset->sources.at(0)),
              "SELECT * WHERE CATEGORY IN (0,255) AND POINT IS (1,2) RADIUS IS 1000 "
              "NUMELEMENTS IN (3,3) SEARCHLIMIT IS (-2147483648,2147483647,2147483647,"
              "-2147483648) AND MAPLEVEL IS 0;");

    // The object commands name the whole handle, the low half taken as unsigned.
    TestSearch commands(GeoSearchKind::Street);
    BSTR text = nullptr;
    POINT point{};
    // High 1 and low -1 give 4294967296 + 4294967295 = 8589934591. High -1 and low 2 give
    // -4294967296 + 2 = -4294967294, so the sign comes from the high half alone. No object
    // answers, so the text stays null and needs no freeing.
    commands.GetDescription(1, -1, 0, &text);
    commands.GetReferencePoint(-1, 2, &point);
    EXPECT_EQ(Narrow(commands.recordset->sources.at(0)),
              "SELECT DESCRIPTION WHERE ID IS \"8589934591\"");
    EXPECT_EQ(Narrow(commands.recordset->sources.at(1)),
              "SELECT REFERENCEPOINT WHERE ID IS \"-4294967294\"");
}

// Tries the four corners from each start and in both directions, eight orders in all. Their edges
// all run parallel to an axis, so each order must lead to the same direct query, whose table is
// handed on without a filter.
TEST(LayerGeoSearch, RectangleCornersInBoundaryOrderTakeTheRectangleQuery) {
    const std::vector<POINT> ring = {{10, 5}, {30, 5}, {30, 20}, {10, 20}};
    const char* const rectangle = "SELECT IDHIGH, IDLOW WHERE CATEGORY IN (1,255) AND RECTANGLE "
                                  "IS (10,20,30,5) AND MAPLEVEL IS 0;";
    for (int reverse = 0; reverse < 2; ++reverse) {
        for (size_t start = 0; start < 4; ++start) {
            SCOPED_TRACE(testing::Message() << "reverse " << reverse << " start " << start);
            std::vector<POINT> points;
            for (size_t i = 0; i < 4; ++i) {
                // Adding 4 keeps the unsigned difference from dropping below zero. In reverse from
                // start 1 the corners are 1, 0, 3, 2.
                const size_t k = reverse != 0 ? (start + 4 - i) % 4 : (start + i) % 4;
                points.push_back(ring[k]);
            }
            TestSearch search(GeoSearchKind::Street);
            search.recordset->answers = {
                RecordingGeoRecordset::Table({{TableCell::Long(0), TableCell::Long(7)},
                                              {TableCell::Long(1), TableCell::Long(8)}})};
            Variant result;
            ASSERT_EQ(search.PolygonSearch(points.data(), 4, &result.v), S_OK);
            EXPECT_EQ(Narrow(search.recordset->sources.at(0)), rectangle);
            EXPECT_EQ(result.Fields(), 2);
            EXPECT_EQ(result.Rows(), 2);
            // One fetch with -1 brings both rows at once, and the table keeps the two fields the
            // recordset delivered.
            EXPECT_EQ(search.recordset->fetches, std::vector<LONG>{-1});
        }
    }
    // The same corners in crossing order have diagonal edges.
    std::vector<POINT> crossing = {ring[0], ring[2], ring[1], ring[3]};
    TestSearch search(GeoSearchKind::Street);
    Variant result;
    EXPECT_EQ(search.PolygonSearch(crossing.data(), 4, &result.v), E_FAIL);
    EXPECT_NE(Narrow(search.recordset->sources.at(0)).find("POINTS, REFERENCEPOINT"),
              std::string::npos);
}

// The query finds candidates by rectangle, and the polygon test then decides on each row. One
// point inside is enough, as (10, 10) in the first row shows. The reference point counts just for
// rows without points: the second row is dropped although its reference (0, 0) lies inside.
TEST(LayerGeoSearch, CandidatesAreFilteredByTheirPointsOrTheirReferencePoint) {
    // A pentagon around (0, 0) of radius about 100.
    std::vector<POINT> pentagon = {{0, 100}, {95, 31}, {59, -81}, {-59, -81}, {-95, 31}};
    TestSearch search(GeoSearchKind::Town);
    search.recordset->answers = {RecordingGeoRecordset::Table(
        fixtures::CandidateRows({
            {{0, 1}, std::vector<int32_t>{500, 500, 10, 10}, std::nullopt}, // a point inside
            {{0, 2}, std::vector<int32_t>{500, 500, 600, 600}, u"0,0"},     // points outside
            {{0, 3}, std::nullopt, u"5,-5"},                                // reference inside
            {{0, 4}, std::nullopt, u"500,5"},                               // reference outside
            {{0, 5}, std::nullopt, std::nullopt},                           // nothing to test
            {{0, -6}, std::vector<int32_t>{1, 1, 7}, std::nullopt},         // odd value ignored
        }),
        4)};
    Variant result;
    ASSERT_EQ(search.PolygonSearch(pentagon.data(), 5, &result.v), S_OK);
    // The filtered table gets a third field that the recordset did not deliver, the low half once
    // more as an unsigned number. Kept rows stay in the order of the candidates.
    ASSERT_EQ(result.Fields(), 3);
    ASSERT_EQ(result.Rows(), 3);
    const int64_t lows[] = {1, 3, -6};
    for (int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(At(result.v, 0, row).vt, VT_I4);
        EXPECT_EQ(At(result.v, 1, row).value, lows[row]);
        EXPECT_EQ(At(result.v, 1, row).vt, VT_I4);
        EXPECT_EQ(At(result.v, 2, row).vt, VT_UI4);
        // For the low half -6 the unsigned field holds 4294967290.
        EXPECT_EQ(At(result.v, 2, row).value,
                  static_cast<int64_t>(static_cast<uint32_t>(lows[row])));
    }
}

TEST(LayerGeoSearch, EmptyAnswersOfTheDirectAndTheCandidateQueries) {
    // A rectangle that finds nothing: the recordset's failure, the caller's value kept.
    std::vector<POINT> rectangle = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    TestSearch direct(GeoSearchKind::Street);
    Variant result;
    // The 77 is a marker: it shows whether a failing search writes to the caller's variant.
    result.v.vt = VT_I4;
    result.v.lVal = 77;
    EXPECT_EQ(direct.PolygonSearch(rectangle.data(), 4, &result.v), E_FAIL);
    EXPECT_EQ(result.v.vt, VT_I4);
    EXPECT_EQ(result.v.lVal, 77);
    // A candidate query that finds nothing clears the result.
    std::vector<POINT> triangle = {{0, 0}, {10, 0}, {5, 10}};
    TestSearch candidates(GeoSearchKind::Street);
    // The variant still holds the marker from the direct search, so VT_EMPTY proves that the
    // candidate path clears the result before it fails. Callers cannot rely on one behaviour for
    // both paths.
    EXPECT_EQ(candidates.PolygonSearch(triangle.data(), 3, &result.v), E_FAIL);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    // Candidates found, none kept: S_OK with nothing.
    TestSearch none(GeoSearchKind::Street);
    // The point (50, 50) lies outside the triangle and there is no reference point to fall back
    // on, so the single candidate is dropped.
    none.recordset->answers = {RecordingGeoRecordset::Table(
        {{TableCell::Long(0), TableCell::Long(1), TableCell::Longs({50, 50}), TableCell::Empty()}},
        4)};
    EXPECT_EQ(none.PolygonSearch(triangle.data(), 3, &result.v), S_OK);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    // Without a recordset nothing is asked and the result is untouched.
    TestSearch closed(GeoSearchKind::Town);
    closed.noRecordset = true;
    result.v.vt = VT_I4;
    EXPECT_EQ(closed.PolygonSearch(rectangle.data(), 4, &result.v), E_FAIL);
    EXPECT_EQ(closed.NearestSearch(POINT{}, 5, &result.v), E_FAIL);
    EXPECT_EQ(result.v.vt, VT_I4);
}

// A polyline is kept when it crosses the cut; the first row does so at (50, 50). A row without
// points is judged by its reference point, and there the cut counts as an endless line: (500, 500)
// is kept although the cut ends at (100, 100).
TEST(LayerGeoSearch, CutLinesKeepCrossedPolylinesAndReferencePointsOnTheLine) {
    std::vector<POINT> line = {{0, 0}, {100, 100}};
    TestSearch search(GeoSearchKind::Town);
    search.recordset->answers = {RecordingGeoRecordset::Table(
        {{TableCell::Long(0), TableCell::Long(1), TableCell::Longs({0, 100, 100, 0}),
          TableCell::Empty()}, // crosses
         {TableCell::Long(0), TableCell::Long(2), TableCell::Longs({200, 0, 300, 0}),
          TableCell::Empty()}, // apart
         {TableCell::Long(0), TableCell::Long(3), TableCell::Empty(),
          TableCell::Text(u"500,500")}, // on the extension of the line: kept
         {TableCell::Long(0), TableCell::Long(4), TableCell::Empty(),
          TableCell::Text(u"100,-50")}}, // off the line
        4)};
    Variant result;
    ASSERT_EQ(search.IntersectionSearch(line.data(), 2, &result.v), S_OK);
    ASSERT_EQ(result.Rows(), 2);
    EXPECT_EQ(At(result.v, 1, 0).value, 1);
    EXPECT_EQ(At(result.v, 1, 1).value, 3);

    // A vertical cut keeps a reference point within 1000 of its line, a horizontal one within
    // 100000.
    std::vector<POINT> vertical = {{0, 0}, {0, 10}};
    std::vector<POINT> horizontal = {{0, 0}, {10, 0}};
    struct Case {
        std::vector<POINT>* cut;
        const char16_t* reference;
        bool kept;
    };
    // The references lie 5 units before the start of the cut, so a measure to the cut itself would
    // be longer than the one to its line. At exactly 1000 or 100000 the row is still kept, and one
    // unit more drops it.
    const Case cases[] = {{&vertical, u"1000,-5", true},
                          {&vertical, u"1001,-5", false},
                          {&horizontal, u"-5,100000", true},
                          {&horizontal, u"-5,100001", false}};
    for (const Case& c : cases) {
        TestSearch one(GeoSearchKind::Town);
        one.recordset->answers = {
            RecordingGeoRecordset::Table({{TableCell::Long(0), TableCell::Long(1),
                                           TableCell::Empty(), TableCell::Text(c.reference)}},
                                         4)};
        Variant out;
        ASSERT_EQ(one.IntersectionSearch(c.cut->data(), 2, &out.v), S_OK);
        // Both outcomes return S_OK, so a dropped row shows just in the variant staying empty.
        EXPECT_EQ(out.v.vt != VT_EMPTY, c.kept) << Narrow(c.reference);
    }

    // One point is no line; no point drops every row.
    TestSearch single(GeoSearchKind::Street);
    // The count is checked before a query is sent, which the empty list of sources confirms.
    EXPECT_EQ(single.IntersectionSearch(line.data(), 1, &result.v), E_INVALIDARG);
    EXPECT_TRUE(single.recordset->sources.empty());
    TestSearch empty(GeoSearchKind::Street);
    empty.recordset->answers = {
        RecordingGeoRecordset::Table({{TableCell::Long(0), TableCell::Long(1),
                                       TableCell::Longs({0, 0, 5, 5}), TableCell::Text(u"0,0")}},
                                     4)};
    // With a count of zero a null pointer is accepted. The prepared row has both points and a
    // reference at the origin, yet neither can be near a line that has no points.
    EXPECT_EQ(empty.IntersectionSearch(nullptr, 0, &result.v), S_OK);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
}

// A missing number counts as 0 and blanks around a number are ignored. A text without a comma sets
// x alone, so "56" becomes (56, 0), while ",7" leaves x at 0. A null text is read like an empty
// one.
TEST(LayerGeoSearch, ReferencePointTexts) {
    struct Case {
        const char16_t* text;
        POINT point;
    };
    const Case cases[] = {{u"12,-34", {12, -34}},
                          {u"56", {56, 0}},
                          {u"", {0, 0}},
                          {u",7", {0, 7}},
                          {u" 3 , 4 ", {3, 4}}};
    for (const Case& c : cases) {
        const ExtBSTR text(c.text);
        const POINT p = CLayerGeoSearchImpl::ParsePointText(text.Get());
        EXPECT_EQ(p.x, c.point.x) << Narrow(c.text);
        EXPECT_EQ(p.y, c.point.y) << Narrow(c.text);
    }
    EXPECT_EQ(CLayerGeoSearchImpl::ParsePointText(nullptr).x, 0);
}

// Each town is measured and written with the same argument 0, so the buffer fits its bytes
// exactly. The records then follow each other without gaps, and the block is given their number so
// that a reader knows where to stop.
std::vector<uint8_t> PackedTowns(const std::vector<TownRecord>& towns) {
    std::vector<uint8_t> bytes;
    for (const TownRecord& town : towns) {
        std::vector<uint8_t> one(static_cast<size_t>(town.GetSerializedSize(0)));
        town.Serialize(one.data(), 0);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return fixtures::PackedBlock(static_cast<int32_t>(towns.size()), bytes);
}

TownRecord Town(int64_t handle, int32_t x, int32_t y) {
    TownRecord town;
    town.m_handle = handle;
    town.m_x = x;
    town.m_y = y;
    return town;
}

// The requested count of 2 is the size of a block and no limit on the result: two fetches of 2
// bring two towns and then one, and all three become rows. The fields are the high half, the
// signed low half, the distance and the unsigned low half.
TEST(LayerGeoSearch, NearestTownsArriveInBlocksWithTheirRoundedDistances) {
    TestSearch search(GeoSearchKind::Town);
    search.recordset->answers = {RecordingGeoRecordset::Packed(PackedTowns(
                                     {Town((int64_t{3} << 32) | 0xFFFFFFF0, 3, 4), Town(9, 1, 1)})),
                                 RecordingGeoRecordset::Packed(PackedTowns({Town(10, 0, 0)}))};
    Variant result;
    ASSERT_EQ(search.NearestSearch(POINT{0, 0}, 2, &result.v), S_OK);
    EXPECT_EQ(search.recordset->fetches, (std::vector<LONG>{2, 2}));
    ASSERT_EQ(result.Fields(), 4);
    ASSERT_EQ(result.Rows(), 3);
    EXPECT_EQ(At(result.v, 0, 0).value, 3);
    // The low half has its top bit set, so the signed field shows -16 and the unsigned one
    // 4294967280 for the same bits.
    EXPECT_EQ(At(result.v, 1, 0).value, static_cast<int32_t>(0xFFFFFFF0));
    // From (0, 0) to (3, 4) the distance is exactly 5.
    EXPECT_EQ(At(result.v, 2, 0).value, 5);
    EXPECT_EQ(At(result.v, 3, 0).vt, VT_UI4);
    EXPECT_EQ(At(result.v, 3, 0).value, 0xFFFFFFF0);
    EXPECT_EQ(At(result.v, 2, 1).value, 1); // sqrt(2) rounded
    EXPECT_EQ(At(result.v, 1, 2).value, 10);
    EXPECT_EQ(search.recordset->closes, 1);
}

// The distance goes to the nearest spot on the polyline and not to one of its points. From (50, 7)
// straight down to (50, 0) it is 7, while both ends of the street are about 50 away.
TEST(LayerGeoSearch, NearestStreetsMeasureToTheirPolyline) {
    StreetRecord street;
    street.m_handle = (int64_t{49} << 32) | 5;
    street.m_points = {{0, 0}, {100, 0}};
    street.m_name = "Weg";
    // The buffer must be sized by the record itself before Serialize fills it, since name and
    // points make its length vary.
    std::vector<uint8_t> bytes(static_cast<size_t>(street.GetSerializedSize(0)));
    street.Serialize(bytes.data(), 0);
    TestSearch search(GeoSearchKind::Street);
    search.recordset->answers = {RecordingGeoRecordset::Packed(fixtures::PackedBlock(1, bytes))};
    Variant result;
    ASSERT_EQ(search.NearestSearch(POINT{50, 7}, 5, &result.v), S_OK);
    EXPECT_EQ(search.recordset->fetches, std::vector<LONG>{5});
    ASSERT_EQ(result.Rows(), 1);
    EXPECT_EQ(At(result.v, 0, 0).value, 49);
    EXPECT_EQ(At(result.v, 2, 0).value, 7);
}

// The search must stop by itself when a block holds no records. If it trusted the recordset to
// report its end, this loop would run forever. The counts 0 and INT32_MIN are the edge cases for
// the block size.
TEST(LayerGeoSearch, NearestSearchEndsOnABlockWithoutRecords) {
    for (const LONG maxResults : {LONG{0}, LONG{INT32_MIN}, LONG{5}}) {
        SCOPED_TRACE(maxResults);
        TestSearch search(GeoSearchKind::Street);
        // A recordset that never reports its end and answers empty blocks forever.
        search.recordset->answers = {RecordingGeoRecordset::Packed(fixtures::PackedBlock(0, {}))};
        search.recordset->keepAnswering = true;
        Variant result;
        // S_FALSE goes with a real table of four fields and no rows, so a caller can read its
        // bounds without a special case.
        ASSERT_EQ(search.NearestSearch(POINT{}, maxResults, &result.v), S_FALSE);
        EXPECT_EQ(search.recordset->fetches.size(), 1U);
        // INT32_MIN has no positive counterpart in 32 bits and is fetched as INT32_MAX. The test
        // picks it out first because abs would overflow on it. A count of 0 is passed on as 0.
        EXPECT_EQ(search.recordset->fetches[0],
                  maxResults == INT32_MIN ? INT32_MAX : std::abs(maxResults));
        EXPECT_EQ(result.Fields(), 4);
        EXPECT_EQ(result.Rows(), 0);
    }
    // Nothing found at all: S_FALSE and the empty four-field table.
    TestSearch none(GeoSearchKind::Town);
    Variant result;
    EXPECT_EQ(none.NearestSearch(POINT{}, 5, &result.v), S_FALSE);
    EXPECT_EQ(result.Fields(), 4);
    EXPECT_EQ(result.Rows(), 0);
    // With no answer at all the search ends before its first fetch.
    EXPECT_TRUE(none.recordset->fetches.empty());
}

TEST(LayerGeoSearch, DispatchSearchesTakeATableOfAtLeastFourPoints) {
    TestSearch search(GeoSearchKind::Street);
    // Builds a table with one row for each point and x and y as its two columns, so here the
    // objects run along the first dimension, unlike in the result tables. SafeArrayPutElement
    // copies the cell, and the caller owns the returned array.
    auto table = [](int32_t rows) {
        SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0}, {2, 0}};
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_ARRAY | VT_VARIANT;
        v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
        const int32_t xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        for (LONG r = 0; r < rows; ++r) {
            for (LONG c = 0; c < 2; ++c) {
                VARIANT cell;
                VariantInit(&cell);
                cell.vt = VT_I4;
                cell.lVal = xy[r % 4][c];
                LONG at[2] = {r, c};
                SafeArrayPutElement(v.parray, at, &cell);
            }
        }
        return v;
    };
    Variant three;
    // Three points are refused here although PolygonSearch itself accepts a triangle; the lower
    // limit of four belongs to the dispatch entry.
    three.v = table(3);
    Variant result;
    EXPECT_EQ(search.DispatchPolygonSearch(three.v, &result.v), E_INVALIDARG);
    EXPECT_TRUE(search.recordset->sources.empty());
    Variant four;
    four.v = table(4);
    search.DispatchPolygonSearch(four.v, &result.v);
    ASSERT_EQ(search.recordset->sources.size(), 1U);
    EXPECT_NE(Narrow(search.recordset->sources[0]).find("RECTANGLE IS (0,10,10,0)"),
              std::string::npos);

    // A scripting client may hand the table by reference: as a variant or as the array itself.
    // A reference to anything else is no point table.
    const auto invoke = [&](VARIANT argument) {
        Variant out;
        // One positional argument and no named ones, sent to dispatch identifier 1. The argument
        // is a plain copy of the VARIANT struct, so whatever it refers to still belongs to the
        // caller.
        DISPPARAMS params{&argument, nullptr, 1, 0};
        return InvokeLayerGeoSearch(search, 1, params, &out.v);
    };
    // Emptied so that the count of 2 below covers just the two calls by reference.
    search.recordset->sources.clear();
    VARIANT byVariant;
    VariantInit(&byVariant);
    // Both references borrow the table from four, which stays its owner. They must not be cleared
    // or freed here.
    byVariant.vt = VT_BYREF | VT_VARIANT;
    byVariant.pvarVal = &four.v;
    invoke(byVariant);
    VARIANT byArray;
    VariantInit(&byArray);
    byArray.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    byArray.pparray = &four.v.parray;
    invoke(byArray);
    ASSERT_EQ(search.recordset->sources.size(), 2U);
    // Both forms of reference must lead to the same query text, so they are resolved to the same
    // points.
    EXPECT_EQ(search.recordset->sources[1], search.recordset->sources[0]);
    LONG number = 4;
    VARIANT byLong;
    VariantInit(&byLong);
    byLong.vt = VT_BYREF | VT_I4;
    byLong.plVal = &number;
    // The address of a LONG read as an array would give nonsense, so the type has to be checked
    // before the reference is followed. No further query is sent.
    EXPECT_EQ(invoke(byLong), E_INVALIDARG);
    EXPECT_EQ(search.recordset->sources.size(), 2U);
}

TEST(LayerGeoSearch, TheStreetModelsDispatchSearchRefusesAReferenceToAnythingButATable) {
    ComPtr<ILayerGeoSearchDispatch> street;
    // The same refusal is tested through the Invoke of the model class instead of the helper
    // function. No map is opened on the model, so the argument check cannot depend on one.
    ASSERT_EQ(
        CreateComInstance<CStreetModel>(nullptr, IID_ILayerGeoSearchDispatch, street.PutVoid()),
        S_OK);
    LONG number = 4;
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BYREF | VT_I4;
    argument.plVal = &number;
    DISPPARAMS params{&argument, nullptr, 1, 0};
    Variant result;
    // Identifiers 1 and 2 both expect a point table as their argument.
    for (const DISPID search : {1, 2}) {
        EXPECT_EQ(street->Invoke(search, IID_NULL, 0, DISPATCH_METHOD, &params, &result.v, nullptr,
                                 nullptr),
                  E_INVALIDARG)
            << search;
    }
}

TEST(LayerGeoSearch, DescriptionsAndReferencePoints) {
    // The three modes give the same text, and the returned string belongs to the caller, who frees
    // it.
    for (const LONG mode : {0, 1, -1}) {
        TestSearch search(GeoSearchKind::Street);
        search.recordset->answers = {
            RecordingGeoRecordset::Table({{TableCell::Text(u"Langer Weg")}}, 1)};
        BSTR text = nullptr;
        ASSERT_EQ(search.GetDescription(0, 1, mode, &text), S_OK);
        EXPECT_EQ(Narrow(std::u16string(text, SysStringLen(text))), "Langer Weg");
        SysFreeString(text);
    }
    // No such object: S_OK with a null text; the point unchanged.
    TestSearch none(GeoSearchKind::Town);
    BSTR text = SysAllocString(u"old");
    // GetDescription overwrites the pointer with null and does not free the former string. Without
    // this second pointer the string could no longer be released.
    BSTR old = text;
    EXPECT_EQ(none.GetDescription(0, 99, 0, &text), S_OK);
    EXPECT_EQ(text, nullptr);
    SysFreeString(old);
    POINT point{4, 5};
    EXPECT_EQ(none.GetReferencePoint(0, 99, &point), S_OK);
    EXPECT_EQ(point.x, 4);
    EXPECT_EQ(point.y, 5);

    TestSearch reference(GeoSearchKind::Town);
    // The point still holds (4, 5) from before, so a y of 0 shows that a text with one number sets
    // both coordinates.
    reference.recordset->answers = {RecordingGeoRecordset::Table({{TableCell::Text(u"17")}}, 1)};
    EXPECT_EQ(reference.GetReferencePoint(0, 1, &point), S_OK);
    EXPECT_EQ(point.x, 17);
    EXPECT_EQ(point.y, 0);
    VARIANT nothing;
    VariantInit(&nothing);
    EXPECT_EQ(reference.TextSearch(0, nullptr, &nothing), E_NOTIMPL);

    TestSearch closed(GeoSearchKind::Town);
    closed.noRecordset = true;
    EXPECT_EQ(closed.GetDescription(0, 1, 0, &text), E_FAIL);
}

// Each row of the table leads to one query for the rectangle of its object, and the answers are
// united. Here y grows upwards, so top takes the larger value and bottom the smaller.
TEST(LayerGeoSearch, TheBoundingRectangleOfTheObjectsOfAnyResultTable) {
    const auto answers = [] {
        return std::vector<RecordingGeoRecordset::Answer>{
            RecordingGeoRecordset::Table({{TableCell::Text(u"1,10,5,2")}}, 1),
            RecordingGeoRecordset::Table({{TableCell::Text(u"3,20,8,-4")}}, 1)};
    };
    // The three tables name the same objects 1 and 2 and must give the same union and the same two
    // queries. The extra numbers 5 and 9 play no part in it.
    VARIANT tables[] = {fixtures::IdTable({{0, 1}, {0, 2}}),
                        fixtures::FilteredTable({{0, 1}, {0, 2}}),
                        fixtures::NearestTable({{{0, 1}, 5}, {{0, 2}, 9}})};
    for (VARIANT& table : tables) {
        TestSearch search(GeoSearchKind::Street);
        search.recordset->answers = answers();
        RECT r{};
        ASSERT_EQ(search.GetMinimalBoundingRect(table, &r), S_OK);
        // (1, 10, 5, 2) and (3, 20, 8, -4) unite to left 1, top 20, right 8 and bottom -4.
        EXPECT_EQ(r.left, 1);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.right, 8);
        EXPECT_EQ(r.bottom, -4);
        EXPECT_EQ(search.recordset->sources.size(), 2U);
        EXPECT_EQ(Narrow(search.recordset->sources[1]), "SELECT MBR WHERE ID IS \"2\"");
        // The loop variable is a reference, so this frees the array in the list itself.
        VariantClear(&table);
    }
    // No rows: the empty union.
    TestSearch empty(GeoSearchKind::Street);
    Variant noRows;
    noRows.v = fixtures::IdTable({});
    RECT r{};
    ASSERT_EQ(empty.GetMinimalBoundingRect(noRows.v, &r), S_OK);
    // The union starts inside out, with left and bottom at the maximum and top and right at the
    // minimum, so that the first rectangle replaces all four sides. Without rows this start value
    // is what the caller gets, along with S_OK.
    EXPECT_EQ(r.left, INT32_MAX);
    EXPECT_EQ(r.top, INT32_MIN);
    EXPECT_EQ(r.right, INT32_MIN);
    EXPECT_EQ(r.bottom, INT32_MAX);
    // An empty MBR text widens the union with (0, 0, 0, 0).
    TestSearch blank(GeoSearchKind::Town);
    blank.recordset->answers = {RecordingGeoRecordset::Table({{TableCell::Text(u"5,10,8,2")}}, 1),
                                RecordingGeoRecordset::Table({{TableCell::Text(u"")}}, 1)};
    Variant two;
    two.v = fixtures::IdTable({{0, 1}, {0, 2}});
    ASSERT_EQ(blank.GetMinimalBoundingRect(two.v, &r), S_OK);
    // Against zeros, left falls from 5 to 0 and bottom from 2 to 0, while top 10 and right 8 are
    // already larger.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 8);
    EXPECT_EQ(r.bottom, 0);
    // A one-dimensional array and a one-field table are refused.
    Variant vector;
    vector.v.vt = VT_ARRAY | VT_VARIANT;
    vector.v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);
    EXPECT_EQ(empty.GetMinimalBoundingRect(vector.v, &r), E_INVALIDARG);
    Variant oneField;
    // One field cannot hold both halves of a handle, so no query could be formed from it.
    oneField.v = fixtures::MakeTable({{TableCell::Long(1)}}, 1);
    EXPECT_EQ(empty.GetMinimalBoundingRect(oneField.v, &r), E_INVALIDARG);
}

} // namespace
