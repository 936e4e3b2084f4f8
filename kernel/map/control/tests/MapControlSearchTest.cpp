// The control's searches as rows of (layer, geo objects[, extra]), and the geo-object
// collection the rows hand out.

#include "kernel/map/control/GeoObjects.h"
#include "kernel/map/control/tests/MapControlTestSupport.h"
#include "platform/com/SafeArray.h"

#include <gtest/gtest.h>

#include <functional>

namespace controltest {
namespace {

VARIANT Number(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

LONG Bound(SAFEARRAY* array, UINT dimension) {
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(array, dimension, &lower);
    SafeArrayGetUBound(array, dimension, &upper);
    return upper - lower + 1;
}

TEST_F(MapControlTest, GeoObjectsAddReadAndRemoveHandles) {
    Create(false);
    auto objects = MakeComObject<CGeoObjects>();
    EXPECT_EQ(objects->Add(Number(17)), S_OK);
    VARIANT pair;
    VariantInit(&pair);
    layers::MakeObjectIdentifier(5, 17, &pair);
    EXPECT_EQ(objects->Add(pair), S_OK);
    VariantClear(&pair);
    VARIANT empty;
    VariantInit(&empty);
    EXPECT_EQ(objects->Add(empty), E_INVALIDARG);

    LONG count = 0;
    ASSERT_EQ(objects->get_count(&count), S_OK);
    ASSERT_EQ(count, 2);
    const struct {
        LONG index;
        LONG high;
        ULONG low;
    } expected[] = {{0, 0, 17}, {1, 5, 17}};
    for (const auto& row : expected) {
        VARIANT item;
        VariantInit(&item);
        ASSERT_EQ(objects->get_Item(Number(row.index), &item), S_OK);
        LONG high = -1;
        ULONG low = 0;
        ASSERT_TRUE(layers::ReadObjectIdentifier(item, high, low));
        EXPECT_EQ(high, row.high);
        EXPECT_EQ(low, row.low);
        VariantClear(&item);
    }
    VARIANT untouched;
    VariantInit(&untouched);
    EXPECT_EQ(objects->get_Item(Number(count), &untouched), S_FALSE);
    EXPECT_EQ(untouched.vt, VT_EMPTY);

    EXPECT_EQ(objects->Remove(Number(0)), S_OK);
    EXPECT_EQ(objects->Remove(Number(5)), S_FALSE);
    ASSERT_EQ(objects->get_count(&count), S_OK);
    EXPECT_EQ(count, 1);
}

TEST_F(MapControlTest, SearchesAnswerRowsOfLayerAndGeoObjects) {
    Create();
    LONG l = 0, t = 0, r = 0, b = 0;
    ASSERT_EQ(m_control->GetTotalRect(&l, &t, &r, &b), S_OK);
    const size_t layerCount = Control().Layers().size();

    struct Case {
        const char* name;
        LONG rows;
        std::function<HRESULT(VARIANT*, VARIANT_BOOL*)> search;
    };
    const Case cases[] = {
        {"rectangle", 2,
         [&](VARIANT* v, VARIANT_BOOL* p) {
             return m_control->RectangleSearch(cfLOGICAL, l, t, r, b, v, p);
         }},
        {"ellipse", 2,
         [&](VARIANT* v, VARIANT_BOOL* p) {
             return m_control->EllipseSearch(cfLOGICAL, l, t, r, b, v, p);
         }},
        {"nearest", 3,
         [&](VARIANT* v, VARIANT_BOOL* p) {
             return m_control->NearestSearch(cfLOGICAL, (l + r) / 2, (t + b) / 2, 5, v, p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VARIANT result;
        VariantInit(&result);
        VARIANT_BOOL done = VARIANT_FALSE;
        ASSERT_EQ(c.search(&result, &done), S_OK);
        EXPECT_EQ(done, VARIANT_TRUE);
        ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
        ASSERT_EQ(SafeArrayGetDim(result.parray), 2u);
        EXPECT_EQ(Bound(result.parray, 1), c.rows);
        const LONG found = Bound(result.parray, 2);
        EXPECT_LE(static_cast<size_t>(found), layerCount);
        LONG hits = 0;
        for (LONG k = 0; k < found; ++k) {
            VARIANT cell;
            VariantInit(&cell);
            LONG index[2] = {0, k};
            ASSERT_EQ(SafeArrayGetElement(result.parray, index, &cell), S_OK);
            ASSERT_EQ(cell.vt, VT_DISPATCH);
            ComPtr<ILayer> layer;
            EXPECT_EQ(cell.pdispVal->QueryInterface(IID_ILayer, layer.PutVoid()), S_OK);
            VariantClear(&cell);
            index[0] = 1;
            ASSERT_EQ(SafeArrayGetElement(result.parray, index, &cell), S_OK);
            ASSERT_EQ(cell.vt, VT_DISPATCH);
            ComPtr<IGeoObjects> objects;
            ASSERT_EQ(cell.pdispVal->QueryInterface(IID_IGeoObjects, objects.PutVoid()), S_OK);
            LONG count = 0;
            objects->get_count(&count);
            hits += count;
            VariantClear(&cell);
        }
        EXPECT_GT(hits, 0);
        VariantClear(&result);
    }
}

} // namespace
} // namespace controltest
