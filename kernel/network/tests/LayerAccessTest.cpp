/*
 * Checks lookups in a layered map store by object index, by segment, by area and by tile. The
 * lookup tests fill a StoreBuilder with objects and gridded segments, hand the store from Finish
 * to a LayerAccess and read the matches through a result pointer that a successful call sets.
 * Segments refer to objects by index, with -1 for no object, so the order of the AddObject calls
 * decides what a segment resolves to. A return of 0 means success; the other codes tell an unknown
 * country, an empty area and damaged tables apart. One test calls CollectMatches on the store
 * directly, where the order of matches and the finer codes are visible.
 */
#include "kernel/network/LayerAccess.h"

#include "kernel/network/LayerError.h"
#include "kernel/network/tests/LayerTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace layer;
using layertest::Segment;
using layertest::ValueOf;

namespace {

constexpr uint16_t kCountry = 3;
constexpr uint16_t kLayer = 5;
constexpr int16_t kId = 0; // the property that names an object in these tests

LayerPoint P(int32_t x, int32_t y) {
    return {x, y};
}

// Objects named by their property 0, one per index.
void AddNamedObjects(layertest::StoreBuilder& builder, int count) {
    // Object i carries the value 100 + i, so a result named 102 came from a segment that stores
    // object index 2.
    builder.AddLayer(kLayer);
    for (int i = 0; i < count; ++i) {
        builder.AddObject(kLayer, {{.values = {{kId, 100 + i}}}});
    }
}

// Keeps the order of the result, so comparing the returned list also checks how the matches were
// sorted.
std::vector<int64_t> Names(const LayerSearchResult& result) {
    std::vector<int64_t> names;
    for (const LayerObject& object : result) {
        names.push_back(ValueOf(object, kId));
    }
    return names;
}

} // namespace

// The outputs are filled with recognisable content first: a call that cleared or replaced them
// before noticing the absent store would fail the checks at the end, even with the right return
// code.
TEST(LayerAccess, WithoutStoreEveryOperationLeavesItsOutput) {
    const LayerAccess access;
    LayerHeader header;
    header.name = "kept";
    std::vector<PropertyDefinition> properties(2);
    std::vector<LayerTheme> themes(1);
    const LayerSearchResult kept;
    const LayerSearchResult* result = &kept;
    EXPECT_EQ(access.GetHeader(header), layererr::NoStore);
    EXPECT_EQ(access.GetPropertyDefinitions(properties), layererr::NoStore);
    EXPECT_EQ(access.GetThemes(themes), layererr::NoStore);
    EXPECT_EQ(access.IsTileCovered(1, 1), layererr::NoStore);
    EXPECT_EQ(access.GetObjectAttributes(0, 0, result), layererr::NoStore);
    EXPECT_EQ(access.FindObjectBySegment(1, P(0, 0), 0, P(1, 1), 0, result), layererr::NoStore);
    EXPECT_EQ(access.FindObjectsNearSegment(1, P(0, 0), P(1, 1), result, 5), layererr::NoStore);
    EXPECT_EQ(header.name, Utf8String("kept"));
    EXPECT_EQ(properties.size(), 2U);
    EXPECT_EQ(themes.size(), 1U);
    EXPECT_EQ(result, &kept);
}

TEST(LayerAccess, ExactQueriesMatchCoordinatesAndExtensions) {
    layertest::StoreBuilder builder;
    AddNamedObjects(builder, 3);
    // The grid starts at 0,0 with 4 by 4 cells of 100 units. A segment lists start, end, object
    // index, start extension and end extension. The first two share both points and differ only in
    // the start extension, 1 against 3, so the points alone cannot tell them apart.
    builder.AddSegments(kCountry, kLayer, 0, 0, 100, 4, 4,
                        {{P(10, 10), P(60, 20), 0, 1, 2},
                         {P(10, 10), P(60, 20), 1, 3, 2},
                         {P(150, 150), P(170, 180), -1, 0, 0},
                         {P(210, 250), P(390, 260), 2, 0, 0}});
    const LayerAccess access(builder.Finish());
    const LayerSearchResult* result = nullptr;
    // The result pointer is still null here, so ASSERT is needed: it ends the test before the next
    // line would dereference it.
    ASSERT_EQ(access.FindObjectBySegment(kCountry, P(10, 10), 1, P(60, 20), 2, result), 0);
    EXPECT_EQ(Names(*result), (std::vector<int64_t>{100}));
    // Only the low 4 bits of an extension count.
    ASSERT_EQ(access.FindObjectBySegment(kCountry, P(10, 10), 0x13, P(60, 20), 0x22, result), 0);
    // 0x13 & 0x0F is 3 and 0x22 & 0x0F is 2, which selects the second segment and so object 1.
    EXPECT_EQ(Names(*result), (std::vector<int64_t>{101}));
    ASSERT_EQ(access.FindObjectBySegment(kCountry, P(210, 250), 0, P(390, 260), 0, result), 0);
    EXPECT_EQ(Names(*result), (std::vector<int64_t>{102}));

    const struct {
        LayerPoint a;
        uint8_t startExtension;
        LayerPoint b;
        uint8_t endExtension;
        int32_t expected;
    } misses[] = {
        {P(10, 10), 2, P(60, 20), 2, layererr::NothingFound}, // other extension values
        {P(10, 10), 1, P(60, 20), 0, layererr::NothingFound},
        {P(60, 20), 2, P(10, 10), 1, layererr::NothingFound},     // the other direction
        {P(150, 150), 0, P(170, 180), 0, layererr::NothingFound}, // stored without object
        {P(5000, 5000), 0, P(5001, 5001), 0, layererr::NothingFound},
    };
    for (const auto& miss : misses) {
        SCOPED_TRACE(std::to_string(miss.a.x) + "," + std::to_string(miss.a.y));
        EXPECT_EQ(access.FindObjectBySegment(kCountry, miss.a, miss.startExtension, miss.b,
                                             miss.endExtension, result),
                  miss.expected);
    }
    // A country without data has its own code, distinct from a known country in which the segment
    // is not found.
    EXPECT_EQ(access.FindObjectBySegment(kCountry + 1, P(10, 10), 1, P(60, 20), 2, result),
              layererr::NoCountryData);
    EXPECT_EQ(access.FindObjectBySegment(0, P(10, 10), 1, P(60, 20), 2, result),
              layererr::NoCountryData);
}

// A match needs both ends within the radius. Matches are grouped by cell in ascending order, and
// distance sorts only within one cell, so a nearer segment in a later cell comes after farther
// ones.
TEST(LayerAccess, RadiusQueriesOrderMatchesByCellFirst) {
    layertest::StoreBuilder builder;
    AddNamedObjects(builder, 4);
    builder.AddSegments(kCountry, kLayer, 0, 0, 100, 4, 4,
                        {// Cell 0: 20 units from the query's start.
                         {P(80, 50), P(80, 150), 0},
                         // Cell 1: 5 units from it, but a later cell.
                         {P(105, 50), P(105, 150), 1},
                         // Cell 0 again: 10 units away, so before object 0.
                         {P(90, 50), P(90, 150), 2},
                         // The end is too far away.
                         {P(100, 50), P(100, 190), 3},
                         {P(100, 50), P(100, 150), -1}});
    const LayerAccess access(builder.Finish());
    const LayerSearchResult* result = nullptr;
    ASSERT_EQ(access.FindObjectsNearSegment(kCountry, P(100, 50), P(100, 150), result, 30), 0);
    // Object 2 (10 units) precedes object 0 (20 units) in cell 0, then comes object 1 from cell 1
    // despite its 5 units. Object 3 drops out because its end is 190 - 150 = 40 units away, and
    // the exact match is dropped because it has no object.
    EXPECT_EQ(Names(*result), (std::vector<int64_t>{102, 100, 101}));
    // The limit is inclusive: object 1 lies exactly 5 units away and still matches.
    ASSERT_EQ(access.FindObjectsNearSegment(kCountry, P(100, 50), P(100, 150), result, 5), 0);
    EXPECT_EQ(Names(*result), (std::vector<int64_t>{101}));
    EXPECT_EQ(access.FindObjectsNearSegment(kCountry, P(300, 350), P(300, 360), result, 5),
              layererr::NothingFound);
    EXPECT_EQ(access.FindObjectsNearSegment(7, P(100, 50), P(100, 150), result, 5),
              layererr::NoCountryData);
}

// Both x values are equal, so the squared distance is exactly 65536 * 65536 = 2^32. Cut to 32 bits
// that is 0, which would pass for a perfect match within radius 10.
TEST(LayerAccess, RadiusTestDoesNotWrapIn32Bits) {
    layertest::StoreBuilder builder;
    AddNamedObjects(builder, 1);
    // One cell of 200000 units: the stored start lies 65536 units above the query's start, a
    // distance whose square is 2^32.
    builder.AddSegments(kCountry, kLayer, 0, 0, 200000, 1, 1, {{P(1000, 70000), P(2000, 1000), 0}});
    const LayerAccess access(builder.Finish());
    const LayerSearchResult* result = nullptr;
    EXPECT_EQ(access.FindObjectsNearSegment(kCountry, P(1000, 4464), P(2000, 1000), result, 10),
              layererr::NothingFound);
    // The counterpart: 70000 - 69995 = 5 units is within 10, so the same segment can be found and
    // the miss above is due to distance alone.
    ASSERT_EQ(access.FindObjectsNearSegment(kCountry, P(1000, 69995), P(2000, 1000), result, 10),
              0);
    EXPECT_EQ(result->size(), 1U);
}

TEST(LayerAccess, RectangleModeTakesInteriorCellsAndBorderItemsInside) {
    layertest::StoreBuilder builder;
    AddNamedObjects(builder, 6);
    const SegmentLayer& segments = builder.AddSegments(
        kCountry, kLayer, 0, 0, 100, 5, 5,
        {// Interior cell (column 2, row 2): taken although both ends lie outside the query.
         {P(250, 250), P(900, 900), 0},
         // Border cells (the query's outer cells): taken only with an end inside.
         {P(120, 120), P(90, 90), 1},      // start inside
         {P(390, 390), P(420, 250), 2},    // start inside, corner cell
         {P(120, 105), P(900, 900), 3},    // start outside, end outside: left out
         {P(105, 350), P(10, 10), 4},      // start outside, end outside
         {P(140, 240), P(300, 300), 5},    // start outside, end inside
         {P(260, 260), P(270, 270), -1}}); // without object: never returned
    const std::shared_ptr<LayerDataStore> store = builder.Finish();
    // Covers 115 to 395 on both axes, with the lower bounds first and last. That touches columns
    // and rows 1 to 3, which leaves column 2, row 2 as the only interior cell.
    const LayerRect query{115, 395, 395, 115};
    std::vector<LayerDataStore::Match> matches;
    ASSERT_EQ(store->CollectMatches(segments, LayerPoint{}, LayerPoint{}, 0, query, matches), 0);
    std::vector<int32_t> objects;
    for (const auto& match : matches) {
        objects.push_back(match.objectIndex);
    }
    // The order follows the cells in which the segments start: object 1 in column 1, row 1; object
    // 5 in column 1, row 2; object 0 in the interior cell; object 2 in column 3, row 3.
    EXPECT_EQ(objects, (std::vector<int32_t>{1, 5, 0, 2}));

    // Both points unset: the query spans the whole grid, every object with an end inside.
    const LayerAccess access(store);
    const LayerSearchResult* result = nullptr;
    ASSERT_EQ(access.FindObjectsNearSegment(kCountry, LayerPoint{}, LayerPoint{}, result, 10), 0);
    EXPECT_EQ(result->size(), 6U);

    matches.clear();
    // The grid ends at 5 * 100 = 500, so this rectangle lies wholly outside it.
    EXPECT_EQ(store->CollectMatches(segments, LayerPoint{}, LayerPoint{}, 0,
                                    LayerRect{600, 700, 700, 600}, matches),
              layererr::NoOccupiedCell);
    // Inside the grid this time, in the last cell, but no segment starts there.
    EXPECT_EQ(store->CollectMatches(segments, P(450, 450), P(460, 460), 1,
                                    LayerRect{440, 470, 470, 440}, matches),
              layererr::NoOccupiedCell);
    // The rectangle reaches the occupied cell of object 0, whose ends are 5 units off on each axis
    // and so beyond radius 1. Cells with segments but no hit give a different code from empty
    // cells.
    EXPECT_EQ(store->CollectMatches(segments, P(255, 255), P(905, 905), 1,
                                    LayerRect{254, 906, 906, 254}, matches),
              layererr::NoMatchInLayer);
}

TEST(LayerAccess, TilesAreCoveredByOccupiedCells) {
    layertest::StoreBuilder builder;
    AddNamedObjects(builder, 1);
    // The start falls in column 600 / 254 = 2 and row 300 / 254 = 1. The tile number holds the
    // column in its upper 16 bits and the row in the lower 16, hence (2 << 16) | 1 below.
    builder.AddSegments(kCountry, kLayer, 0, 0, 254, 4, 4, {{P(600, 300), P(610, 310), 0}});
    // Makes country 9 a valid entry without layers, while 60 stays past the end of the list; both
    // must give the same answer.
    builder.store->countries.resize(10);
    const LayerAccess access(builder.Finish());
    EXPECT_EQ(access.IsTileCovered(kCountry, (2U << 16) | 1U), 0);
    EXPECT_EQ(access.IsTileCovered(kCountry, (1U << 16) | 1U), layererr::NoValue);
    EXPECT_EQ(access.IsTileCovered(9, (2U << 16) | 1U), layererr::NoValue);  // no layers
    EXPECT_EQ(access.IsTileCovered(60, (2U << 16) | 1U), layererr::NoValue); // beyond the list
}

TEST(LayerAccess, ObjectsDecodeTheirFeatures) {
    layertest::StoreBuilder builder;
    builder.store->timeDomains.push_back({domainSingleton, {{114, 0xFFFFFFFF, 0x1A, 7201}}, {9}});
    builder.AddLayer(1);
    // 4294967296 is 2^32, so the value survives only if it is kept in 64 bits all the way through.
    builder.AddObject(1, {{.values = {{0, -5}, {2, 4294967296}}, .timeDomain = 0}});
    builder.AddObject(1, {{.values = {{1, 7}}, .timeDomain = 4}});
    builder.AddLayer(2, 2);
    builder.AddObject(2, {{.values = {{0, 1}}}, {.values = {{0, 2}}}, {.values = {{0, 3}}}});
    builder.AddLayer(4, 1, 0);
    builder.AddObject(4, {{.values = {{0, 1}}, .timeDomain = 0}});
    const LayerAccess access(builder.Finish());

    const LayerSearchResult* result = nullptr;
    ASSERT_EQ(access.GetObjectAttributes(1, 0, result), 0);
    ASSERT_EQ(result->size(), 1U);
    const LayerFeature& feature = result->at(0).features.at(0);
    ASSERT_EQ(feature.values.size(), 2U);
    int64_t value = 0;
    EXPECT_TRUE(feature.values[1].ReadInteger(value));
    EXPECT_EQ(value, 4294967296);
    EXPECT_EQ(feature.values[1].Number(), 2);
    EXPECT_EQ(feature.timeDomain.kind, domainSingleton);
    EXPECT_EQ(feature.timeDomain.tokens, (std::vector<int32_t>{9}));
    ASSERT_EQ(feature.timeDomain.terms.size(), 1U);
    const TimeDomainTerm& term = feature.timeDomain.terms[0];
    // The first word is the year as stored. The second has all 32 bits set, so each field cut from
    // it shows its largest value: 4 bits for the month, 6 for the week, 5 for the hour, 6 each for
    // minute and second, 5 for the day.
    EXPECT_EQ(term.year, 114);
    EXPECT_EQ(term.month, 15);
    EXPECT_EQ(term.week, 63);
    EXPECT_EQ(term.hour, 31);
    EXPECT_EQ(term.minute, 63);
    EXPECT_EQ(term.second, 63);
    EXPECT_EQ(term.day, 31);
    // 0x1A is 3 * 8 + 2: the low three bits give the occurrence 2 and the bits above them the day
    // kind 3.
    EXPECT_EQ(term.occurrence, 2);
    EXPECT_EQ(term.dayKind, 3U);
    // 7201 is 2 * 3600 + 1: the lowest bit is the flag and the rest, shifted down by one, the
    // duration.
    EXPECT_EQ(term.hasDuration, 1);
    EXPECT_EQ(term.duration, 3600U);

    // A time-domain index beyond the table leaves the feature without domain.
    ASSERT_EQ(access.GetObjectAttributes(1, 1, result), 0);
    EXPECT_TRUE(result->at(0).features.at(0).timeDomain.terms.empty());
    // Groups give several features; a layer without the flags gives bare features.
    ASSERT_EQ(access.GetObjectAttributes(2, 0, result), 0);
    EXPECT_EQ(result->at(0).features.size(), 3U);
    ASSERT_EQ(access.GetObjectAttributes(4, 0, result), 0);
    // The object was stored with a value and a time domain; the feature itself is still returned,
    // only without them.
    EXPECT_TRUE(result->at(0).features.at(0).values.empty());
    EXPECT_TRUE(result->at(0).features.at(0).timeDomain.terms.empty());

    // Layer 1 has two objects, so index 2 is the first one out of range. In layer 2 index 1
    // already fails, because its three features belong to a single object.
    EXPECT_EQ(access.GetObjectAttributes(1, 2, result), layererr::ObjectOutOfRange);
    EXPECT_EQ(access.GetObjectAttributes(1, -1, result), layererr::ObjectOutOfRange);
    EXPECT_EQ(access.GetObjectAttributes(2, 1, result), layererr::ObjectOutOfRange);
    EXPECT_EQ(access.GetObjectAttributes(9, 0, result), layererr::NoCountryData);
}

TEST(LayerAccess, DamagedTablesAreNotRead) {
    layertest::StoreBuilder builder;
    builder.AddLayer(0, 2);
    builder.AddObject(0, {{.values = {{0, 1}}}});
    // The extra group also counts as a second object, so index 1 is in range and the call fails on
    // the group's content, not on the index.
    builder.store->tables[0].groups.push_back({4, 0}); // reaches beyond the feature records
    builder.AddLayer(1);
    builder.AddObject(1, {{.values = {{0, 1}}}});
    builder.store->tables[1].features[0].valueCount = 9; // beyond the value table
    const LayerAccess access(builder.Finish());
    const LayerSearchResult* result = nullptr;
    EXPECT_EQ(access.GetObjectAttributes(0, 1, result), layererr::BadLayerData);
    EXPECT_EQ(access.GetObjectAttributes(1, 0, result), layererr::BadLayerData);
    // Both failing calls must leave the pointer as it was, so no partly decoded object reaches the
    // caller.
    EXPECT_EQ(result, nullptr);
}

TEST(LayerAccess, CellsWithoutReadableTableAreSkipped) {
    layertest::StoreBuilder builder;
    AddNamedObjects(builder, 1);
    SegmentLayer& segments =
        builder.AddSegments(kCountry, kLayer, 0, 0, 100, 2, 2, {{P(10, 10), P(20, 20), 0}});
    // Changed before Finish, so the store is built with it. The segment queried below was added
    // exactly as asked for, yet an unreadable cell counts as empty and does not turn into an
    // error.
    segments.tableOffset = 1000; // beyond the file section
    const LayerAccess access(builder.Finish());
    const LayerSearchResult* result = nullptr;
    EXPECT_EQ(access.FindObjectBySegment(kCountry, P(10, 10), 0, P(20, 20), 0, result),
              layererr::NothingFound);
    EXPECT_EQ(access.FindObjectsNearSegment(kCountry, P(10, 10), P(20, 20), result, 3),
              layererr::NothingFound);
}

TEST(LayerData, CopiedRuleDefinitionsShareTheirExemptions) {
    RuleDefinition definition;
    definition.name = "closure";
    definition.actionValues = {1, 2};
    definition.exemptionConditions.push_back(std::make_shared<const ExemptionCondition>());
    // This has to be a real copy: with a reference the use count below would stay at 1 and the
    // data pointers would be equal.
    const RuleDefinition copy = definition; // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(definition.exemptionConditions[0].use_count(), 2);
    EXPECT_EQ(copy.exemptionConditions[0].get(), definition.exemptionConditions[0].get());
    EXPECT_EQ(copy.actionValues, definition.actionValues);
    // The plain values are duplicated into separate storage, while the exemption conditions are
    // shared through pointers to const, so neither definition can alter them for the other through
    // its own list.
    EXPECT_NE(copy.actionValues.data(), definition.actionValues.data());
}
