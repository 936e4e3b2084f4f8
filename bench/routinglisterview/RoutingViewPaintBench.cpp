// The routing view's drawing: one full paint pass (InitPaint and every priority it answers)
// of five connected routes of 20,000 entries each into a bitmap, with a small and a
// whole-route rectangle, and OnRouteChanged rebuilding the polylines of one 20,000-entry route.
// The map view is the tests' polygon-service fake with a linear transform and a scripted clip.

#include "platform/gdi/Gdi.h"
#include "platform/sync/HandleValue.h"
#include "routing/lister/results/Route.h"
#include "routing/lister/view/RoutingView.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/doubles/RoutingViewFakes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using rtg::CRoute;
using rtg::CRoutingView;

constexpr int32_t kEntries = 20000;
constexpr int32_t kStep = 10;      // map units between entries
constexpr int32_t kSignEvery = 50; // every 50th entry names its road
constexpr int32_t kRouteGap = 40;  // map units between the routes' lines
constexpr int kRoutes = 5;

// A route of kEntries entries eastwards along map y = offset: start and destination stations,
// town streets between them, every kSignEvery-th with a name that its sign shows.
ComPtr<CRoute> LongRoute(int number, int32_t offset) {
    const std::u16string name = u"route " + std::u16string(1, static_cast<char16_t>(u'0' + number));
    ComPtr<CRoute> route = CRoute::Create(ExtBSTR(name.c_str()));
    rtg::AlternativeRouteData& data = route->Alternative(0);
    data.Entries.resize(kEntries);
    for (int32_t i = 0; i < kEntries; ++i) {
        rtg::RouteListEntry& entry = data.Entries[static_cast<size_t>(i)];
        entry.m_X = i * kStep;
        entry.m_Y = offset;
        entry.m_SegmentType = 6;
        const bool station = i == 0 || i == kEntries - 1;
        entry.m_Importance = station ? 1 : 12;
        if (station) {
            entry.m_NodeText = ExtBSTR(i == 0 ? u"Start" : u"Ziel");
        } else if (i % kSignEvery == 0) {
            entry.m_StreetName = ExtBSTR(u"Friedrichstra\u00dfe");
        }
    }
    data.PointCount = kEntries;
    data.RouteRect.ExtendByPoint(0, offset);
    data.RouteRect.ExtendByPoint((kEntries - 1) * kStep, offset);
    route->SetCalculated(0, true);
    route->UpdateRects();
    return route;
}

// The view on the fake map view with five connected routes, and a bitmap to paint into.
struct PaintedView {
    ComPtr<testing_fakes::LinearTransform> transform =
        MakeComObject<testing_fakes::LinearTransform>();
    ComPtr<testing_fakes::ScriptedClip> clip = MakeComObject<testing_fakes::ScriptedClip>();
    ComPtr<testing_fakes::PolygonMapView> map = MakeComObject<testing_fakes::PolygonMapView>();
    std::vector<ComPtr<CRoute>> routes;
    ComPtr<CRoutingView> view;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;

    explicit PaintedView(int count) {
        transform->originY = 150;
        transform->unitsPerPixel = 10;
        map->transform = ComPtr<ITransform>(static_cast<ITransform*>(transform.Get()));
        map->clip = ComPtr<IClip>(static_cast<IClip*>(clip.Get()));
        ComPtr<IRoutingView3> created;
        CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid());
        view = ComPtr<CRoutingView>(static_cast<CRoutingView*>(created.Get()));
        view->put_MapView(static_cast<IMapView4*>(map.Get()));
        VARIANT list{};
        list.vt = VT_ARRAY | VT_VARIANT;
        list.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(count));
        for (int i = 0; i < count; ++i) {
            routes.push_back(LongRoute(i, i * kRouteGap));
            VARIANT element{};
            element.vt = VT_UNKNOWN;
            element.punkVal = static_cast<rtg::IRoute5*>(routes.back().Get());
            LONG index = i;
            SafeArrayPutElement(list.parray, &index, &element);
        }
        view->put_RoutesToConnectTo(list);
        VariantClear(&list);

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 1024;
        info.bmiHeader.biHeight = -300;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~PaintedView() {
        view->put_MapView(nullptr);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    PaintedView(const PaintedView&) = delete;
    PaintedView& operator=(const PaintedView&) = delete;

    // One pass as the map view runs it; the fakes' records are emptied as a new paint would.
    void Pass(const RECT& update) {
        clip->Clear();
        clip->inserted.clear();
        map->rendered.clear();
        map->quickInfos.clear();
        const LONG handle = LongFromHandle(dc);
        ULONG priorities[2] = {};
        LONG n = 0;
        view->InitPaint(handle, handle, update, priorities, &n);
        for (LONG i = 0; i < n; ++i) {
            view->Paint(handle, handle, update, priorities[i]);
        }
    }
};

void PaintFiveRoutes(benchmark::State& state, int32_t right) {
    PaintedView painted(kRoutes);
    const RECT update{0, kRoutes * kRouteGap + 100, right, -100};
    for (auto _ : state) {
        painted.Pass(update);
    }
    state.counters["signs placed"] = static_cast<double>(painted.clip->inserted.size());
}

// A rectangle of 2,000 map units (200 entries of each route), and one over every entry.
void BM_PaintFiveRoutesSmallRect(benchmark::State& state) {
    PaintFiveRoutes(state, 2000);
}
void BM_PaintFiveRoutesWholeRoute(benchmark::State& state) {
    PaintFiveRoutes(state, kEntries * kStep);
}
BENCHMARK(BM_PaintFiveRoutesSmallRect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFiveRoutesWholeRoute)->Unit(benchmark::kMillisecond);

void BM_RouteChangedRebuildsThePolylines(benchmark::State& state) {
    PaintedView painted(1);
    // The template entry comes first; the connected route follows it.
    const int32_t registration = painted.view->EntrySettings(1).Registration;
    size_t added = 0;
    for (auto _ : state) {
        painted.view->OnRouteChanged(registration, 31);
        added = painted.map->added.size();
        painted.map->added.clear();
        painted.map->removed.clear();
    }
    state.counters["polylines"] = static_cast<double>(added);
}
BENCHMARK(BM_RouteChangedRebuildsThePolylines)->Unit(benchmark::kMillisecond);

} // namespace
