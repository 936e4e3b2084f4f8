// The view's geographic searches: the gate, the pixel conversion and the restriction to the
// records drawn last.

#include "addressmonitor/view/tests/ViewFixture.h"
#include "platform/com/SafeArray.h"
#include "testing/ErrorInfoReader.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/doubles/ScaledDistanceTransform.h"

namespace viewtest {
namespace {

// A map view whose transform maps pixel (px, py) to (10 px, 3000 - 10 py).
class TransformMapView : public testing_fakes::FakeMapView {
public:
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(transform).Detach();
        return S_OK;
    }
    ComPtr<testing_fakes::LinearTransform> transform = [] {
        auto t = MakeComObject<testing_fakes::LinearTransform>();
        t->originY = 3000;
        t->unitsPerPixel = 10;
        return t;
    }();
};

// The number of records in a search result (entries of dimension 2); -1 for no array.
LONG Found(const VARIANT& result) {
    if ((result.vt & VT_ARRAY) == 0) {
        return -1;
    }
    LONG low = 0;
    LONG high = -1;
    SafeArrayGetLBound(result.parray, 2, &low);
    SafeArrayGetUBound(result.parray, 2, &high);
    return high - low + 1;
}

class GeoSearch : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_EQ(m_view->put_MapView(m_mapView->GetUnknown()), S_OK);
        VariantInit(&m_result);
    }
    void TearDown() override {
        VariantClear(&m_result);
        m_view->put_MapView(nullptr);
        ViewTest::TearDown();
    }
    // A marker the gate must leave alone.
    void Mark() {
        VariantClear(&m_result);
        m_result.vt = VT_I4;
        m_result.lVal = 42;
    }
    // Pixels (90, 40) to (160, 110): map (900, 2600) to (1600, 1900).
    std::vector<POINT> Square() { return {{90, 40}, {160, 40}, {160, 110}, {90, 110}}; }

    ComPtr<TransformMapView> m_mapView = MakeComObject<TransformMapView>();
    // The transform the model's nearness search measures its distances with.
    mapfakes::ClassRegistration m_distances{CLSID_Transform,
                                            &testing_fakes::ScaledDistanceTransform::Create};
    VARIANT m_result;
};

TEST_F(GeoSearch, ALayerThatCannotBeSearchedNowLeavesTheResultAlone) {
    ASSERT_EQ(m_view->put_State(lsSELECTABLE, 0), S_OK);
    std::vector<POINT> points = Square();
    Mark();
    EXPECT_EQ(m_view->PolygonSearch(points.data(), 4, &m_result), S_OK);
    EXPECT_EQ(m_result.vt, VT_I4);
    EXPECT_EQ(points[0].x, 90); // not converted either

    // Selectable, but the map is shown at a scale above the filter's display limit.
    ASSERT_EQ(m_view->put_State(lsSELECTABLE, 1), S_OK);
    m_view->SetCurrentMapScale(m_view->DisplayMaxScale() + 1.0);
    Mark();
    EXPECT_EQ(m_view->EllipseSearch(RECT{90, 40, 160, 110}, &m_result), S_OK);
    EXPECT_EQ(m_result.vt, VT_I4);
    EXPECT_EQ(m_result.lVal, 42);
}

TEST_F(GeoSearch, OnlyDrawnRecordsAreFoundUnlessTheWholeLayerIsSelectable) {
    m_view->SetCurrentMapScale(0.0);
    std::vector<POINT> points = Square();
    Mark();
    EXPECT_EQ(m_view->PolygonSearch(points.data(), 4, &m_result), S_OK);
    EXPECT_EQ(m_result.vt, VT_EMPTY); // nothing drawn yet

    ASSERT_EQ(m_view->put_State(lsALLSELECTABLE, 1), S_OK);
    points = Square();
    EXPECT_EQ(m_view->PolygonSearch(points.data(), 4, &m_result), S_OK);
    EXPECT_GE(Found(m_result), 3); // (1000, 2000) and two at (1500, 2500)
    // The caller's points are left in map units.
    EXPECT_EQ(points[0].x, 900);
    EXPECT_EQ(points[0].y, 2600);
    EXPECT_EQ(points[2].x, 1600);
    EXPECT_EQ(points[2].y, 1900);

    VariantClear(&m_result);
    // Map (800, 2700) to (1700, 1800): the ellipse about (1250, 2250) holds all three.
    EXPECT_EQ(m_view->EllipseSearch(RECT{80, 30, 170, 120}, &m_result), S_OK);
    EXPECT_GE(Found(m_result), 3);
    VariantClear(&m_result);
    EXPECT_EQ(m_view->EllipseSearch(RECT{90, 40, 160, 110}, &m_result), S_OK);
    EXPECT_EQ(Found(m_result), 0);

    // The model's own answer is not passed on; the number of records wanted is.
    for (const LONG wanted : {2, 4}) {
        VariantClear(&m_result);
        EXPECT_EQ(m_view->NearestSearch(POINT{100, 100}, wanted, &m_result), S_OK);
        EXPECT_EQ(Found(m_result), wanted);
    }

    EXPECT_EQ(m_view->IntersectionSearch(points.data(), 4, &m_result), E_NOTIMPL);
}

TEST_F(GeoSearch, AViewWithoutMapViewFailsAndReports) {
    ASSERT_EQ(m_view->put_State(lsALLSELECTABLE, 1), S_OK);
    m_view->put_MapView(nullptr);
    EXPECT_EQ(m_view->NearestSearch(POINT{100, 100}, 2, &m_result), E_FAIL);
    ASSERT_FALSE(m_events->events.empty());
    EXPECT_EQ(m_events->events.back(), "AMView::NearestSearch|AMModel ADOError|view");
    // The error info names the reporting place, the method and the module's text.
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.description.rfind(u"File: AMView.cpp, Line: ", 0), 0u);
    const std::u16string tail = u" [NearestSearch]: internal error";
    ASSERT_GE(error.description.size(), tail.size());
    EXPECT_EQ(error.description.substr(error.description.size() - tail.size()), tail);
    EXPECT_EQ(error.iid, IID_IAMView);
}

} // namespace
} // namespace viewtest
