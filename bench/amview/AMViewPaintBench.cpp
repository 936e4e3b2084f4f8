// The address monitor view over a SQLite geo index: painting 100,000 visible records into a
// raster bitmap, and the same records read and evaluated at a scale where "Standard" gives
// them no size (nothing drawn), which separates drawing from reading; and a spider search for
// the 50 records nearest a point among 10,000 and 100,000 records.

#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/presenter/AMPresenter.h"
#include "addressmonitor/view/AMView.h"
#include "platform/com/TextConvert.h"
#include "platform/gdi/Gdi.h"
#include "testing/FakeMapView.h"
#include "testing/GeoIndexFixture.h"
#include "testing/MapAssemblyFakes.h"
#include "testing/ScratchFolder.h"
#include "testing/SelectionServerInProcess.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using addressmonitor::CAMView;

// Map units are metres; (x, y) shows at pixel (x / 10, (10000 - y) / 10).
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

class BenchMapView : public testing_fakes::FakeMapView {
public:
    HRESULT get_Transform(ITransform** out) override {
        *out = ComPtr<ITransform>(transform).Detach();
        return S_OK;
    }
    HRESULT get_Scale(double* out) override {
        *out = scale;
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
    HRESULT put_LogicalRect(RECT, ENavigateFlags) override { return S_OK; }
    ComPtr<MetricTransform> transform = MakeComObject<MetricTransform>();
    double scale = 0.01;
};

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        throw std::runtime_error(what);
    }
}

// n records spread evenly over the map's 10 km square, each at a place of its own.
fixtures::GeoIndexDescription Records(int n) {
    fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
    d.rows.clear();
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    const int step = 10000 / (side + 1);
    for (int i = 0; i < n; ++i) {
        fixtures::GeoIndexRow row{step * (1 + i % side), step * (1 + i / side), 1, {}};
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

// A view with "Standard" current on a model over a new geo index of n records.
class OpenView {
public:
    explicit OpenView(int n) {
        const std::string folder = m_folder.Path() + "/Kunden.adr";
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/Kunden.MDB";
        fixtures::WriteGeoIndexSqlite(path, Records(n));
        addressmonitor::SetAdoVersionTextForTesting(u"2.8");
        const std::u16string text =
            u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(path);
        BSTR connection = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        const HRESULT opened = model->Open(connection, nullptr, nullptr, 0);
        SysFreeString(connection);
        Check(opened, "open the model");
        Check(model->put_LayerPresenter(presenter.Get()), "bind the presenter");
        Check(view->put_LayerModel(model.Get()), "bind the view");
        Check(model->InsertLayerView(static_cast<ILayerView3*>(view.Get())), "list the view");
        Check(view->put_MapView(mapView->GetUnknown()), "attach the map view");
        ComPtr<IAMFilterDispatch> filter;
        Check(view->get_Filter(filter.ReleaseAndGetAddressOf()), "filter");
        BSTR name = SysAllocString(u"Standard");
        BOOL saved = FALSE;
        Check(filter->Save(name, &saved), "save Standard");
        Check(view->put_CurrentFilter(name), "make Standard current");
        SysFreeString(name);
    }
    ~OpenView() {
        view->put_MapView(nullptr);
        model->RemoveLayerView(static_cast<ILayerView3*>(view.Get()));
        view->put_LayerModel(nullptr);
        model->put_LayerPresenter(nullptr);
        model->Close();
        addressmonitor::SetAdoVersionTextForTesting(std::nullopt);
    }
    OpenView(const OpenView&) = delete;
    OpenView& operator=(const OpenView&) = delete;

    testing_fakes::SelectionServerInProcess selection;
    mapfakes::ClassRegistration enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    ScratchFolder m_folder{"amviewbench"};
    ComPtr<addressmonitor::CAMModel> model = MakeComObject<addressmonitor::CAMModel>();
    ComPtr<addressmonitor::CAMPresenter> presenter = MakeComObject<addressmonitor::CAMPresenter>();
    ComPtr<CAMView> view = MakeComObject<CAMView>();
    ComPtr<BenchMapView> mapView = MakeComObject<BenchMapView>();
};

// One paint of the whole map into a 1000 x 1000 bitmap; scale 0.01 draws every record, 0.4
// (between the size's and the display's limit of "Standard") reads and evaluates them only.
void PaintAll(benchmark::State& state, double scale) {
    OpenView open(100000);
    open.mapView->scale = scale;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1000, 1000);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const auto handle = static_cast<LONG>(reinterpret_cast<intptr_t>(dc));
    size_t drawn = 0;
    for (auto _ : state) {
        ULONG priorities[4] = {};
        LONG count = 0;
        open.view->InitPaint(handle, handle, RECT{0, 10000, 10000, 0}, priorities, &count);
        open.view->Paint(handle, handle, RECT{0, 10000, 10000, 0}, CAMView::kPriorities[0]);
        drawn = open.view->VisibleObjects().size();
    }
    state.counters["drawn"] = static_cast<double>(drawn);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

void BM_Paint100kIntoRaster(benchmark::State& state) {
    PaintAll(state, 0.01);
}
void BM_Read100kWithoutDrawing(benchmark::State& state) {
    PaintAll(state, 0.4);
}

// The 50 records nearest the map's centre.
void BM_SpiderSearch(benchmark::State& state) {
    OpenView open(static_cast<int>(state.range(0)));
    VARIANT result;
    VariantInit(&result);
    for (auto _ : state) {
        VariantClear(&result);
        Check(open.view->SpiderSearch(POINT{5003, 4997}, 0, 50, 1, &result), "spider search");
    }
    VariantClear(&result);
}

BENCHMARK(BM_Paint100kIntoRaster)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Read100kWithoutDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SpiderSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
