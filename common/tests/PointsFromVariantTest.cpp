#include "common/coord/PointsFromVariant.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A variant holding an array of variants of the given shape; row r, column c holds the 32-bit
// value 10 * r + c (r and c counted from 0).
VARIANT MakeArray(UINT dims, SAFEARRAYBOUND rows, SAFEARRAYBOUND columns = {0, 0}) {
    SAFEARRAYBOUND bounds[2] = {rows, columns};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_VARIANT;
    v.parray = SafeArrayCreate(VT_VARIANT, dims, bounds);
    auto* data = static_cast<VARIANT*>(v.parray->pvData);
    const ULONG columnCount = dims == 2 ? columns.cElements : 1;
    for (ULONG c = 0; c < columnCount; ++c) {
        for (ULONG r = 0; r < rows.cElements; ++r) {
            VARIANT& element = data[r + c * rows.cElements];
            element.vt = VT_I4;
            element.lVal = static_cast<LONG>(10 * r + c);
        }
    }
    return v;
}

} // namespace

TEST(PointsFromVariant, ReadsRowsFromTheLowerBounds) {
    VARIANT v = MakeArray(2, {4, 1}, {2, 3});
    // The element's type is not looked at: the 32-bit value is taken as it lies.
    static_cast<VARIANT*>(v.parray->pvData)[0].vt = VT_R4;
    std::unique_ptr<Point[]> points;
    int32_t count = 0;
    ASSERT_EQ(PointsFromVariant(v, points, count), S_OK);
    ASSERT_EQ(count, 4);
    for (int32_t r = 0; r < count; ++r) {
        EXPECT_EQ(points[static_cast<size_t>(r)].x, 10 * r);
        EXPECT_EQ(points[static_cast<size_t>(r)].y, 10 * r + 1);
    }
    VariantClear(&v);
}

TEST(PointsFromVariant, RefusesOtherShapes) {
    const struct {
        const char* what;
        UINT dims;
        SAFEARRAYBOUND rows;
        SAFEARRAYBOUND columns;
        int32_t count; // what count holds afterwards
    } cases[] = {
        {"three rows", 2, {3, 0}, {2, 0}, 3},
        {"three columns", 2, {5, 0}, {3, 0}, 5},
        {"one column", 2, {5, 0}, {1, 0}, 5},
        {"one dimension", 1, {8, 0}, {0, 0}, -9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VARIANT v = MakeArray(c.dims, c.rows, c.columns);
        std::unique_ptr<Point[]> points;
        int32_t count = -9;
        EXPECT_EQ(PointsFromVariant(v, points, count), E_INVALIDARG);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(points, nullptr);
        VariantClear(&v);
    }

    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    std::unique_ptr<Point[]> points;
    int32_t count = -9;
    EXPECT_EQ(PointsFromVariant(number, points, count), E_INVALIDARG);
}
