// The view's drawing step over the shared geo index: records drawn as symbols into a bitmap,
// repeated places as count boxes, records without GEOFLAGS never.

#include "addressmonitor/view/tests/ViewFixture.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "interfaces/map/QuickInfoInterfaces.h"
#include "platform/gdi/Gdi.h"
#include "testing/FakeMapView.h"
#include "testing/LinearTransform.h"

#include <string>
#include <utility>
#include <vector>

namespace viewtest {
namespace {

using addressmonitor::CAMView;

// The map view's quick info: the texts it was given, refusing the call numbered failAt (1 for
// the first) and every later one.
class RecordingQuickInfo : public ComObject<RecordingQuickInfo, IQuickInfo> {
public:
    HRESULT InsertQuickInfo(POINT point, BSTR info) override {
        ++calls;
        if (failAt != 0 && calls >= failAt) {
            return E_ABORT;
        }
        texts.emplace_back(point, U8(info));
        return S_OK;
    }
    HRESULT get_QuickInfoElapseTime(LONG*) override { return E_NOTIMPL; }
    HRESULT put_QuickInfoElapseTime(LONG) override { return E_NOTIMPL; }

    int calls = 0;
    int failAt = 0;
    std::vector<std::pair<POINT, std::string>> texts;
};

// Map (x, y) shows at pixel (x / 10, (3000 - y) / 10).
class PaintMapView : public testing_fakes::FakeMapView {
public:
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(transform).Detach();
        return S_OK;
    }
    HRESULT get_Scale(double* out) override {
        *out = scale;
        return S_OK;
    }
    // Answers messageBreak, or S_FALSE from the call numbered breakAt (1 for the first) on.
    HRESULT get_MessageBreak() override {
        ++breakQuestions;
        return breakAt != 0 && breakQuestions >= breakAt ? S_FALSE : messageBreak;
    }
    HRESULT get_State(EMapState state, char* out) override {
        *out = state == msSHOWQUICKINFO && showsQuickInfo ? 1 : 0;
        return S_OK;
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IQuickInfo && quickInfo) {
            *ppv = static_cast<IQuickInfo*>(ComPtr<RecordingQuickInfo>(quickInfo).Detach());
            return S_OK;
        }
        return FakeMapView::QueryInterface(riid, ppv);
    }
    HRESULT messageBreak = S_OK;
    int breakAt = 0;
    int breakQuestions = 0;
    bool showsQuickInfo = true;
    ComPtr<RecordingQuickInfo> quickInfo = MakeComObject<RecordingQuickInfo>();
    ComPtr<testing_fakes::LinearTransform> transform = [] {
        auto t = MakeComObject<testing_fakes::LinearTransform>();
        t->originY = 3000;
        t->unitsPerPixel = 10;
        return t;
    }();
    double scale = 0.01;
};

class Painting : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        ASSERT_EQ(m_view->put_MapView(m_mapView->GetUnknown()), S_OK);
        m_screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(m_screen);
        m_bitmap = CreateCompatibleBitmap(m_screen, 300, 300);
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, 300, 300};
        HBRUSH white = CreateSolidBrush(0xFFFFFF);
        FillRect(m_dc, &all, white);
        DeleteObject(white);
    }
    void TearDown() override {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        ReleaseDC(nullptr, m_screen);
        m_view->put_MapView(nullptr);
        ViewTest::TearDown();
    }
    LONG Dc() {
        const auto handle = static_cast<LONG>(reinterpret_cast<intptr_t>(m_dc));
        EXPECT_EQ(reinterpret_cast<HDC>(static_cast<intptr_t>(handle)), m_dc);
        return handle;
    }
    HRESULT PaintNormal() {
        ULONG priorities[4] = {};
        LONG count = 0;
        EXPECT_EQ(m_view->InitPaint(Dc(), Dc(), RECT{0, 3000, 3000, 0}, priorities, &count), S_OK);
        EXPECT_GE(count, 1);
        return m_view->Paint(Dc(), Dc(), RECT{0, 3000, 3000, 0}, CAMView::kPriorities[0]);
    }

    ComPtr<PaintMapView> m_mapView = MakeComObject<PaintMapView>();
    HDC m_screen = nullptr;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(Painting, RecordsAreDrawnAtTheirPixels) {
    Define(u"Standard");
    ASSERT_EQ(PaintNormal(), S_OK);
    // "Standard" draws a green square of 12 pixels with a black frame: (1000, 2000) shows at
    // (100, 100), so the square covers 94 to 105.
    EXPECT_EQ(GetPixel(m_dc, 100, 100) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(GetPixel(m_dc, 104, 96) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(GetPixel(m_dc, 94, 100) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(GetPixel(m_dc, 105, 100) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(GetPixel(m_dc, 107, 100) & 0xFFFFFF, 0xFFFFFFu);
    // Every drawn record is listed, the further ones at one place too; the record without
    // GEOFLAGS at (0, 0) is not.
    const auto& visible = m_view->VisibleObjects();
    ASSERT_FALSE(visible.empty());
    EXPECT_TRUE(std::any_of(visible.begin(), visible.end(),
                            [](const auto& o) { return o.x == 1000 && o.y == 2000; }));
    EXPECT_EQ(std::count_if(visible.begin(), visible.end(),
                            [](const auto& o) { return o.x == 1500 && o.y == 2500; }),
              3);
    EXPECT_TRUE(std::none_of(visible.begin(), visible.end(),
                             [](const auto& o) { return o.x == 0 && o.y == 0; }));
}

// Between the size's limit (0.3) and the display limit (0.5) the records are asked for but have
// no size: nothing is drawn or listed.
TEST_F(Painting, ASizeLimitBelowTheScaleDrawsNothing) {
    Define(u"Standard");
    m_mapView->scale = 0.4;
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(GetPixel(m_dc, 100, 100) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_TRUE(m_view->VisibleObjects().empty());
}

TEST_F(Painting, AMessageBreakEndsTheStepBeforeTheNextBlock) {
    Define(u"Standard");
    m_mapView->messageBreak = S_FALSE;
    EXPECT_EQ(PaintNormal(), S_FALSE);
    EXPECT_EQ(GetPixel(m_dc, 100, 100) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Painting, NoFilterDrawsNothing) {
    ULONG priorities[4] = {};
    LONG count = 5;
    EXPECT_EQ(m_view->InitPaint(Dc(), Dc(), RECT{0, 3000, 3000, 0}, priorities, &count), S_OK);
    EXPECT_EQ(count, 0);
}

// Quick info: the description values of each drawn record at its pixel.
class QuickInfoPainting : public Painting {
protected:
    // The shared table with a second description column (the name) and an ampersand in the
    // first record's description.
    fixtures::GeoIndexDescription Description() override {
        fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
        d.references.emplace_back("DESCRIPTION2", "NAME1");
        d.rows[0].values[5] = "Kaffee & Kuchen";
        return d;
    }
    std::vector<std::pair<POINT, std::string>>& Texts() { return m_mapView->quickInfo->texts; }
};

TEST_F(QuickInfoPainting, EachDrawnRecordGetsItsDescriptionsAtItsPixel) {
    Define(u"Standard");
    ASSERT_EQ(PaintNormal(), S_OK);
    ASSERT_EQ(Texts().size(), m_view->VisibleObjects().size());
    // (1000, 2000) shows at (100, 100); its "&" is doubled so that it does not underline.
    EXPECT_EQ(Texts()[0].first.x, 100);
    EXPECT_EQ(Texts()[0].first.y, 100);
    EXPECT_EQ(Texts()[0].second, "Kaffee && Kuchen | O'Neil");
    // A record without a first description shows only its name, with no separator.
    const auto meyer = std::find_if(Texts().begin(), Texts().end(),
                                    [](const auto& t) { return t.second == "Meyer"; });
    EXPECT_NE(meyer, Texts().end());
    EXPECT_TRUE(std::any_of(Texts().begin(), Texts().end(),
                            [](const auto& t) { return t.second == "Lager | Schulz"; }));
}

TEST_F(QuickInfoPainting, NoTextsWhileTheLayerOrTheMapViewHidesQuickInfo) {
    Define(u"Standard");
    m_mapView->showsQuickInfo = false;
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_mapView->quickInfo->calls, 0);
    m_mapView->showsQuickInfo = true;
    ASSERT_EQ(m_view->put_State(lsSHOWQUICKINFO, 0), S_OK);
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_mapView->quickInfo->calls, 0);
    EXPECT_FALSE(m_view->VisibleObjects().empty());
}

// A refused text ends quick info for the rest of the step, and the records are still drawn;
// the next step asks again.
TEST_F(QuickInfoPainting, ARefusedTextEndsQuickInfoForTheStep) {
    Define(u"Standard");
    m_mapView->quickInfo->failAt = 2;
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_mapView->quickInfo->calls, 2);
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_GT(m_view->VisibleObjects().size(), 2u);
    EXPECT_EQ(GetPixel(m_dc, 100, 100) & 0xFFFFFF, 0x00FF00u);
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_mapView->quickInfo->calls, 3);
}

// 3,100 records in one area: they are fetched in blocks of 1,500, and the map view is asked
// before each block whether to break off.
class ManyRecordsPainting : public Painting {
protected:
    static constexpr int kRecords = 3100;
    fixtures::GeoIndexDescription Description() override {
        fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
        d.rows.clear();
        for (int i = 0; i < kRecords; ++i) {
            // A 62 x 50 grid at 40 map units (4 pixels) apart, every place once.
            fixtures::GeoIndexRow row{200 + (i % 62) * 40, 200 + (i / 62) * 40, 1, {}};
            row.values = {"K" + std::to_string(i + 1),
                          "Kunde " + std::to_string(i + 1),
                          "Weg 1",
                          "10115",
                          "Berlin",
                          std::nullopt,
                          "0"};
            d.rows.push_back(std::move(row));
        }
        return d;
    }
};

TEST_F(ManyRecordsPainting, AllBlocksAreDrawnWithoutABreak) {
    Define(u"Standard");
    ASSERT_EQ(PaintNormal(), S_OK);
    EXPECT_EQ(m_view->VisibleObjects().size(), static_cast<size_t>(kRecords));
    EXPECT_EQ(m_mapView->breakQuestions, 3); // 1,500 + 1,500 + 100 rows
}

TEST_F(ManyRecordsPainting, ABreakBeforeTheSecondBlockLeavesTheRestUndrawn) {
    Define(u"Standard");
    m_mapView->breakAt = 2;
    EXPECT_EQ(PaintNormal(), S_FALSE);
    EXPECT_EQ(m_view->VisibleObjects().size(), 1500u);
    EXPECT_EQ(m_mapView->breakQuestions, 2);
}

} // namespace
} // namespace viewtest
