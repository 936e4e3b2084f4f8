// The view's drawing step over the shared geo index: records drawn as symbols into a bitmap,
// repeated places as count boxes, records without GEOFLAGS never.

#include "addressmonitor/view/tests/ViewFixture.h"
#include "platform/gdi/Gdi.h"
#include "testing/FakeMapView.h"
#include "testing/LinearTransform.h"

namespace viewtest {
namespace {

using addressmonitor::CAMView;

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
    HRESULT get_MessageBreak() override { return messageBreak; }
    HRESULT messageBreak = S_OK;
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

} // namespace
} // namespace viewtest
