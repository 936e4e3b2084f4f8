// Map view painting: the framework's cost per paint entry in a full window paint, building the
// paint list, the time from an interrupt to the end of a paint, and the hover's response.
// Stub layer views stand in for the map's layers; the view paints without a map renderer.

#include <benchmark/benchmark.h>

#include "interfaces/map/MapViewInterfaces.h"
#include "kernel/layers/EnumUnknown.h"
#include "kernel/map/view/ExtMapView.h"
#include "kernel/tools/Clip.h"
#include "kernel/tools/Transform.h"
#include "platform/com/ClassFactory.h"
#include "testing/MapViewHost.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A visible layer view with the given priorities; Paint spins for spinMicros.
class BenchLayer : public mapfakes::StubLayerViewBase<BenchLayer, ILayerView, ILayerViewManager> {
public:
    // Both values stay fixed for the layer's life, so the count from get_NumPriorities and the
    // list from InitPaint agree.
    BenchLayer(ULONG order, std::vector<ULONG> reported)
        : m_order(order), m_priorities(std::move(reported)) {}
    HRESULT get_Priority(LONG, ULONG* out) override {
        *out = m_order;
        return S_OK;
    }
    // Answers TRUE whenever the visible bit is among the flags asked for, even together with
    // others, and FALSE for a query without it.
    HRESULT get_State(ELayerState flags, char* out) override {
        *out = (flags & lsVISIBLE) != 0 ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT get_NumPriorities(LONG* out) override {
        *out = static_cast<LONG>(m_priorities.size());
        return S_OK;
    }
    // The caller provides the array: room must hold at least as many elements as get_NumPriorities
    // reports, since all priorities are copied.
    HRESULT InitPaint(LONG, LONG, RECT, ULONG* room, LONG* count) override {
        std::copy(m_priorities.begin(), m_priorities.end(), room);
        *count = static_cast<LONG>(m_priorities.size());
        return S_OK;
    }
    HRESULT Paint(LONG, LONG, RECT, ULONG) override {
        // Atomic because BM_InterruptLatency reads the count while another thread paints. Relaxed
        // order is enough, as no other data is handed over through it.
        painted.fetch_add(1, std::memory_order_relaxed);
        if (spinMicros > 0) {
            // Spins instead of sleeping, because a sleep can last far longer than the few hundred
            // microseconds wanted here.
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicros);
            while (std::chrono::steady_clock::now() < until) {
            }
        }
        return S_OK;
    }
    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT put_LayerModel(ILayerModel*) override { return E_NOTIMPL; }

    // A running total over all layers that is not reset, so a reader compares it with a value
    // taken earlier.
    static inline std::atomic<int64_t> painted{0};
    // Shared by all layers and not atomic: change it only while no other thread paints, and set it
    // back to 0 for the benchmarks that follow.
    static inline int spinMicros = 0;

private:
    ULONG m_order;
    std::vector<ULONG> m_priorities;
};

// A map model without a map path: the view paints its layers on the light background.
class EmptyModel : public ComObject<EmptyModel, IMapModel, IMapModelManager> {
public:
    HRESULT get_Path(BSTR* pVal) override {
        *pVal = SysAllocString(u"");
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    HRESULT get_TotalRect(RECT* pVal) override {
        *pVal = RECT{-50000, 50000, 50000, -50000};
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_ID(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Version(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ReleaseDate(LONG*, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_SubMaps(BSTR*))
    CARTAVION_FAKE_NOT_USED(InsertLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(EnumLayerModels(GUID, BSTR, IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertMapView(IMapView*))
    CARTAVION_FAKE_NOT_USED(RemoveMapView(IMapView*))
    CARTAVION_FAKE_NOT_USED(EnumMapViews(IEnumUnknown**))
    HRESULT get_MapPresenter(IMapPresenter** pVal) override {
        *pVal = nullptr;
        return E_FAIL;
    }
    CARTAVION_FAKE_NOT_USED(put_MapPresenter(IMapPresenter*))
};

// A 1024 x 768 window with an ExtMapView attached and the given layer views inserted.
class BenchView {
public:
    // The layers are inserted before any model is set; a benchmark that needs the model calls Bind
    // afterwards.
    explicit BenchView(int views, int prioritiesPerView) : m_host(Options()) {
        m_host.Attach([this](HWND window) {
            ComPtr<IMapViewManager> manager;
            CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapViewManager,
                             manager.PutVoid());
            // The cast to the concrete class holds because Options registers CExtMapView::Create
            // under this class id. It opens up methods such as BuildPaintList and PaintRequested.
            view = ComPtr<maps::CExtMapView>(static_cast<maps::CExtMapView*>(manager.Get()));
            view->put_OwnerWindow(static_cast<LONG>(reinterpret_cast<intptr_t>(window)));
        });
        for (int v = 0; v < views; ++v) {
            std::vector<ULONG> priorities;
            for (int p = 0; p < prioritiesPerView; ++p) {
                // Every view reports the same list, 0x20000000, 0x20010000 and so on, so 100 views
                // with 10 priorities give 1,000 entries but only ten different values. The views
                // differ just in their order, which starts at 1.
                priorities.push_back(0x20000000U + static_cast<ULONG>(p) * 0x10000U);
            }
            auto layer = MakeComObject<BenchLayer>(static_cast<ULONG>(v + 1), priorities);
            view->InsertLayerView(layer.Get());
            m_layers.push_back(layer);
        }
    }
    // The model goes first, then the layers, and the window last. The body runs before the members
    // are destroyed, so the host's window still exists when the view lets go of it.
    ~BenchView() {
        view->put_MapModel(nullptr);
        for (const auto& layer : m_layers) {
            view->RemoveLayerView(layer.Get());
        }
        view->put_OwnerWindow(0);
    }
    BenchView(const BenchView&) = delete;
    BenchView& operator=(const BenchView&) = delete;

    void Bind() {
        m_model = MakeComObject<EmptyModel>();
        view->put_MapModel(m_model.Get());
        Settle();
    }
    // Returns once a single pass finds the message queue idle, no paint running and none
    // requested. Checking the queue alone would miss a paint on another thread, which the yield
    // gives time to proceed.
    void Settle() {
        while (!m_host.PumpUntilIdle() || view->IsPainting() == S_OK || view->PaintRequested()) {
            std::this_thread::yield();
        }
    }
    fixtures::MapViewHost& Host() { return m_host; }

    ComPtr<maps::CExtMapView> view;

private:
    fixtures::MapViewHostOptions Options() {
        Add(CLSID_EnumUnknown, &CEnumUnknown::Create);
        Add(CLSID_ExtMapView, &maps::CExtMapView::Create);
        Add(CLSID_Clip, &CreateComInstance<kernel::CClip>);
        Add(CLSID_Transform, &CreateComInstance<kernel::CTransform>);
        fixtures::MapViewHostOptions options;
        // Copies the list, so each Add has to come before this line.
        options.classes = m_classes;
        options.width = 1024;
        options.height = 768;
        return options;
    }
    void Add(const CLSID& clsid, CreateInstanceFn create) {
        auto factory = MakeComObject<ClassFactory>(create);
        m_classes.push_back({clsid, factory->GetUnknown()});
        m_factories.push_back(factory);
    }

    // Options runs while m_host is being initialised and fills these two vectors, so they must
    // stay declared before m_host. Destruction in reverse order also keeps the factories alive
    // until the host is gone.
    std::vector<ComPtr<ClassFactory>> m_factories;
    std::vector<fixtures::HostClass> m_classes;
    fixtures::MapViewHost m_host;
    std::vector<ComPtr<BenchLayer>> m_layers;
    ComPtr<EmptyModel> m_model;
};

// One full paint of the window with 1,000 paint entries (100 views x 10 priorities).
void BM_FullPaint1000Entries(benchmark::State& state) {
    BenchLayer::spinMicros = 0;
    BenchView bench(100, 10);
    bench.Bind();
    for (auto _ : state) {
        // Refresh comes before each Paint so that every iteration draws the full window again, on
        // this thread and without waiting for a window message.
        bench.view->Refresh(FALSE);
        bench.view->Paint();
    }
    // The 1,000 is 100 views times 10 priorities and has to follow the arguments of bench.
    state.SetItemsProcessed(state.iterations() * 1000);
    bench.Settle();
}
BENCHMARK(BM_FullPaint1000Entries)->Unit(benchmark::kMillisecond);

// Bind is not called: the list is built without a model and nothing is painted. Each iteration
// handles 200 x 13 = 2,600 entries.
void BM_BuildPaintList200Views13Priorities(benchmark::State& state) {
    BenchView bench(200, 13);
    const RECT section{-50000, 50000, 50000, -50000};
    for (auto _ : state) {
        bench.view->BuildPaintList(0, 0, section);
        benchmark::DoNotOptimize(bench.view->PaintList().data());
    }
    state.SetItemsProcessed(state.iterations() * 200 * 13);
}
BENCHMARK(BM_BuildPaintList200Views13Priorities)->Unit(benchmark::kMicrosecond);

// From put_MessageBreak to the end of a paint whose entries take 200 microseconds each.
void BM_InterruptLatency(benchmark::State& state) {
    BenchView bench(100, 10);
    bench.Bind();
    // Set after Bind, so that the paints it waits for stay quick. A complete paint now takes at
    // least 1,000 x 200 microseconds, or 0.2 seconds, which leaves ample time to interrupt it.
    BenchLayer::spinMicros = 200;
    for (auto _ : state) {
        bench.view->Refresh(FALSE);
        const int64_t before = BenchLayer::painted.load();
        std::thread painter([&] { bench.view->Paint(); });
        // Waiting for five more entries proves that the paint is under way; a break sent earlier
        // could come before it starts.
        while (BenchLayer::painted.load() < before + 5) {
            std::this_thread::yield();
        }
        const auto start = std::chrono::steady_clock::now();
        bench.view->put_MessageBreak();
        painter.join();
        const auto took = std::chrono::steady_clock::now() - start;
        // Manual time leaves out the refresh, the thread's start and the wait. What remains
        // includes the rest of the entry being painted, up to 200 microseconds of spinning, and
        // the join.
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
    BenchLayer::spinMicros = 0;
    bench.Settle();
}
BENCHMARK(BM_InterruptLatency)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The pointer rests over 1,000 static texts; the hover timer runs out and the box is shown.
void BM_HoverResponse(benchmark::State& state) {
    BenchView bench(0, 0);
    bench.Bind();
    ComPtr<ITransform> transform;
    bench.view->get_Transform(transform.ReleaseAndGetAddressOf());
    for (int i = 0; i < 1000; ++i) {
        // Since 37 is odd, the first 1,000 multiples modulo 1024 all differ, so no two texts share
        // a point. For i = 30 the pixel is (86, 54).
        POINT point{(i * 37) % 1024, (i * 53) % 768};
        // Converts the point in place, so the quick info below is inserted at Mercator
        // coordinates.
        transform->Trans(cfPIXEL, cfMERCATOR, &point, 1);
        bench.view->InsertStaticQuickInfo(-1, point, ExtBSTR(u"Quick info text").Get());
    }
    bench.view->Refresh(FALSE);
    bench.view->Paint();
    bench.Settle();
    int step = 0;
    for (auto _ : state) {
        // Alternates between x = 300 and x = 500, so that each move really changes the pointer's
        // position.
        const POINT at{300 + (step++ % 2) * 200, 300};
        bench.Host().Move(at);
        // The host's clock is moved forward by hand, so the hover delay costs no real time; the
        // pump after it handles what has become due.
        bench.Host().Clock().Advance(300);
        bench.Host().PumpUntilIdle();
        benchmark::DoNotOptimize(bench.view->QuickInfoVisible());
    }
}
BENCHMARK(BM_HoverResponse)->Unit(benchmark::kMicrosecond);

} // namespace
