/*
 * Checks the geo search against small map files that the tests write into a temporary directory:
 * form searches, nearest searches, and lookups by handle or by edge. Add writes and opens a map,
 * Search builds a CGeoSearch over the maps added so far, and the hits are compared as ordered
 * lists of handles. Expected handles come from Handle, which packs tile, index within the tile,
 * data set id and name part, so they follow from an object's place in its map description. The
 * snippet cache tests need no files and pass hand-encoded line records straight to
 * SearchSnippetCache.
 */
#include "kernel/geoaccess/cursors/GeoSearch.h"

#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/cursors/SuperSegmentExpander.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/tests/GeoSearchTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace geosearch;
using geofixture::MapDescription;
using geofixture::TileDescription;
using geofixture::TileNumber;

namespace {

constexpr int16_t kMain = 7;
// Width and height of a level-1 tile in map units: column 10 starts at x 2540, so a local x of 100
// there is 2640 on the map.
constexpr int32_t kT = 254;

// Tile (10, 10): an area square, a line at y 200, Alpha (two bracketed parts) at (2550, 2550),
// Beta at (2640, 2640) and a point of type 15 beside Beta; tile (11, 10): a line from its west
// border.
MapDescription MainMap() {
    // A tile lists its areas, then its lines, then its points, and handles number each of these
    // lists from 0: Alpha is point 0 and Beta point 1. A point starts with its category, so a
    // search limited to category 3 drops Alpha with its 2.
    return {.dataSetId = kMain,
            .tiles = {{10,
                       10,
                       {{2, {{20, 20}, {60, 20}, {60, 60}, {20, 60}}}},
                       {{1, {{10, 200}, {200, 200}}}},
                       {{2, "Alpha[North][South]", 10, 10},
                        {3, "Beta", 100, 100},
                        {3, "Skip", 120, 120, 15}}},
                      {11, 10, {}, {{1, {{0, 100}, {100, 100}}}}, {}}}};
}

// Keeps the order of the list, so comparing with an expected vector also checks the order of the
// hits and that none comes twice.
std::vector<ObjectHandle> Handles(GeoResultList& list) {
    std::vector<ObjectHandle> handles;
    for (uint32_t i = 0; i < list.GetCount(); ++i) {
        handles.push_back(list.HandleAt(i));
    }
    return handles;
}

// A part of -1 means the whole object and reads back as 255 from GetHandleNamePart.
ObjectHandle Handle(uint16_t column, uint16_t row, int32_t index, uint16_t dataSet,
                    int8_t part = -1) {
    return MakeObjectHandle(TileNumber(column, row), index, dataSet, part);
}

class GeoSearchTest : public ::testing::Test {
protected:
    void SetUp() override { m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini")); }

    // The order of the Add calls is the order of the files in the search. ASSERT_* cannot be used
    // in a function that returns a value, hence the EXPECT: a map that fails to open is reported
    // with its path, but still joins the list.
    CDataAccess* Add(const std::string& path, const MapDescription& description) {
        const std::string full = m_tree / path;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        geofixture::WriteTestMap(*m_cache, Wide(full), description);
        m_files.push_back(std::make_unique<CDataAccess>(0, m_cache.get()));
        EXPECT_EQ(m_files.back()->Open(Wide(full)), 0) << path;
        m_list.push_back(m_files.back().get());
        return m_files.back().get();
    }
    // Call this after the last Add. The search gets the raw array and the count as they are now; a
    // later push_back may move the array, and the count would not include the new file.
    std::unique_ptr<CGeoSearch> Search() {
        return std::make_unique<CGeoSearch>(m_list.data(), static_cast<uint32_t>(m_list.size()));
    }
    // A rectangle search of points.
    std::vector<ObjectHandle> Points(const GeoRectF& rect, uint8_t level = 1, bool perName = false,
                                     uint16_t minCategory = 0, uint16_t maxCategory = 15) {
        GeoResultList list(kPoints, kPointHandles);
        // FormSearch takes a rectangle as four doubles in the order left, top, right, bottom. The
        // y axis points up, so top is normally the larger of the two y values.
        const double r[4] = {rect.left, rect.top, rect.right, rect.bottom};
        EXPECT_EQ(Search()->FormSearch(kFormRectangle, minCategory, maxCategory, list, r, nullptr,
                                       0, perName, level),
                  0);
        return Handles(list);
    }

    // Members are destroyed from last to first: the open files go before the cache they were
    // given, and the cache before the temporary directory. Keep this order when adding members.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    std::vector<std::unique_ptr<CDataAccess>> m_files;
    std::vector<CDataAccess*> m_list;
};

const ObjectHandle kAlpha = Handle(10, 10, 0, kMain);
const ObjectHandle kBeta = Handle(10, 10, 1, kMain);

// Far from the origin, so that every coarse level has tiles other than tile 0: Alpha at
// (1066900, 1066900) and Beta at (1066910, 1066910).
MapDescription CoarseLevel1() {
    // Tile 4200 starts at 4200 * 254 = 1066800; the local 100 and 110 give the two positions.
    return {.dataSetId = kMain,
            .tiles = {{4200, 4200, {}, {}, {{2, "Alpha", 100, 100}, {3, "Beta", 110, 110}}}}};
}
const ObjectHandle kFarAlpha = Handle(4200, 4200, 0, kMain);
const ObjectHandle kFarBeta = Handle(4200, 4200, 1, kMain);

TEST_F(GeoSearchTest, FormSearchRefusesWhatItCannotServe) {
    Add("map.lv1", MainMap());
    auto search = Search();
    const double rect[4] = {0, 10000, 10000, 0};
    const qorlib::CPointF polygon[] = {{0, 0}, {10000, 0}, {0, 10000}};

    GeoResultList points(kPoints, kPointHandles);
    // The list starts with three entries so that a list left alone can be told from one that was
    // emptied. The inverted category range 5 to 4 is refused before the list is touched.
    points.Resize(3, true);
    EXPECT_EQ(search->FormSearch(kFormRectangle, 5, 4, points, rect, nullptr, 0, false, 1),
              kCannotSearch);
    EXPECT_EQ(points.GetCount(), 3u); // untouched

    // Areas take neither an ellipse nor a polygon, a rectangle needs its bounds, a polygon with a
    // count of 0 is refused, and 4 is no known form. Unlike the inverted category range above,
    // these refusals empty the list.
    struct Case {
        int32_t kind, form, formKind;
        const double* rect;
        const qorlib::CPointF* polygon;
        uint16_t count;
    } cases[] = {
        {kAreas, kAreaHandles, kFormEllipse, rect, nullptr, 0},
        {kAreas, kAreaHandles, kFormPolygon, nullptr, polygon, 3},
        {kPoints, kPointHandles, kFormRectangle, nullptr, nullptr, 0},
        {kPoints, kPointHandles, kFormPolygon, nullptr, polygon, 0},
        {kPoints, kPointHandles, 4, rect, polygon, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.formKind);
        GeoResultList list(c.kind, c.form);
        list.Resize(2, true);
        EXPECT_EQ(search->FormSearch(c.formKind, 0, 15, list, c.rect, c.polygon, c.count, false, 1),
                  kCannotSearch);
        EXPECT_EQ(list.GetCount(), 0u);
    }
    // Another kind finds nothing.
    GeoResultList other(7, 7);
    // An unknown kind is not an error: the result is 0, yet the two old entries must be gone.
    other.Resize(2, true);
    EXPECT_EQ(search->FormSearch(kFormRectangle, 0, 15, other, rect, nullptr, 0, false, 1), 0);
    EXPECT_EQ(other.GetCount(), 0u);
}

TEST_F(GeoSearchTest, PointsOnTheFormsBoundaryAreFound) {
    Add("map.lv1", MainMap());
    struct Case {
        GeoRectF rect;
        std::vector<ObjectHandle> expected;
    } cases[] = {
        {{2600, 2640, 2640, 2600}, {kBeta}},     // Beta on the top right corner
        {{2640, 2600, 2600, 2640}, {kBeta}},     // the same, given inverted
        {{2550, 2600, 2639.5, 2550}, {kAlpha}},  // Alpha on the left and bottom sides
        {{2700, 2800, 2800, 2700}, {}},          // nothing: 0 and an empty list
        {{0, 10000, 10000, 0}, {kAlpha, kBeta}}, // the type-15 point never counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top);
        EXPECT_EQ(Points(c.rect), c.expected);
    }
    // Both ends of the category range are included, so 3 to 3 still finds Beta while Alpha, of
    // category 2, drops out.
    EXPECT_EQ(Points({0, 10000, 10000, 0}, 1, false, 3, 3), std::vector<ObjectHandle>{kBeta});

    // Ellipse with the centre (2630, 2640), a = 10, b = 5: Beta lies on it.
    GeoResultList list(kPoints, kPointHandles);
    // Beta is 10 to the right of the centre and level with it: (10 / 10)^2 + (0 / 5)^2 = 1,
    // exactly on the curve.
    const double bounds[4] = {2620, 2645, 2640, 2635};
    EXPECT_EQ(Search()->FormSearch(kFormEllipse, 0, 15, list, bounds, nullptr, 0, false, 1), 0);
    EXPECT_EQ(Handles(list), std::vector<ObjectHandle>{kBeta});
    // With the right side at 2639 the centre moves to x 2629.5 and a shrinks to 9.5. Beta is then
    // 10.5 away and outside. The list still holds Beta from the search before, so the count of 0
    // also shows that a search clears old hits.
    const double beside[4] = {2620, 2645, 2639, 2635};
    EXPECT_EQ(Search()->FormSearch(kFormEllipse, 0, 15, list, beside, nullptr, 0, false, 1), 0);
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(GeoSearchTest, PerNameGivesOneHandlePerBracketedPart) {
    Add("map.lv1", MainMap());
    const GeoRectF aroundAlpha{2540, 2560, 2560, 2540};
    const std::vector<ObjectHandle> parts = Points(aroundAlpha, 1, true);
    // Asserted rather than expected, because the next lines index the vector and would read past
    // its end if a part were absent.
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(GetHandleNamePart(parts[0]), 0);
    EXPECT_EQ(GetHandleNamePart(parts[1]), 1);
    const std::vector<ObjectHandle> whole = Points(aroundAlpha, 1, false);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(GetHandleNamePart(whole[0]), 255);
    // Beta has no bracketed part: one handle also per name.
    EXPECT_EQ(Points({2600, 2640, 2640, 2600}, 1, true), std::vector<ObjectHandle>{kBeta});
}

TEST_F(GeoSearchTest, AreasMeetTheRectangleOrHoldItsCorner) {
    Add("map.lv1", MainMap());
    // The area covers 2560..2600 in x and y.
    struct Case {
        // Left, top, right, bottom as doubles, so that -3e9, below the 32-bit minimum of
        // -2147483648, can be passed at all. In the first case 2570..2580 lies wholly within
        // 2560..2600 and no sides cross, so only a test of the rectangle's corner against the
        // outline can find the area.
        double rect[4];
        size_t hits;
    } cases[] = {
        {{2570, 2590, 2580, 2580}, 1}, // inside the area: found by the corner
        {{2590, 2620, 2620, 2590}, 1}, // crossing its corner
        {{2610, 2620, 2620, 2610}, 0},
        // Reaching far west beyond the integer range, stopping short of the area: its corner
        // cannot lie inside any outline.
        {{-3e9, 2700, 2550, 2500}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect[0]);
        GeoResultList list(kAreas, kAreaHandles);
        EXPECT_EQ(Search()->FormSearch(kFormRectangle, 0, 15, list, c.rect, nullptr, 0, false, 1),
                  0);
        ASSERT_EQ(list.GetCount(), c.hits);
        if (c.hits != 0) {
            EXPECT_EQ(list.HandleAt(0), Handle(10, 10, 0, kMain));
        }
    }
}

TEST_F(GeoSearchTest, PolygonTouchingATileAtItsEdgeVisitsIt) {
    Add("map.lv1", MainMap());
    // The polygon's right edge lies on the border of columns 10 and 11, where the line of
    // tile (11, 10) starts.
    const qorlib::CPointF polygon[] = {
        {2700, 2600}, {11 * kT, 2600}, {11 * kT, 2700}, {2700, 2700}};
    // The line starts at local (0, 100), on the map (11 * 254, 10 * 254 + 100) = (2794, 2640), and
    // meets the polygon's right side in that one point. If the border counted for column 10 alone,
    // tile (11, 10) would be left out and the list would be empty. The line of tile (10, 10) lies
    // at y 2740, above the polygon.
    GeoResultList list(kLines, kLineHandles);
    EXPECT_EQ(Search()->FormSearch(kFormPolygon, 0, 15, list, nullptr, polygon, 4, false, 1), 0);
    EXPECT_EQ(Handles(list), std::vector<ObjectHandle>{Handle(11, 10, 0, kMain)});
}

TEST_F(GeoSearchTest, CoarseLevelsArePairedByPathAndMatchedInLevel1) {
    // The coarse coordinates below fit a unit that is four times larger with each level. At level
    // 3 a unit is 16: 262 * 254 * 16 + 133 * 16 = 1066896, within one such unit of Beta at
    // 1066910. At level 5 it is 256: 16 * 254 * 256 + 103 * 256 = 1066752, within one unit of
    // Alpha at 1066900.
    Add("a/b/map.lv1", CoarseLevel1());
    // Level 3 holds Beta, level 5 Alpha; the unpaired level-3 file holds Beta too.
    Add("a/b/map.lv3",
        {.dataSetId = kMain, .tiles = {{262, 262, {}, {}, {{3, "Beta", 133, 133}}}}});
    // No level-1 file shares this path, so its Beta has nothing to be matched in, and level 3
    // yields one handle instead of two.
    Add("a/b/other.lv3", {.dataSetId = 8, .tiles = {{262, 262, {}, {}, {{3, "Beta", 133, 133}}}}});
    // The handles of coarse hits name the level-1 object, so they carry the level-1 file's data
    // set id also when the coarse file has one of its own.
    Add("a/b/map.lv5", {.dataSetId = 9, .tiles = {{16, 16, {}, {}, {{2, "Alpha", 103, 103}}}}});
    const GeoRectF rect{1066500, 1067300, 1067300, 1066500};
    struct Case {
        uint8_t level;
        std::vector<ObjectHandle> expected;
    } cases[] = {
        {0, {kFarAlpha, kFarBeta}}, // level 0 searches level 1
        {1, {kFarAlpha, kFarBeta}},
        {3, {kFarBeta}},
        {9, {kFarAlpha}}, // the coarsest level searched is 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.level});
        EXPECT_EQ(Points(rect, c.level), c.expected);
    }
    // Lines are searched at level 1 whatever the level.
    Add("c/map.lv1", MainMap());
    // Level 3 is asked for, although c/ has no level-3 file. The count of 2 comes from c/map.lv1
    // alone, since the far maps hold no lines.
    GeoResultList lines(kLines, kLineHandles);
    const double r[4] = {0, 10000, 10000, 0};
    EXPECT_EQ(Search()->FormSearch(kFormRectangle, 0, 15, lines, r, nullptr, 0, false, 3), 0);
    EXPECT_EQ(lines.GetCount(), 2u);
}

TEST_F(GeoSearchTest, FileNameClassesAreSkippedCaseSensitively) {
    const std::string names[] = {"h_water.lv1", "s_x.lv1", "f_x.lv1",
                                 "m12x.lv1",    "f07.lv1", "Height.lv1"};
    // The files all hold the same Beta and differ only in their data set id, 20 to 25 in the order
    // of the names. The id in the handle thus tells which file was searched: 25 is Height.lv1,
    // whose capital H keeps it out of the skipped classes.
    int16_t dataSet = 20;
    for (const std::string& name : names) {
        Add(name, {.dataSetId = dataSet++, .tiles = {{10, 10, {}, {}, {{3, "Beta", 100, 100}}}}});
    }
    EXPECT_EQ(Points({0, 10000, 10000, 0}), std::vector<ObjectHandle>{Handle(10, 10, 0, 25)});
}

TEST_F(GeoSearchTest, StreetAcrossFiveTilesIsOneHit) {
    Add("map.lv1", {.dataSetId = 3, .tiles = geofixture::Street(10, 14, 20, 100, 50, 60)});
    const double rect[4] = {0, 100000, 100000, 0};
    // The same five pieces are asked for in three ways: as streets they join into one hit with
    // five edges, as line handles they are five hits, and as first snippets five hits again,
    // beginning with the westernmost tile (10, 20).
    GeoResultList streets(kStreets, kStreets);
    EXPECT_EQ(Search()->FormSearch(kFormRectangle, 0, 15, streets, rect, nullptr, 0, false, 1), 0);
    ASSERT_EQ(streets.GetCount(), 1u);
    EXPECT_EQ(streets.SuperSegmentAt(0).edges.size(), 5u);
    EXPECT_EQ(streets.SuperSegmentAt(0).value, 0);

    GeoResultList pieces(kLines, kLineHandles);
    EXPECT_EQ(Search()->FormSearch(kFormRectangle, 0, 15, pieces, rect, nullptr, 0, false, 1), 0);
    EXPECT_EQ(pieces.GetCount(), 5u);

    GeoResultList first(kLines, kLines);
    EXPECT_EQ(Search()->FormSearch(kFormRectangle, 0, 15, first, rect, nullptr, 0, false, 1), 0);
    ASSERT_EQ(first.GetCount(), 5u);
    EXPECT_EQ(uint32_t{first.SnippetAt(0).tileNumber}, TileNumber(10, 20));
}

// A line reader standing on a line record of two points; the bytes live in the holder.
std::unique_ptr<CLineReader> LineOn(std::vector<uint8_t>& holder, fixtures::Point a,
                                    fixtures::Point b) {
    // The reader works on these bytes in place, so the vector must outlive it and must not be
    // resized while it is in use.
    holder = fixtures::EncodeLineV1({.points = {a, b}});
    auto line = std::make_unique<CLineReader_v1>(nullptr, nullptr, 0);
    line->SetTileData(holder.data(), holder.data() + holder.size());
    EXPECT_EQ(line->MoveFirst(), 0);
    return line;
}

// The snippet cache of a nearest search: a street met again moves forward only when nearer.
TEST(GeoSearchSnippetCache, NearerPieceMovesTheStreet) {
    // A search over no files is enough here, because the lines are passed in by hand.
    CGeoSearch search(nullptr, 0);
    GeoResultList list(kLines, kLines);
    SuperSegmentExpander unused;
    std::vector<uint8_t> bytesA, bytesB;
    const auto streetA = LineOn(bytesA, {10, 10}, {20, 20});
    const auto streetB = LineOn(bytesB, {30, 30}, {40, 40});
    const uint32_t tile = TileNumber(1, 1);
    // True means that the street is new and false that it was already known. The result does not
    // tell whether its distance changed, as the calls below show.
    EXPECT_TRUE(search.SearchSnippetCache(list, tile, 1, 0, *streetA, 5, 100, unused));
    EXPECT_TRUE(search.SearchSnippetCache(list, tile, 1, 1, *streetB, 5, 50, unused));
    auto order = [&search] {
        std::vector<std::pair<uint64_t, double>> hits;
        for (const CGeoSearch::Hit& hit : search.Hits()) {
            hits.emplace_back(hit.value, hit.distance);
        }
        return hits;
    };
    using Order = std::vector<std::pair<uint64_t, double>>;
    // Hits are ordered by rising distance, not by arrival: street 1 came second but is nearer with
    // 50.
    EXPECT_EQ(order(), (Order{{1, 50}, {0, 100}}));
    // Street 0 comes back three times. 80 improves on 100 but stays behind the 50 of street 1; 30
    // improves on 80 and moves it to the front; 90 is worse than 30 and is ignored.
    EXPECT_FALSE(search.SearchSnippetCache(list, tile, 1, 0, *streetA, 7, 80, unused));
    EXPECT_EQ(order(), (Order{{1, 50}, {0, 80}}));
    EXPECT_FALSE(search.SearchSnippetCache(list, tile, 1, 0, *streetA, 7, 30, unused));
    EXPECT_EQ(order(), (Order{{0, 30}, {1, 50}}));
    EXPECT_FALSE(search.SearchSnippetCache(list, tile, 1, 0, *streetA, 7, 90, unused));
    EXPECT_EQ(order(), (Order{{0, 30}, {1, 50}}));
    // A form search (distance -1) never changes a known street.
    EXPECT_FALSE(search.SearchSnippetCache(list, tile, 1, 1, *streetB, -1, -1, unused));
    // As a plain number -1 is less than 50, so a comparison without a check for it would move
    // street 1 to the front.
    EXPECT_EQ(order(), (Order{{0, 30}, {1, 50}}));
}

// Streets are looked up turned, first snippets as they stand; a street whose expansion finds
// nothing is still reported by its piece.
TEST(GeoSearchSnippetCache, OrientationOfTheLookup) {
    std::vector<uint8_t> bytesReversed, bytesForward;
    const auto reversed = LineOn(bytesReversed, {20, 20}, {10, 10});
    const auto forward = LineOn(bytesForward, {10, 10}, {20, 20});
    const uint32_t tile = TileNumber(1, 1);
    SuperSegmentExpander unbound; // finds nothing
    CGeoSearch streets(nullptr, 0);
    GeoResultList streetList(kStreets, kStreets);
    // Turned round, this line runs from (10, 10) to (20, 20), just as the next one does, so the
    // second call meets a known street.
    EXPECT_TRUE(streets.SearchSnippetCache(streetList, tile, 1, 0, *reversed, -1, -1, unbound));
    EXPECT_FALSE(streets.SearchSnippetCache(streetList, tile, 1, 0, *forward, -1, -1, unbound));
    streets.Deliver(streetList, nullptr, -1.0);
    ASSERT_EQ(streetList.GetCount(), 1u);
    ASSERT_EQ(streetList.SuperSegmentAt(0).edges.size(), 1u);
    // The reader's line began at (20, 20). An edge starting at (10, 10) shows that the turned form
    // is what was stored and delivered.
    EXPECT_EQ(streetList.SuperSegmentAt(0).edges[0].from, XYNOffset(10, 10, 0));

    // First snippets keep their direction, so the same two lines make two separate entries and
    // both calls return true.
    CGeoSearch snippets(nullptr, 0);
    GeoResultList snippetList(kLines, kLines);
    EXPECT_TRUE(snippets.SearchSnippetCache(snippetList, tile, 1, 0, *reversed, -1, -1, unbound));
    EXPECT_TRUE(snippets.SearchSnippetCache(snippetList, tile, 1, 0, *forward, -1, -1, unbound));
}

// Nearest search --------------------------------------------------------------------------------

struct Nearest {
    // The vectors run in parallel: distances[i] belongs to handles[i].
    std::vector<ObjectHandle> handles;
    std::vector<double> distances;
};

class GeoNearestTest : public GeoSearchTest {
protected:
    // Makes a new search and a new list on each call, so no hit carries over between runs. A
    // radius of 0 sets no bound, and a null limit searches everywhere.
    Nearest Run(qorlib::CPointF point, uint16_t minCount, uint16_t maxCount, bool keepTies = false,
                uint32_t radius = 0, uint8_t level = 1, const GeoRectI* limit = nullptr) {
        GeoResultList list(kPoints, kPointHandles);
        Nearest result;
        Search()->NearestSearch(&point, 0, 15, minCount, maxCount, list, result.distances, keepTies,
                                false, radius, level, limit);
        result.handles = Handles(list);
        return result;
    }
};

TEST_F(GeoNearestTest, UnservedRequestsChangeNothing) {
    Add("map.lv1", MainMap());
    auto search = Search();
    const qorlib::CPointF point{2600, 2600};
    for (int32_t kind : {kPoints, kAreas}) {
        GeoResultList list(kind, kind + kHandleForm);
        // Old contents that must survive. A refused nearest search leaves both outputs as they
        // were, while FormSearch empties its list for most refusals.
        list.Resize(2, true);
        std::vector<double> distances{1.0};
        // Points are refused for the inverted range 5 to 4. Areas are refused even with the valid
        // range 0 to 4, since a nearest search does not serve them.
        const uint16_t minCategory = kind == kPoints ? 5 : 0;
        search->NearestSearch(&point, minCategory, 4, 1, 5, list, distances, false, false, 0, 1,
                              nullptr);
        EXPECT_EQ(list.GetCount(), 2u);
        EXPECT_EQ(distances, std::vector<double>{1.0});
    }
}

TEST_F(GeoNearestTest, RadiusBoundsTheRings) {
    // A point in column 10; the query in column 13, three tiles away.
    Add("map.lv1", {.dataSetId = kMain,
                    .tiles = {{10, 10, {}, {}, {{1, "Far", 50, 50}}}, {14, 10, {}, {}, {}}}});
    // One ring around column 13 gets no further than column 12, so the point in column 10 needs
    // three. The radius decides how many rings are visited: 5 gives too few and 100 more than
    // enough.
    const qorlib::CPointF point{13 * kT + 100, 10 * kT + 50};
    EXPECT_TRUE(Run(point, 1, 1, false, 5).handles.empty());    // one ring
    EXPECT_EQ(Run(point, 1, 1, false, 100).handles.size(), 1u); // ten rings
    EXPECT_EQ(Run(point, 1, 1, false, 0).handles.size(), 1u);   // unbounded
}

TEST_F(GeoNearestTest, TiesLimitAndOrder) {
    Add("map.lv1",
        {.dataSetId = kMain,
         .tiles = {{10, 10, {}, {}, {{1, "A", 100, 100}, {1, "B", 140, 100}, {1, "C", 200, 100}}},
                   {12, 12, {}, {}, {}}}});
    // The query is at x 2660, with A at 2640, B at 2680 and C at 2740, all at the same y. A and B
    // tie at 20 units and C is 80 away. With a maximum of 1, keepTies returns both A and B;
    // without it A alone stays.
    const qorlib::CPointF middle{10 * kT + 120, 10 * kT + 100};
    const ObjectHandle a = Handle(10, 10, 0, kMain);
    const ObjectHandle b = Handle(10, 10, 1, kMain);
    const ObjectHandle c = Handle(10, 10, 2, kMain);
    EXPECT_EQ(Run(middle, 1, 1, true).handles, (std::vector<ObjectHandle>{a, b}));
    EXPECT_EQ(Run(middle, 1, 1, false).handles, std::vector<ObjectHandle>{a});
    EXPECT_EQ(Run(middle, 3, 3).handles, (std::vector<ObjectHandle>{a, b, c}));
    // A limit that leaves out A and B.
    const GeoRectI limit{10 * kT + 150, 10 * kT + 200, 10 * kT + 250, 10 * kT};
    // The limit covers x 2690 to 2790. It shuts out the nearer A and B, so C wins: the limit
    // applies before the nearest hit is chosen.
    EXPECT_EQ(Run(middle, 1, 1, false, 0, 1, &limit).handles, std::vector<ObjectHandle>{c});
    // A limit outside the file: nothing.
    const GeoRectI away{0, 100, 100, 0};
    EXPECT_TRUE(Run(middle, 1, 1, false, 0, 1, &away).handles.empty());
    // From outside every file the nearest is still found.
    EXPECT_EQ(Run({0, 0}, 1, 1).handles, std::vector<ObjectHandle>{a});
    // Also from a point beyond the integer range of map units, where the distances of the three
    // no longer differ.
    EXPECT_EQ(Run({1e20, 1e20}, 1, 1).handles.size(), 1u);
    // Near 1e20 neighbouring doubles are 16384 apart, so subtracting 2640 or 2740 changes nothing.
    // That is why the unbounded run checks only the number of hits. With a radius no ring reaches
    // the file.
    EXPECT_TRUE(Run({1e20, 1e20}, 1, 1, false, 100).handles.empty());
}

TEST_F(GeoNearestTest, CoarseLevelsResolveIntoLevel1) {
    Add("map.lv1", CoarseLevel1());
    Add("map.lv6", {.dataSetId = kMain, .tiles = {{4, 4, {}, {}, {{3, "Beta", 25, 25}}}}});
    Add("map.lv7", {.dataSetId = kMain, .tiles = {{1, 1, {}, {}, {{2, "Alpha", 6, 6}}}}});
    const qorlib::CPointF point{1066905, 1066905};
    // Level 6 searches every level-6 file; level 8 searches level 7.
    EXPECT_EQ(Run(point, 1, 1, false, 0, 6).handles, std::vector<ObjectHandle>{kFarBeta});
    // Each coarse file holds just one of the two points, so the hit tells which file was read,
    // while its handle still names the level-1 object.
    EXPECT_EQ(Run(point, 1, 1, false, 0, 8).handles, std::vector<ObjectHandle>{kFarAlpha});
    EXPECT_EQ(Run(point, 2, 2, false, 0, 1).handles,
              (std::vector<ObjectHandle>{kFarAlpha, kFarBeta}));
}

TEST_F(GeoNearestTest, DistancesAreMetresOnTheGround) {
    // Two points 60 units below and above the query; the y axis grows towards the equator here.
    Add("map.lv1", {.dataSetId = kMain,
                    .tiles = {{10, 10, {}, {}, {{1, "Down", 100, 40}, {1, "Up", 100, 160}}}}});
    // The query is at y 2640, with Down at 2580 and Up at 2700. The distances are equal in map
    // units but not in metres.
    const qorlib::CPointF point{10 * kT + 100, 10 * kT + 100};
    const Nearest result = Run(point, 2, 2);
    ASSERT_EQ(result.handles.size(), 2u);
    ASSERT_EQ(result.distances.size(), 2u);
    // The length of a unit is taken at the mean y of the two ends: 2610 for Down and 2670 for Up.
    // Taking it at the query's y would make both distances equal.
    const double down = UnitLengthAtY((point.y + point.y - 60) / 2) * 60;
    const double up = UnitLengthAtY((point.y + point.y + 60) / 2) * 60;
    EXPECT_NEAR(result.distances[0], down, 1e-9);
    EXPECT_NEAR(result.distances[1], up, 1e-9);
    EXPECT_GT(result.distances[1], result.distances[0]);
}

TEST_F(GeoNearestTest, StreetIsOneHitWithItsNearestDistance) {
    Add("map.lv1", {.dataSetId = 3, .tiles = geofixture::Street(10, 14, 20, 100, 50, 60)});
    GeoResultList list(kStreets, kStreets);
    std::vector<double> distances;
    // The street runs at y 20 * 254 + 100 and the query lies 10 units above its middle tile, so
    // the mean y is 20 * 254 + 105. Up to three hits are allowed, but the five pieces share one
    // hit and one distance.
    const qorlib::CPointF point{12 * kT + 100, 20 * kT + 110};
    Search()->NearestSearch(&point, 0, 15, 1, 3, list, distances, false, false, 0, 1, nullptr);
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.SuperSegmentAt(0).edges.size(), 5u);
    ASSERT_EQ(distances.size(), 1u);
    EXPECT_NEAR(distances[0], UnitLengthAtY(20 * kT + 105) * 10, 1e-9);
}

// Positioning by handle -------------------------------------------------------------------------

TEST_F(GeoSearchTest, FindObjectByHandle) {
    Add("map.lv1", MainMap());
    Add("map.lv2", {.dataSetId = 9, .tiles = {{10, 10, {}, {}, {{3, "Beta", 100, 100}}}}});
    auto search = Search();
    GeoDataCursor cursor;
    // Both outputs start with values that no failed lookup reports, so the checks for 0 and 255
    // show that they are really written.
    uint16_t dataSet = 1;
    uint8_t part = 1;
    EXPECT_FALSE(search->FindObjectByHandle(0, cursor, dataSet, part));
    // Data set 9 exists only in the level-2 file. The lookup fails because handles name level-1
    // objects.
    EXPECT_FALSE(search->FindObjectByHandle(Handle(10, 10, 0, 9), cursor, dataSet, part));
    EXPECT_EQ(dataSet, 0);
    EXPECT_EQ(part, 255);
    // The data set is known, but it has no tile (12, 10).
    EXPECT_FALSE(search->FindObjectByHandle(Handle(12, 10, 0, kMain), cursor, dataSet, part));

    // Part 1 is the second bracketed part, South. The reader still stands on the whole stored
    // name; the part is only handed back.
    ASSERT_TRUE(search->FindObjectByHandle(Handle(10, 10, 0, kMain, 1), cursor, dataSet, part));
    ASSERT_NE(cursor.PointReader(), nullptr);
    EXPECT_STREQ(cursor.PointReader()->GetStoredName().CStr(), "Alpha[North][South]");
    EXPECT_EQ(dataSet, kMain);
    EXPECT_EQ(part, 1);
    ASSERT_TRUE(search->FindObjectByHandle(kBeta, cursor, dataSet, part));
    EXPECT_STREQ(cursor.PointReader()->GetStoredName().CStr(), "Beta");
    EXPECT_EQ(part, 255);
    // An index past the tile's points: found, the reader at its end, nothing reported.
    ASSERT_TRUE(search->FindObjectByHandle(Handle(10, 10, 40, kMain), cursor, dataSet, part));
    EXPECT_TRUE(cursor.PointReader()->IsEOF());
    EXPECT_EQ(dataSet, 0);
    EXPECT_EQ(part, 255);

    ASSERT_TRUE(search->FindLineByHandle(Handle(11, 10, 0, kMain), cursor));
    // The points are a flat array of x and y in tile coordinates: element 0 is the first x, and
    // element 2 the second.
    EXPECT_EQ(cursor.LineReader()->GetPoints()[0], 0);
    EXPECT_EQ(cursor.LineReader()->GetPoints()[2], 100);
    ASSERT_TRUE(search->FindAreaByHandle(Handle(10, 10, 0, kMain), cursor));
    EXPECT_EQ(cursor.AreaReader()->GetPointCount(), 4);
    EXPECT_FALSE(search->FindAreaByHandle(Handle(10, 10, 0, 99), cursor));
}

TEST_F(GeoSearchTest, FindLineByEdgeInAnyDataSet) {
    Add("first.lv1", MainMap()); // no street tiles
    CDataAccess* streets =
        Add("second.lv1", {.dataSetId = 4, .tiles = geofixture::Street(10, 14, 20, 100, 50, 60)});
    auto search = Search();
    CUniqueEdge snippet;
    // Data set id 0 leaves the file open, so each map may answer. The key is the piece in tile
    // (12, 20), crossing it from x 0 to 254.
    snippet.SetKey(CUniqueEdge{0, TileNumber(12, 20), {0, 100, 0}, {254, 100, 0}}.GetKey());
    GeoDataCursor cursor;
    ASSERT_TRUE(search->FindLineByEdge(snippet, cursor));
    EXPECT_EQ(cursor.DataAccess(), streets);
    CUniqueEdge named = snippet;
    // Naming the data set of first.lv1 restricts the lookup to that map, which has no such street,
    // although second.lv1 would match.
    named.dataSetId = kMain;
    EXPECT_FALSE(search->FindLineByEdge(named, cursor));

    std::vector<CUniqueEdge> chain;
    int32_t first = -1;
    ASSERT_TRUE(search->FindLineChainByEdge(snippet, &chain, &first));
    // The chain lookup also completes the edge it was given: the open data set id 0 becomes 4, the
    // id of the map that matched.
    EXPECT_EQ(int16_t{snippet.dataSetId}, 4);
    EXPECT_EQ(snippet.from, XYNOffset(0, 100, 0));
    EXPECT_EQ(chain.size(), 5u);
    EXPECT_EQ(first, 0);
    // A lookup that finds nothing accepts null for both outputs.
    EXPECT_FALSE(search->FindLineChainByEdge(named, nullptr, nullptr));
}

} // namespace
