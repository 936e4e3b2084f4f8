// The address monitor view over a geo index on SQLite and on the server database: painting
// 100,000 visible records into a raster bitmap, and the same paint onto a surface that draws
// nothing, which separates drawing from reading; the records read and evaluated at a scale
// where "Standard" gives them no size; repainting 5,000 records with 50 distinct picture
// symbols, which the one-paint symbol cache loads again at every paint; and a spider search
// for the 50 records nearest a point among 10,000 and 100,000 records.
//
// The server cases run when CARTAVION_TEST_PG names a test server (scripts/pg-test-server),
// and are skipped otherwise.

#include "addressmonitor/model/AMModel.h"
#include "addressmonitor/presenter/AMPresenter.h"
#include "addressmonitor/view/AMView.h"
#include "platform/com/TextConvert.h"
#include "platform/gdi/Gdi.h"
#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/FakeConverter.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/writers/RasterTileWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// A symbol surface that draws nothing: the drawing step without its drawing.
class NullSurface : public addressmonitor::SymbolSurface {
public:
    double Factor() const override { return 1.0; }
    void SelectPenAndBrush(int, COLORREF, COLORREF) override {}
    void RestorePenAndBrush() override {}
    void SelectFont(const LOGFONTW&) override {}
    void RestoreFont() override {}
    void SetTextStyle(COLORREF, int, UINT) override {}
    void SetBackgroundMode(int) override {}
    SIZE TextExtent(std::u16string_view text) override {
        return SIZE{static_cast<LONG>(7 * text.size()), 10};
    }
    void TextOut(int, int, std::u16string_view) override {}
    void Ellipse(int, int, int, int) override {}
    void Rectangle(int, int, int, int) override {}
    void Polygon(const POINT*, int) override {}
    void RoundRect(int, int, int, int, int, int) override {}
};

class BenchView : public CAMView {
public:
    bool drawsNothing = false;

protected:
    std::unique_ptr<addressmonitor::SymbolSurface> NewSymbolSurface(HDC dc) override {
        if (drawsNothing) {
            return std::make_unique<NullSurface>();
        }
        return CAMView::NewSymbolSurface(dc);
    }
};

// One record of the bench tables, with the category `kind` in its description column.
fixtures::GeoIndexRow Record(int i, int32_t x, int32_t y, const std::string& kind) {
    fixtures::GeoIndexRow row{x, y, 1, {}};
    row.values = {"K" + std::to_string(i + 1),
                  "Kunde " + std::to_string(i + 1),
                  "Weg 1",
                  "10115",
                  "Berlin",
                  kind,
                  "0"};
    return row;
}

// n records spread evenly over the map's 10 km square, each at a place of its own.
fixtures::GeoIndexDescription Records(int n) {
    fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
    d.rows.clear();
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    const int step = 10000 / (side + 1);
    for (int i = 0; i < n; ++i) {
        d.rows.push_back(Record(i, step * (1 + i % side), step * (1 + i / side), "Kunde"));
    }
    return d;
}

// The same n records written straight into the server's index table in one statement.
void InsertServerRecords(const fixtures::PostgresDatabase& database, const std::string& layer,
                         int n) {
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    const int step = 10000 / (side + 1);
    const std::string s = std::to_string(side);
    const std::string d = std::to_string(step);
    // The server folds the unquoted names as it folded the catalogue's.
    database.Execute("INSERT INTO MAL_" + layer +
                     "__IDX (X, Y, GEOFLAGS, KDNR, NAME1, STRASSE, PLZ, ORT, BESCHREIBUNG, "
                     "UMSATZ) SELECT " +
                     d + " * (1 + i % " + s + "), " + d + " * (1 + i / " + s +
                     "), 1, 'K' || (i + 1), 'Kunde ' || (i + 1), 'Weg 1', '10115', 'Berlin', "
                     "'Kunde', 0 FROM generate_series(0, " +
                     std::to_string(n - 1) + ") AS i");
}

enum class Store { kSqlite, kServer };

// A view with a filter current on a model over a new geo index; "Standard" is saved from the
// model's defaults first, any other filter must be in the table (extra statements).
class OpenView {
public:
    OpenView(const fixtures::GeoIndexDescription& description, Store store,
             const std::u16string& filterName = u"Standard",
             const std::vector<std::string>& extraStatements = {}) {
        addressmonitor::SetAdoVersionTextForTesting(u"2.8");
        std::u16string text;
        if (store == Store::kSqlite) {
            const std::string folder = m_folder.Path() + "/Kunden.adr";
            std::filesystem::create_directories(folder);
            const std::string path = folder + "/Kunden.MDB";
            fixtures::WriteGeoIndexSqlite(path, description);
            if (!extraStatements.empty()) {
                fixtures::AddToSqliteDatabase(path, extraStatements);
            }
            text = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(path);
        } else {
            const auto server = fixtures::PostgresDatabase::ServerParameters();
            if (!server) {
                throw std::runtime_error("no test server (CARTAVION_TEST_PG)");
            }
            m_database = std::make_unique<fixtures::PostgresDatabase>(*server);
            fixtures::GeoIndexDescription empty = description;
            empty.rows.clear();
            fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Bench", empty, true);
            InsertServerRecords(*m_database, "Bench", static_cast<int>(description.rows.size()));
            text = m_database->ConnectionString() + u";LAYERNAME=Bench";
        }
        BSTR connection = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        const HRESULT opened = model->Open(connection, nullptr, nullptr, 0);
        SysFreeString(connection);
        Check(opened, "open the model");
        Check(model->put_LayerPresenter(presenter.Get()), "bind the presenter");
        Check(view->put_LayerModel(model.Get()), "bind the view");
        Check(model->InsertLayerView(static_cast<ILayerView3*>(view.Get())), "list the view");
        Check(view->put_MapView(mapView->GetUnknown()), "attach the map view");
        BSTR name = SysAllocStringLen(filterName.data(), static_cast<UINT>(filterName.size()));
        if (filterName == u"Standard") {
            ComPtr<IAMFilterDispatch> filter;
            Check(view->get_Filter(filter.ReleaseAndGetAddressOf()), "filter");
            BOOL saved = FALSE;
            Check(filter->Save(name, &saved), "save Standard");
        }
        const HRESULT current = view->put_CurrentFilter(name);
        SysFreeString(name);
        Check(current, "make the filter current");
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

    std::string Folder() const { return m_folder.Path() + "/Kunden.adr"; }

    testing_fakes::SelectionServerInProcess selection;
    mapfakes::ClassRegistration enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    ScratchFolder m_folder{"amviewbench"};
    std::unique_ptr<fixtures::PostgresDatabase> m_database;
    ComPtr<addressmonitor::CAMModel> model = MakeComObject<addressmonitor::CAMModel>();
    ComPtr<addressmonitor::CAMPresenter> presenter = MakeComObject<addressmonitor::CAMPresenter>();
    ComPtr<BenchView> view = MakeComObject<BenchView>();
    ComPtr<BenchMapView> mapView = MakeComObject<BenchMapView>();
};

// A 1000 x 1000 bitmap selected into a memory device context.
class Raster {
public:
    Raster()
        : m_screen(GetDC(nullptr)), m_dc(CreateCompatibleDC(m_screen)),
          m_bitmap(CreateCompatibleBitmap(m_screen, 1000, 1000)),
          m_old(SelectObject(m_dc, m_bitmap)) {}
    ~Raster() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
        ReleaseDC(nullptr, m_screen);
    }
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;
    LONG Handle() const { return static_cast<LONG>(reinterpret_cast<intptr_t>(m_dc)); }

private:
    HDC m_screen;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

// Paints of the whole map; the number of records drawn by the last one is reported.
void PaintLoop(benchmark::State& state, OpenView& open) {
    Raster raster;
    size_t drawn = 0;
    for (auto _ : state) {
        ULONG priorities[4] = {};
        LONG count = 0;
        open.view->InitPaint(raster.Handle(), raster.Handle(), RECT{0, 10000, 10000, 0}, priorities,
                             &count);
        open.view->Paint(raster.Handle(), raster.Handle(), RECT{0, 10000, 10000, 0},
                         CAMView::kPriorities[0]);
        drawn = open.view->VisibleObjects().size();
    }
    state.counters["drawn"] = static_cast<double>(drawn);
}

// One paint of 100,000 records; scale 0.01 draws every record, 0.4 (between the size's and
// the display's limit of "Standard") reads and evaluates them only.
void PaintAll(benchmark::State& state, Store store, double scale, bool drawsNothing) {
    try {
        OpenView open(Records(100000), store);
        open.mapView->scale = scale;
        open.view->drawsNothing = drawsNothing;
        PaintLoop(state, open);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

void BM_Paint100kIntoRaster(benchmark::State& state) {
    PaintAll(state, Store::kSqlite, 0.01, false);
}
void BM_Paint100kIntoNullSurface(benchmark::State& state) {
    PaintAll(state, Store::kSqlite, 0.01, true);
}
void BM_Read100kWithoutDrawing(benchmark::State& state) {
    PaintAll(state, Store::kSqlite, 0.4, false);
}
void BM_Server_Paint100kIntoRaster(benchmark::State& state) {
    PaintAll(state, Store::kServer, 0.01, false);
}
void BM_Server_Paint100kIntoNullSurface(benchmark::State& state) {
    PaintAll(state, Store::kServer, 0.01, true);
}

// 5,000 records in 50 categories, each category drawn as a picture file of its own (16 x 16
// PNG in the image folder) by a bounded shape row.
void BM_Repaint50PictureSymbols(benchmark::State& state) {
    constexpr int kRecords = 5000;
    constexpr int kSymbols = 50;
    fixtures::FakeConverterRegistration converter;
    fixtures::GeoIndexDescription d = fixtures::SharedGeoIndex();
    d.rows.clear();
    const auto category = [](int c) {
        return std::string("S") + (c < 10 ? "0" : "") + std::to_string(c);
    };
    for (int i = 0; i < kRecords; ++i) {
        d.rows.push_back(
            Record(i, 100 + (i % 100) * 98, 100 + (i / 100) * 196, category(i % kSymbols)));
    }
    const std::string head = "INSERT INTO _FILTERDEFINITIONS (FILTERNAME, PART, COLUMNNAME, "
                             "LOWBOUND, HIGHBOUND, COLOR, PIXSIZE, MAXSCALE, SHAPE, IMAGEFILE, "
                             "STRETCHIMAGE) VALUES ('Bilder', ";
    std::vector<std::string> filter = {
        head + "0, 'NOT_USED', NULL, NULL, 65280, 0, 0, 0, '', 0)",
        head + "1, 'NOT_USED', NULL, NULL, 0, 12, 0, 0, '', 0)",
        "INSERT INTO _FILTERPROPERTIES (FILTERNAME, DISPLAYMAXSCALE, TEXTFIELD1, TEXT1MAXSCALE, "
        "TEXT2MAXSCALE, TEXT3MAXSCALE, BIGFONTMAXSCALE, SMALLFONTMAXSCALE) VALUES ('Bilder', "
        "0.5, 'NAME1', 0, 0, 0, 0.5, 0.3)"};
    for (int c = 0; c < kSymbols; ++c) {
        const std::string name = category(c);
        filter.push_back(head + "2, 'BESCHREIBUNG', '" + name + "', '" + name +
                         "', 0, 0, 0, 10, '" + name + ".png', 0)");
    }
    try {
        OpenView open(d, Store::kSqlite, u"Bilder", filter);
        for (int c = 0; c < kSymbols; ++c) {
            if (!fixtures::WriteTile(open.Folder() + "/" + category(c) + ".png",
                                     platform::image::ImageFormat::Png, 16, 16,
                                     static_cast<uint32_t>(0x010203 * (c + 1)), 0xFF00FF)) {
                throw std::runtime_error("picture file");
            }
        }
        PaintLoop(state, open);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
    }
}

// The 50 records nearest the map's centre.
void BM_SpiderSearch(benchmark::State& state) {
    OpenView open(Records(static_cast<int>(state.range(0))), Store::kSqlite);
    VARIANT result;
    VariantInit(&result);
    for (auto _ : state) {
        VariantClear(&result);
        Check(open.view->SpiderSearch(POINT{5003, 4997}, 0, 50, 1, &result), "spider search");
    }
    VariantClear(&result);
}

BENCHMARK(BM_Paint100kIntoRaster)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Paint100kIntoNullSurface)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Read100kWithoutDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Server_Paint100kIntoRaster)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Server_Paint100kIntoNullSurface)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Repaint50PictureSymbols)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SpiderSearch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
