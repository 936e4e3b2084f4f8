// The polygons of other modules' layers without a loaded map: refused, the caller's ID kept.

#include "testing/doubles/MapViewDoubles.h"

namespace {

using namespace mapviewtest;

class MapViewPolygonsTest : public MapViewFixture {};

TEST_F(MapViewPolygonsTest, WithoutAMapAPolygonIsRefusedAndTheIdKept) {
    ComPtr<_IKXPolygons> polygons;
    ASSERT_EQ(m_view->QueryInterface(IID__IKXPolygons, polygons.PutVoid()), S_OK);
    POINT square[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    LONG id = 77;
    EXPECT_EQ(polygons->AddKXPolygon(square, 4, 1, 0xFF, 0, 100, &id), E_FAIL);
    EXPECT_EQ(id, 77);
    // A line of two points is taken as any other (here refused for want of a map); one
    // point makes no line.
    EXPECT_EQ(polygons->AddKXPolygon(square, 2, 1, 0xFF, 0, 100, &id), E_FAIL);
    EXPECT_EQ(polygons->AddKXPolygon(square, 1, 1, 0xFF, 0, 100, &id), E_INVALIDARG);
    EXPECT_EQ(polygons->AddKXPolygon(nullptr, 4, 1, 0xFF, 0, 100, &id), E_POINTER);
    EXPECT_EQ(polygons->RemoveKXPolygon(1), S_OK);
    EXPECT_EQ(polygons->RenderKXPolygons(0, 0, 100), S_OK);
}

} // namespace
