#include "routing/lister/corridor/CorridorSearch.h"

#include "common/variant/VariantArray.h"
#include "interfaces/routing/CorridorInterfaces.h"
#include "platform/com/Bstr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace rtg {
namespace {

// One object of a scan row: distance, text, x, y, second text, additional text.
struct Obj {
    int32_t distance;
    std::u16string text;
    int32_t x;
    int32_t y;
};

void SetCell(VariantArray& array, int32_t row, int32_t column, int32_t value) {
    VARIANT cell;
    VariantInit(&cell);
    cell.vt = VT_I4;
    cell.lVal = value;
    array.SetAt(cell, row, column);
}

void SetCell(VariantArray& array, int32_t row, int32_t column, const std::u16string& text) {
    VARIANT cell;
    VariantInit(&cell);
    cell.vt = VT_BSTR;
    cell.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    array.SetAt(cell, row, column);
    VariantClear(&cell);
}

// A scan answer as the corridor object gives it: one element per scan point from 1.
VARIANT ScanAnswer(const std::vector<std::vector<Obj>>& perRow) {
    VARIANT v;
    VariantInit(&v);
    VariantArray outer(v, static_cast<int32_t>(perRow.size()), 1, -1, 0);
    for (size_t r = 0; r < perRow.size(); ++r) {
        if (perRow[r].empty()) {
            continue;
        }
        VARIANT rows;
        VariantInit(&rows);
        {
            VariantArray objects(rows, static_cast<int32_t>(perRow[r].size()), 1, 6, 1);
            for (size_t o = 0; o < perRow[r].size(); ++o) {
                const Obj& obj = perRow[r][o];
                const auto row = static_cast<int32_t>(o) + 1;
                SetCell(objects, row, 1, obj.distance);
                SetCell(objects, row, 2, obj.text);
                SetCell(objects, row, 3, obj.x);
                SetCell(objects, row, 4, obj.y);
                SetCell(objects, row, 5, u"second");
                SetCell(objects, row, 6, u"info");
            }
        }
        outer.SetAt(rows, static_cast<int32_t>(r) + 1);
        VariantClear(&rows);
    }
    return v;
}

// The texts of the filtered rows, per row (index 0 for row 1), with their distances.
std::vector<std::vector<std::pair<std::u16string, int32_t>>> Filtered(VARIANT& filtered) {
    std::vector<std::vector<std::pair<std::u16string, int32_t>>> result;
    VariantArray outer(filtered);
    for (int32_t i = 0; i < outer.Rows(); ++i) {
        std::vector<std::pair<std::u16string, int32_t>> row;
        VARIANT* element = outer.Element(outer.RowLowerBound() + i);
        if (element != nullptr && (element->vt & VT_ARRAY) != 0) {
            VariantArray objects(*element);
            for (int32_t r = 1; r <= objects.Rows(); ++r) {
                row.emplace_back(objects.GetAt(r, 2).bstrVal, objects.GetAt(r, 1).lVal);
            }
        }
        result.push_back(row);
    }
    return result;
}

// The route length of a line as the straight length through the three points (metres equal
// map units here); counts its calls.
struct StraightLength {
    int calls = 0;
    CorridorRouteLength Fn() {
        return [this](const POINT(&line)[3], int32_t* length) {
            ++calls;
            *length = std::abs(line[1].x - line[0].x) + std::abs(line[1].y - line[0].y) +
                      std::abs(line[2].x - line[1].x) + std::abs(line[2].y - line[1].y);
            return S_OK;
        };
    }
};

class CorridorSearchTest : public ::testing::Test {
protected:
    // Entries every 100 m along the x axis; a rest at restEntry (or none for -1). Entries with
    // level 20 are no scan points.
    void MakeRoute(int32_t count, int32_t restEntry) {
        entries.clear();
        for (int32_t i = 0; i < count; ++i) {
            entries.push_back({i * 100, 0, i * 100, 5, i == restEntry ? 1 : 0});
        }
        VARIANT points;
        ASSERT_EQ(BuildCorridorScanPoints(entries, &points, rowEntries, restRows), S_OK);
        VariantClear(&points);
    }
    void TearDown() override {
        VariantClear(&found);
        VariantClear(&filtered);
    }

    std::vector<CorridorRouteEntry> entries;
    std::vector<size_t> rowEntries;
    std::vector<int32_t> restRows;
    VARIANT found{};
    VARIANT filtered{};
    StraightLength length;
};

TEST_F(CorridorSearchTest, ScanPointsAreRestsAndLowLevelEntries) {
    entries = {{0, 0, 0, 5, 0}, {10, 0, 10, 20, 0}, {20, 5, 20, 20, 4}, {30, 0, 30, 12, 0}};
    VARIANT points;
    ASSERT_EQ(BuildCorridorScanPoints(entries, &points, rowEntries, restRows), S_OK);
    EXPECT_EQ(rowEntries, (std::vector<size_t>{0, 2, 3}));
    EXPECT_EQ(restRows, (std::vector<int32_t>{2}));
    {
        VariantArray array(points);
        EXPECT_EQ(array.Rows(), 2);
        EXPECT_EQ(array.Columns(), 3);
        EXPECT_EQ(array.RowLowerBound(), 1);
        EXPECT_EQ(array.GetAt(1, 2).lVal, 20);
        EXPECT_EQ(array.GetAt(2, 2).lVal, 5);
    }
    VariantClear(&points);

    entries = {{0, 0, 0, 20, 0}};
    EXPECT_EQ(BuildCorridorScanPoints(entries, &points, rowEntries, restRows), S_FALSE);
    EXPECT_EQ(points.vt, VT_EMPTY);
}

TEST_F(CorridorSearchTest, ModesWithoutRestBitsKeepEveryRow) {
    MakeRoute(3, -1);
    found = ScanAnswer({{{10, u"A, Inn", 0, 10}}, {}, {{20, u"B, Depot", 200, 10}}});
    ASSERT_EQ(FilterCorridorObjects(found, entries, rowEntries, restRows, 500, ecsmAllObjects,
                                    length.Fn(), nullptr, &filtered),
              S_OK);
    const auto rows = Filtered(filtered);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].size(), 1U);
    EXPECT_TRUE(rows[1].empty());
    EXPECT_EQ(rows[2].size(), 1U);
    EXPECT_EQ(length.calls, 0);

    std::vector<RouteCorridorObject> records;
    ASSERT_EQ(CorridorObjectsFromResult(filtered, 1, records), S_OK);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].Entry, 0);
    EXPECT_EQ(records[1].Entry, 2);
    EXPECT_EQ(records[1].Distance, 20);
    EXPECT_EQ(records[1].Text, u"B, Depot");
    EXPECT_EQ(records[1].Text2, u"second");
    EXPECT_EQ(records[1].Info.Length(), 0);
    records.clear();
    ASSERT_EQ(CorridorObjectsFromResult(filtered, 2, records), S_OK);
    EXPECT_EQ(records[0].Info, u"info");
}

TEST_F(CorridorSearchTest, RestModesWithoutRestsStoreNothing) {
    MakeRoute(3, -1);
    for (const int32_t mode : {0x10, 0x30}) {
        VariantClear(&found);
        VariantClear(&filtered);
        found = ScanAnswer({{{10, u"A, Inn", 0, 10}}, {}, {{20, u"B, Depot", 200, 10}}});
        ASSERT_EQ(FilterCorridorObjects(found, entries, rowEntries, restRows, 500, mode,
                                        length.Fn(), nullptr, &filtered),
                  S_OK);
        for (const auto& row : Filtered(filtered)) {
            EXPECT_TRUE(row.empty());
        }
    }
}

TEST_F(CorridorSearchTest, DetourLimitIsInclusive) {
    // Rest at entry 2 of 5; the window reaches 100 m either side (entries 1 to 3), so the
    // route between its ends is 200 m long. An object off the axis at y costs 2y more.
    MakeRoute(5, 2);
    found =
        ScanAnswer({{}, {{0, u"A, on limit", 200, 50}, {0, u"A, beyond", 200, 51}}, {}, {}, {}});
    std::vector<int32_t> progress;
    ASSERT_EQ(FilterCorridorObjects(
                  found, entries, rowEntries, restRows, 100, ecsmNearestToRest, length.Fn(),
                  [&](const char16_t* task, int32_t value) {
                      EXPECT_EQ(std::u16string(task), u"%18");
                      progress.push_back(value);
                  },
                  &filtered),
              S_OK);
    const auto rows = Filtered(filtered);
    ASSERT_EQ(rows.size(), 5U);
    ASSERT_EQ(rows[1].size(), 1U);
    EXPECT_EQ(rows[1][0].first, u"A, on limit");
    EXPECT_EQ(rows[1][0].second, 100);
    EXPECT_TRUE(rows[2].empty());
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), -1);
}

TEST_F(CorridorSearchTest, ProgressRisesOnceOverTheObjectsOfAllRestWindows) {
    // Rests at entries 1 and 4 of 6: two windows with one object each; the progress counts
    // both windows' objects together, so it never falls back.
    for (int32_t i = 0; i < 6; ++i) {
        entries.push_back({i * 100, 0, i * 100, 5, i == 1 || i == 4 ? 1 : 0});
    }
    VARIANT points;
    ASSERT_EQ(BuildCorridorScanPoints(entries, &points, rowEntries, restRows), S_OK);
    VariantClear(&points);
    found = ScanAnswer({{}, {{0, u"A, first", 100, 0}}, {}, {}, {{0, u"A, second", 400, 0}}, {}});
    std::vector<int32_t> progress;
    ASSERT_EQ(FilterCorridorObjects(
                  found, entries, rowEntries, restRows, 100, ecsmNearestToRest, length.Fn(),
                  [&](const char16_t*, int32_t value) { progress.push_back(value); }, &filtered),
              S_OK);
    EXPECT_EQ(progress, (std::vector<int32_t>{0, 50, 100, -1}));
    const auto rows = Filtered(filtered);
    ASSERT_EQ(rows.size(), 6U);
    EXPECT_EQ(rows[1].size(), 1U);
    EXPECT_EQ(rows[4].size(), 1U);
}

TEST_F(CorridorSearchTest, AFailureWhileFilteringFreesTheHalfBuiltAnswer) {
    // The leak checker sees the answer's arrays if the throw leaves them behind.
    MakeRoute(5, 2);
    found = ScanAnswer({{}, {{0, u"A, inn", 200, 10}}, {{0, u"B, depot", 200, 20}}, {}, {}});
    EXPECT_THROW(FilterCorridorObjects(
                     found, entries, rowEntries, restRows, 100, ecsmNearestToRest, length.Fn(),
                     [](const char16_t*, int32_t value) {
                         if (value > 0) {
                             throw std::runtime_error("scan stopped");
                         }
                     },
                     &filtered),
                 std::runtime_error);
    EXPECT_EQ(filtered.vt, VT_EMPTY);
}

TEST_F(CorridorSearchTest, NearestOfEachLayerKeepsOnePerLayerOrderedByKey) {
    MakeRoute(3, 1);
    found = ScanAnswer(
        {{},
         {{0, u"B, depot", 100, 30}, {0, u"A, far inn", 100, 40}, {0, u" A , near inn", 100, 10}},
         {}});
    ASSERT_EQ(FilterCorridorObjects(found, entries, rowEntries, restRows, 500,
                                    ecsmNearestToRest | ecsmNearestObjectOfEachLayer, length.Fn(),
                                    nullptr, &filtered),
              S_OK);
    const auto rows = Filtered(filtered);
    ASSERT_EQ(rows[1].size(), 2U);
    EXPECT_EQ(rows[1][0].first, u" A , near inn");
    EXPECT_EQ(rows[1][1].first, u"B, depot");
}

TEST_F(CorridorSearchTest, RestAtTheFirstScanPointStoresEverythingAtItsRow) {
    MakeRoute(3, 0);
    found = ScanAnswer({{{0, u"A, at rest", 0, 0}}, {{0, u"A, after", 100, 0}}, {}});
    ASSERT_EQ(FilterCorridorObjects(found, entries, rowEntries, restRows, 500, ecsmDetourDistance,
                                    length.Fn(), nullptr, &filtered),
              S_OK);
    const auto rows = Filtered(filtered);
    ASSERT_EQ(rows[0].size(), 2U);
    EXPECT_TRUE(rows[1].empty());
}

TEST_F(CorridorSearchTest, ObjectsBeforeTheRestGoToTheRowBeforeIt) {
    MakeRoute(4, 2);
    found = ScanAnswer({{}, {{0, u"A, before", 100, 0}}, {{0, u"A, at", 200, 0}}, {}});
    ASSERT_EQ(FilterCorridorObjects(found, entries, rowEntries, restRows, 500, ecsmNearestToRest,
                                    length.Fn(), nullptr, &filtered),
              S_OK);
    const auto rows = Filtered(filtered);
    ASSERT_EQ(rows[1].size(), 1U);
    EXPECT_EQ(rows[1][0].first, u"A, before");
    ASSERT_EQ(rows[2].size(), 1U);
    EXPECT_EQ(rows[2][0].first, u"A, at");
}

TEST_F(CorridorSearchTest, CursorHandsOutTheRecordsOfEachEntryWithTheirStay) {
    std::vector<RouteCorridorObject> records(3);
    records[0].Entry = 0;
    records[0].StayTime = 43200;
    records[1].Entry = 0;
    records[1].StayTime = 21600;
    records[1].X = 50;
    records[1].Y = 60;
    records[2].Entry = 2;
    CorridorObjectCursor cursor;
    int32_t entry = 0;
    int32_t items = 10;
    double time = 1.0;
    GeoRect bounds;
    std::vector<std::pair<double, int32_t>> inserted;
    const auto insert = [&](const RouteCorridorObject&, double at, int32_t item) {
        inserted.emplace_back(at, item);
    };
    EXPECT_DOUBLE_EQ(
        cursor.InsertCorresponding(records, entry, 2, items, time, 1234, bounds, insert), 0.75);
    EXPECT_EQ(entry, 1);
    EXPECT_EQ(items, 12);
    EXPECT_DOUBLE_EQ(time, 1.75);
    ASSERT_EQ(inserted.size(), 2U);
    EXPECT_DOUBLE_EQ(inserted[1].first, 1.5);
    EXPECT_EQ(records[0].RouteDistance, 1234);
    EXPECT_EQ(bounds.right, 50);
    EXPECT_DOUBLE_EQ(cursor.InsertCorresponding(records, entry, 2, items, time, 0, bounds, insert),
                     0.0);
    EXPECT_EQ(inserted.size(), 2U);
    cursor.InsertCorresponding(records, entry, 1, items, time, 99, bounds, insert);
    EXPECT_EQ(inserted.size(), 3U);
    EXPECT_EQ(records[2].RouteDistance, 0);
}

} // namespace
} // namespace rtg
