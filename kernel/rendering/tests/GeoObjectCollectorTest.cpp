/*
 * Checks the growing buffers that hold points, rectangles and area records, and the ordering the
 * area store applies. Records are appended through NextRecord and filled in place; SortByKey or
 * PrepareBorderOutlines then reorders them, the latter also building pixel outlines through a
 * projection passed in by the caller. The projections here copy points unchanged, so expected
 * pixels equal map points.
 */
#include "kernel/rendering/renderer/GeoObjectCollector.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

TEST(GeoObjectCollector, GrowthDoublesTheNeedAndKeepsThePoints) {
    CPointCollector points(100);
    points.EnsureBuffer();
    for (int32_t i = 0; i < 100; ++i) {
        points.GrowByOne() = POINT{i, -i};
    }
    EXPECT_EQ(points.Capacity(), 100);
    // The buffer is full at 100, so this point needs 101 places and gets 101 * 2 = 202.
    points.GrowByOne() = POINT{100, -100};
    EXPECT_EQ(points.Capacity(), 202);
    ASSERT_EQ(points.Count(), 101);
    for (int32_t i = 0; i <= 100; ++i) {
        EXPECT_EQ(points[i].x, i);
        EXPECT_EQ(points[i].y, -i);
    }
}

TEST(GeoObjectCollector, ResizeReplacesWithoutCopying) {
    CRectCollector rects(4);
    rects.EnsureBuffer();
    rects.GrowByOne() = RECT{1, 2, 3, 4};
    rects.Resize(10);
    EXPECT_EQ(rects.Capacity(), 10);
    // The 1 written before is gone: Resize gives a zeroed buffer of the requested capacity, unlike
    // GrowByOne, which carries the contents over.
    EXPECT_EQ(rects[0].left, 0);
}

std::vector<int32_t> KeysInOrder(const CAreaPolygonStore& store) {
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < store.Count(); ++i) {
        keys.push_back(store.RecordAt(i).orderKey);
    }
    return keys;
}

TEST(AreaPolygonStore, SortByKeyOrdersAscending) {
    CAreaPolygonStore store(2);
    for (int32_t key : {5, 3, 9}) {
        store.NextRecord().orderKey = key;
    }
    EXPECT_EQ(store.Capacity(), 4); // grown to twice the count when full
    store.SortByKey();
    EXPECT_EQ(KeysInOrder(store), (std::vector<int32_t>{3, 5, 9}));
}

TEST(AreaPolygonStore, SortByKeyCopesWithManyEqualKeys) {
    // Every area of one type shares its key; a sort that recursed once per record would
    // overflow the stack here.
    CAreaPolygonStore store(3000);
    // The single larger key starts in front and must travel past 299999 equal ones to the end.
    for (int32_t i = 0; i < 300000; ++i) {
        store.NextRecord().orderKey = (i == 0) ? 2 : 1;
    }
    store.SortByKey();
    EXPECT_EQ(store.RecordAt(store.Count() - 1).orderKey, 2);
    EXPECT_EQ(store.RecordAt(0).orderKey, 1);
}

TEST(AreaPolygonStore, MapPointFollowsTileAndLevel) {
    // Each tile adds 254 units to the byte coordinate, and the shift of 4 multiplies by 16: (2 *
    // 254 + 10) * 16 = 8288.
    const std::array<uint8_t, 2> bytes{10, 20};
    CAreaRecord record;
    record.level = 3;
    record.shift = 4;
    record.tileX = 2;
    record.tileY = 1;
    record.points = bytes.data();
    record.pointCount = 1;
    EXPECT_EQ(record.MapPoint(0).x, 8288);
    EXPECT_EQ(record.MapPoint(0).y, (254 + 20) * 16);
}

struct RailCase {
    const char* name;
    std::vector<std::pair<uint8_t, int32_t>> typeAndColumn;
    std::vector<int32_t> columnsAfter;
};

TEST(AreaPolygonStore, BorderOutlinesOrderNeighbouringRailsByTile) {
    // Only rails standing next to each other are put in order of tile column. In the second case
    // the record of type 12 separates two rails, so 7 stays before 4.
    const std::vector<RailCase> cases = {
        {"two rails", {{33, 7}, {33, 4}}, {4, 7}},
        {"other type between", {{33, 7}, {12, 5}, {33, 4}}, {7, 5, 4}},
        {"three rails", {{33, 9}, {33, 2}, {33, 5}}, {2, 5, 9}},
    };
    // All records share these two points, so the points cannot influence the order.
    const std::array<uint8_t, 4> bytes{0, 0, 10, 10};
    const auto identity = [](const POINT* map, int32_t n, POINT* pixels) {
        for (int32_t i = 0; i < n; ++i) {
            pixels[i] = map[i];
        }
    };
    for (const RailCase& c : cases) {
        SCOPED_TRACE(c.name);
        CAreaPolygonStore store(8);
        for (const auto& [type, column] : c.typeAndColumn) {
            CAreaRecord& record = store.NextRecord();
            record.areaType = type;
            record.tileX = column;
            record.points = bytes.data();
            record.pointCount = 2;
        }
        store.PrepareBorderOutlines(identity);
        std::vector<int32_t> columns;
        for (int32_t i = 0; i < store.Count(); ++i) {
            columns.push_back(store.RecordAt(i).tileX);
        }
        EXPECT_EQ(columns, c.columnsAfter);
        size_t rails = 0;
        for (const auto& entry : c.typeAndColumn) {
            rails += entry.first == atRail ? 1U : 0U;
        }
        EXPECT_EQ(store.Outlines().size(), rails);
        EXPECT_EQ(store.Outlines().front().points.size(), 2U);
    }
}

TEST(AreaPolygonStore, OutlinesOfOneTileOrderByFirstPoint) {
    // Both records keep the same tile, and the second one's y of 10 puts it before the first one's
    // 50; sorting by x, 5 against 40, would give the opposite order.
    const std::array<uint8_t, 2> low{5, 50};
    const std::array<uint8_t, 2> high{40, 10};
    CAreaPolygonStore store(4);
    for (const uint8_t* p : {low.data(), high.data()}) {
        CAreaRecord& record = store.NextRecord();
        record.areaType = atRail;
        record.points = p;
        record.pointCount = 1;
    }
    store.PrepareBorderOutlines(
        [](const POINT* map, int32_t n, POINT* pixels) { std::copy(map, map + n, pixels); });
    ASSERT_EQ(store.Outlines().size(), 2U);
    EXPECT_EQ(store.Outlines()[0].points[0].y, 10);
    EXPECT_EQ(store.Outlines()[1].points[0].y, 50);
    store.Clear();
    EXPECT_TRUE(store.Outlines().empty());
    EXPECT_EQ(store.Count(), 0);
}

TEST(AreaPolygonStore, CopiedPointsAreReadFromTheStore) {
    const std::array<uint8_t, 4> bytes{1, 2, 3, 4};
    CAreaPolygonStore store(4);
    CAreaRecord& record = store.NextRecord();
    record.pointCount = 2;
    // Two points take four bytes, an x and a y each. The copy lies in the store, so the record
    // does not depend on the caller's array.
    store.CopyPoints(record, bytes.data(), 2);
    const uint8_t* copy = store.PointBytes(record);
    ASSERT_NE(copy, bytes.data());
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 4),
              std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // With seaFlag set, PointBytes returns the record's own pointer instead of the copy, so the
    // array behind it must live as long as it is read.
    record.seaFlag = 1;
    record.points = bytes.data();
    EXPECT_EQ(store.PointBytes(record), bytes.data());
}

} // namespace
