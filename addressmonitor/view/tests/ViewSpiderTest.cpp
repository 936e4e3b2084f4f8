// The view's spider search over the shared geo index: the records nearest a point found in
// growing squares, their result array sorted by distance, the map moved to show them, and
// records added by key drawn by the spider pass with lines from the centre.

#include "addressmonitor/view/tests/ViewFixture.h"
#include "common/variant/VariantArray.h"
#include "platform/com/SafeArray.h"
#include "platform/gdi/Gdi.h"
#include "testing/doubles/FakeMapView.h"

#include <cmath>

namespace viewtest {
namespace {

using addressmonitor::CAMView;

// Map units are metres; a map point (x, y) shows at pixel (x / 10, (10000 - y) / 10), and the
// geographic form of every point lies on the equator.
class MetricTransform : public ComObject<MetricTransform, ITransform2> {
public:
    CARTAVION_FAKE_NOT_USED(get_LogicalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_LogicalRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_PixelRect(RECT*))
    CARTAVION_FAKE_NOT_USED(put_PixelRect(RECT, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(get_RotationAngle(double*))
    CARTAVION_FAKE_NOT_USED(put_RotationAngle(double, ENavigateFlags))
    CARTAVION_FAKE_NOT_USED(ShrinkTrans(ECoordFormat, ECoordFormat, POINT*, LONG*))
    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) override {
        for (LONG i = 0; i < count; ++i) {
            POINT& p = points[i];
            if (from == cfMERCATOR && to == cfPIXEL) {
                p = {p.x / 10, (10000 - p.y) / 10};
            } else if (from == cfLOGICAL && to == cfGEODECIMAL) {
                p = {p.x, 0};
            } else {
                return E_NOTIMPL;
            }
        }
        return S_OK;
    }
    HRESULT Distance(POINT a, POINT b, double* metres) override {
        *metres = std::hypot(double(a.x) - b.x, double(a.y) - b.y);
        return S_OK;
    }
};

class SpiderMapView : public testing_fakes::FakeMapView {
public:
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(transform).Detach();
        return S_OK;
    }
    HRESULT get_Scale(double* out) override {
        *out = 0.01;
        return S_OK;
    }
    HRESULT get_MessageBreak() override { return S_OK; }
    HRESULT get_TotalRect(RECT* out) override {
        *out = RECT{0, 10000, 10000, 0};
        return S_OK;
    }
    HRESULT get_TrueLogicalRect(RECT* out) override {
        *out = RECT{0, 10000, 10000, 0};
        return S_OK;
    }
    HRESULT put_LogicalRect(RECT rect, ENavigateFlags) override {
        shown.push_back(rect);
        return S_OK;
    }
    ComPtr<MetricTransform> transform = MakeComObject<MetricTransform>();
    std::vector<RECT> shown;
};

struct Row {
    std::string id;
    int32_t distance;
    int32_t x;
    int32_t y;
    std::string text;
    std::string postalCode;
    std::string town;
    int32_t key;
};

class Spider : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        Attach();
    }
    void TearDown() override {
        VariantClear(&m_result);
        m_view->put_MapView(nullptr);
        ViewTest::TearDown();
    }
    // The map view attached and "Standard" current: without a filter the view has no select
    // list, and a search finds nothing.
    void Attach() {
        ASSERT_EQ(m_view->put_MapView(m_mapView->GetUnknown()), S_OK);
        Define(u"Standard");
        m_view->refreshes = 0;
    }
    // Reopens on the shared index with edit applied to its description.
    void Reopen(const std::function<void(fixtures::GeoIndexDescription&)>& edit) {
        m_view->put_MapView(nullptr);
        m_model->RemoveLayerView(static_cast<ILayerView3*>(m_view.Get()));
        m_view->put_LayerModel(nullptr);
        m_model->Close();
        m_view = MakeComObject<CountingView>();
        auto description = fixtures::SharedGeoIndex();
        edit(description);
        Open(description);
        Attach();
    }
    HRESULT Search(POINT centre, LONG radius, LONG count, SHORT mode) {
        return m_view->SpiderSearch(centre, radius, count, mode, &m_result);
    }
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        if (m_result.vt != (VT_ARRAY | VT_VARIANT)) {
            return rows;
        }
        EXPECT_EQ(SafeArrayGetDim(m_result.parray), 2u);
        VariantArray cells(m_result);
        EXPECT_EQ(cells.Rows(), 9);
        const auto text = [&](int32_t f, int32_t i) {
            const VARIANT v = cells.GetAt(f, i);
            EXPECT_EQ(v.vt, VT_BSTR);
            return U8(v.bstrVal);
        };
        const auto number = [&](int32_t f, int32_t i) {
            const VARIANT v = cells.GetAt(f, i);
            EXPECT_EQ(v.vt, VT_I4);
            return static_cast<int32_t>(v.lVal);
        };
        // The identifier as stored: a text or a number.
        const auto identifier = [&](int32_t i) {
            const VARIANT v = cells.GetAt(0, i);
            VARIANT converted;
            VariantInit(&converted);
            EXPECT_EQ(VariantChangeType(&converted, &v, 0, VT_BSTR), S_OK);
            const std::string id = U8(converted.bstrVal);
            VariantClear(&converted);
            return id;
        };
        for (int32_t i = 0; i < cells.Columns(); ++i) {
            rows.push_back(Row{identifier(i), number(1, i), number(2, i), number(3, i), text(4, i),
                               text(5, i), text(6, i), number(8, i)});
        }
        return rows;
    }

    ComPtr<SpiderMapView> m_mapView = MakeComObject<SpiderMapView>();
    VARIANT m_result{};
};

TEST_F(Spider, MinusOnePairMovesOnlyTheCentre) {
    m_result.vt = VT_I4;
    m_result.lVal = 7;
    EXPECT_EQ(Search(POINT{1234, 5678}, -1, -1, 1), S_OK);
    EXPECT_EQ(m_result.vt, VT_I4);
    EXPECT_EQ(m_result.lVal, 7);
    EXPECT_EQ(m_view->SpiderCentre().x, 1234);
    EXPECT_EQ(m_view->SpiderCentre().y, 5678);
    EXPECT_FALSE(m_view->SpiderOwnSymbol());
    EXPECT_EQ(m_view->refreshes, 0);
    EXPECT_TRUE(m_mapView->shown.empty());
}

TEST_F(Spider, AHiddenLayerLeavesTheResultWhenAskedTo) {
    ASSERT_EQ(m_view->put_State(lsVISIBLE, 0), S_OK);
    m_result.vt = VT_I4;
    m_result.lVal = 7;
    EXPECT_EQ(Search(POINT{1000, 2000}, 0, 5, 2 | 1), S_OK);
    EXPECT_EQ(m_result.vt, VT_I4);
    EXPECT_EQ(m_result.lVal, 7);
    // Without bit 1 the hidden layer is searched.
    EXPECT_EQ(Search(POINT{1000, 2000}, 0, 5, 1), S_OK);
    EXPECT_EQ(Rows().size(), 5u);
}

TEST_F(Spider, NothingInRangeGivesAnEmptyResult) {
    m_result.vt = VT_I4;
    EXPECT_EQ(Search(POINT{9000, 9000}, 1, 10, 1), S_OK);
    EXPECT_EQ(m_result.vt, VT_EMPTY);
    EXPECT_TRUE(m_view->SpiderResults().empty());
    EXPECT_TRUE(m_view->SpiderOwnSymbol());
    EXPECT_EQ(m_view->refreshes, 0);
    EXPECT_TRUE(m_mapView->shown.empty());
}

TEST_F(Spider, ResultsAreSortedByDistanceAndTheMapShowsThem) {
    ASSERT_EQ(Search(POINT{1000, 2000}, 0, 5, 1), S_OK);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].id, "K1");
    EXPECT_EQ(rows[0].distance, 0);
    EXPECT_EQ(rows[0].key, 1);
    EXPECT_EQ(rows[0].postalCode, "10115");
    EXPECT_EQ(rows[0].town, "Berlin");
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(rows[i].distance, 707); // the three records at (1500, 2500)
        EXPECT_EQ(rows[i].x, 1500);
        EXPECT_EQ(rows[i].town, "Berlin");
    }
    EXPECT_EQ(rows[4].id, "K6");
    EXPECT_EQ(rows[4].distance, 2282);
    EXPECT_EQ(rows[4].postalCode, "5003");
    EXPECT_EQ(rows[4].town, "Bergen");
    // The box of the results and the centre, {1000, 3100, 3000, 2000}, grown by a quarter.
    ASSERT_EQ(m_mapView->shown.size(), 1u);
    const RECT r = m_mapView->shown[0];
    EXPECT_EQ(r.left, 750);
    EXPECT_EQ(r.top, 3238);
    EXPECT_EQ(r.right, 3250);
    EXPECT_EQ(r.bottom, 1862);
    EXPECT_FALSE(m_view->SpiderOwnSymbol());
    EXPECT_EQ(m_view->refreshes, 1);
    EXPECT_EQ(m_view->Queries().SpiderKeys().size(), 5u);
}

TEST_F(Spider, ThePaintModeCanKeepTheMapWhereItIs) {
    ASSERT_EQ(m_view->put_PaintMode(32 | 64), S_OK);
    ASSERT_EQ(Search(POINT{1000, 2000}, 0, 2, 0 /* the filter decides */), S_OK);
    EXPECT_EQ(Rows().size(), 2u);
    EXPECT_TRUE(m_mapView->shown.empty());
    EXPECT_TRUE(m_view->SpiderOwnSymbol());
}

TEST_F(Spider, ARecordExactlyAtTheRadiusIsIncluded) {
    ASSERT_EQ(Search(POINT{1000, 1000}, 1, 10, 1), S_OK);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].key, 1);
    EXPECT_EQ(rows[0].distance, 1000);
}

TEST_F(Spider, ResultCounts) {
    EXPECT_EQ(Search(POINT{1000, 2000}, 0, 0, 1), S_OK);
    EXPECT_EQ(m_result.vt, VT_EMPTY);
    EXPECT_TRUE(m_view->SpiderResults().empty());
    EXPECT_EQ(Search(POINT{1000, 2000}, 0, -2, 1), E_INVALIDARG);
    // Everything but the record without GEOFLAGS.
    EXPECT_EQ(Search(POINT{1000, 2000}, 0, 100, 1), S_OK);
    EXPECT_EQ(Rows().size(), 19u);
}

TEST_F(Spider, AnIdentifierInTwoSquaresComesOnce) {
    Reopen([](fixtures::GeoIndexDescription& d) { d.rows.back().values[0] = "K1"; });
    ASSERT_EQ(Search(POINT{1000, 2000}, 0, 100, 1), S_OK);
    const auto rows = Rows();
    EXPECT_EQ(rows.size(), 18u);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const Row& r) { return r.id == "K1"; }),
              1);
    EXPECT_EQ(rows[0].key, 1);
}

// Numeric identifiers compare as numbers: the record whose number repeats the first one's is
// dropped as well.
TEST_F(Spider, ANumericIdentifierInTwoSquaresComesOnce) {
    Reopen([](fixtures::GeoIndexDescription& d) {
        d = fixtures::SharedGeoIndex(true);
        d.rows.back().values[0] = "1";
    });
    ASSERT_EQ(Search(POINT{1000, 2000}, 0, 100, 1), S_OK);
    const auto rows = Rows();
    EXPECT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[0].key, 1);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const Row& r) { return r.key == 20; }));
}

// Without an identifier column the records are told apart by their keys: each comes once, and
// none is taken for another.
TEST_F(Spider, WithoutAnIdentifierColumnEachRecordComesOnce) {
    Reopen([](fixtures::GeoIndexDescription& d) { d.references[0].second.clear(); });
    ASSERT_EQ(Search(POINT{1000, 2000}, 0, 100, 1), S_OK);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows[0].key, 1);
    EXPECT_EQ(rows[0].x, 1000);
    std::vector<int32_t> keys;
    for (const Row& row : rows) {
        keys.push_back(row.key);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST_F(Spider, TheDispatchTwinStartsAfresh) {
    VARIANT ids;
    VariantInit(&ids);
    {
        VariantArray keys(ids, 1, 0, -1, 0);
        VARIANT key;
        key.vt = VT_I4;
        key.lVal = 20;
        keys.SetAt(key, 0);
    }
    ASSERT_EQ(m_view->put_AdditionalSpiderIDs(&ids, 0), S_OK);
    EXPECT_EQ(m_view->SpiderSearch(1000L, 2000L, 0L, 1L, SHORT{1}, &m_result), S_OK);
    ASSERT_EQ(m_view->SpiderResults().size(), 1u);
    EXPECT_EQ(m_view->SpiderResults()[0].key, 1);
}

class SpiderPainting : public Spider {
protected:
    void SetUp() override {
        Spider::SetUp();
        m_screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(m_screen);
        m_bitmap = CreateCompatibleBitmap(m_screen, 800, 1000);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, 800, 1000};
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        FillRect(m_dc, &all, white);
        DeleteObject(white);
    }
    void TearDown() override {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        ReleaseDC(nullptr, m_screen);
        Spider::TearDown();
    }
    LONG Dc() { return static_cast<LONG>(reinterpret_cast<intptr_t>(m_dc)); }
    COLORREF Pixel(int x, int y) { return GetPixel(m_dc, x, y) & 0xFFFFFF; }

    HDC m_screen = nullptr;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(SpiderPainting, RecordsAddedByKeyAreDrawnAtTheirPlacesWithLines) {
    VARIANT ids;
    VariantInit(&ids);
    EXPECT_EQ(m_view->put_AdditionalSpiderIDs(&ids, 1), S_FALSE);
    {
        VariantArray keys(ids, 2, 0, -1, 0);
        VARIANT key;
        key.vt = VT_I4;
        key.lVal = 6;
        keys.SetAt(key, 0);
        key.lVal = 7;
        keys.SetAt(key, 1);
    }
    ASSERT_EQ(m_view->put_AdditionalSpiderIDs(&ids, 1), S_OK);
    EXPECT_EQ(ids.vt, VT_EMPTY);
    EXPECT_EQ(m_view->refreshes, 1);
    ASSERT_EQ(m_view->SpiderResults().size(), 2u);
    EXPECT_EQ(m_view->SpiderResults()[0].distance, -1);
    EXPECT_EQ(m_view->SpiderResults()[1].key, 7);
    ASSERT_EQ(Search(POINT{3000, 1000}, -1, -1, 0), S_OK);

    ULONG priorities[4] = {};
    LONG count = 0;
    const RECT all{0, 10000, 10000, 0};
    ASSERT_EQ(m_view->InitPaint(Dc(), Dc(), all, priorities, &count), S_OK);
    ASSERT_TRUE(std::find(priorities, priorities + count, CAMView::kPriorities[3]) !=
                priorities + count);
    ASSERT_EQ(m_view->Paint(Dc(), Dc(), all, CAMView::kPriorities[3]), S_OK);
    // Key 6 at (3000, 3100) shows at (300, 690), key 7 at (3200, 3300) at (320, 670); the
    // centre (3000, 1000) at (300, 900).
    // The symbols are green under the spider pass's grey halo.
    for (const POINT p : {POINT{300, 690}, POINT{320, 670}}) {
        const COLORREF c = Pixel(p.x, p.y);
        EXPECT_EQ(c & 0xFF00FF, 0u) << p.x;
        EXPECT_GE(GetGValue(c), 0x80) << p.x;
    }
    EXPECT_NE(Pixel(300, 800), 0xFFFFFFu); // the line from key 6 to the centre
    // Records not listed are left to the normal passes.
    EXPECT_EQ(Pixel(100, 800), 0xFFFFFFu);
}

} // namespace
} // namespace viewtest
