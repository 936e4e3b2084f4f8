// The routing view while the paint thread draws: the host's setters and getters on its own
// thread and a route's change notices from the route's thread change the entries and settings
// that the paint reads; every one of them takes the view mutex.

#include "routing/lister/view/RoutingView.h"

#include "platform/gdi/Gdi.h"
#include "platform/sync/HandleValue.h"
#include "routing/lister/results/Route.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/doubles/RoutingViewFakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using rtg::CRoute;
using rtg::CRoutingView;

// The polygon map view with a refresh counter that several threads may raise.
class SharedMapView : public testing_fakes::PolygonMapView {
public:
    HRESULT Refresh(char) override {
        ++refreshCount;
        return S_OK;
    }
    std::atomic<int> refreshCount{0};
};

rtg::RouteListEntry Entry(int32_t x, int32_t importance, int32_t segmentType,
                          const char16_t* text) {
    rtg::RouteListEntry entry;
    entry.m_X = x;
    entry.m_Importance = importance;
    entry.m_SegmentType = segmentType;
    if (importance == 1) {
        entry.m_NodeText = ExtBSTR(text);
    } else {
        entry.m_StreetName = ExtBSTR(text);
    }
    return entry;
}

// A start station, a motorway stretch with its sign and the destination, along map y 0.
ComPtr<CRoute> SignedRoute() {
    ComPtr<CRoute> route = CRoute::Create(ExtBSTR(u"painted"));
    rtg::AlternativeRouteData& data = route->Alternative(0);
    data.Entries = {Entry(20, 1, 6, u"Start"), Entry(100, 255, 1, u"A1"), Entry(200, 255, 6, u""),
                    Entry(280, 1, 6, u"Ziel")};
    data.PointCount = 4;
    data.RouteRect.ExtendByPoint(20, 0);
    data.RouteRect.ExtendByPoint(280, 0);
    route->SetCalculated(0, true);
    route->UpdateRects();
    return route;
}

// Paint passes over the road into a bitmap of its own, as the map view's paint thread runs
// them, until stopped.
void PaintUntilStopped(CRoutingView& view, const std::atomic<bool>& stop,
                       std::atomic<int>& passes) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 400;
    info.bmiHeader.biHeight = -300;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const LONG handle = LongFromHandle(dc);
    const RECT update{0, 100, 400, -100};
    while (!stop.load()) {
        ULONG priorities[2] = {};
        LONG n = 0;
        if (view.InitPaint(handle, handle, update, priorities, &n) != S_OK) {
            break;
        }
        for (LONG i = 0; i < n; ++i) {
            view.Paint(handle, handle, update, priorities[i]);
        }
        ++passes;
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(RoutingViewThreads, SettersAndRouteChangesRunBesideThePaint) {
    auto transform = MakeComObject<testing_fakes::LinearTransform>();
    transform->originY = 200;
    auto clip = MakeComObject<testing_fakes::ScriptedClip>();
    auto map = MakeComObject<SharedMapView>();
    map->transform = ComPtr<ITransform>(static_cast<ITransform*>(transform.Get()));
    map->clip = ComPtr<IClip>(static_cast<IClip*>(clip.Get()));
    ComPtr<IRoutingView3> created;
    ASSERT_EQ(CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()), S_OK);
    ComPtr<CRoutingView> view(static_cast<CRoutingView*>(created.Get()));
    ASSERT_EQ(view->put_MapView(static_cast<IMapView4*>(map.Get())), S_OK);
    ComPtr<CRoute> route = SignedRoute();
    ASSERT_EQ(view->put_RouteToConnectTo(static_cast<rtg::IRoute5*>(route.Get())), S_OK);

    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread painter([&] { PaintUntilStopped(*view, stop, passes); });
    // The route's own thread: its data changed, its receivers are told.
    std::thread changer([&] {
        while (!stop.load()) {
            route->NotifyChangeReceivers(31);
        }
    });

    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        const bool odd = (round & 1) != 0;
        EXPECT_GE(view->put_RouteColor(0, odd ? 0x0000A0 : 0xA00000), S_OK);
        ULONG colour = 0;
        EXPECT_EQ(view->get_RouteColor(0, &colour), S_OK);
        VARIANT mask;
        VariantInit(&mask);
        EXPECT_EQ(view->get_RoutesToDraw(&mask), S_OK);
        EXPECT_EQ(view->put_RoutesToDraw(mask), S_OK);
        VariantClear(&mask);
        ULONG text[] = {0x000000, odd ? 0x00FF00U : 0xFFFFFFU};
        ULONG back[] = {0xFFFFFF, 0xFF0000};
        EXPECT_GE(view->put_SignColors(text, back, 2), S_OK);
        EXPECT_GE(view->put_SignTextCheckSpace(odd ? 40 : 20), S_OK);
        EXPECT_GE(view->put_SignTextAdditionalSpace(odd ? 5 : 3), S_OK);
        EXPECT_GE(view->put_RouteExpansion(odd ? 12 : 14, 8), S_OK);
        EXPECT_EQ(view->put_DrawSymbol(ervDrawSigns, odd ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        EXPECT_EQ(view->put_ShowNavigationHints(odd ? VARIANT_TRUE : VARIANT_FALSE, 0, 0, 0, 0),
                  S_OK);
        EXPECT_EQ(view->put_UseStreetLayerSigns(odd ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
        EXPECT_GE(view->put_RouteTransparency(nullptr, 0, odd ? 50 : 100), S_OK);
    }
    // The painter has drawn beside the host at least once before it is stopped.
    while (passes.load() == 0) {
        std::this_thread::yield();
    }
    stop = true;
    changer.join();
    painter.join();

    // The last settings stand, and the route's polylines are those of the last rebuild.
    ULONG colour = 0;
    ASSERT_EQ(view->get_RouteColor(0, &colour), S_OK);
    EXPECT_EQ(colour, 0x0000A0U);
    EXPECT_FALSE(view->EntrySettings(0).Polylines[0].empty());
    EXPECT_GT(map->refreshCount.load(), 0);
    view->put_MapView(nullptr);
}

} // namespace
