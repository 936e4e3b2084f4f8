// The map editor view's paint pass over 10,000 objects in a tenth of the view, on an SQLite
// layer and in the temporary data set, each beside the same pass with drawing replaced by a
// surface that does nothing (the query and row reading alone); one polygon of 20,000 points;
// a batch move of 1,000 selected objects. Layers are built outside the timed loops.

#include "mapeditor/store/MEModel.h"
#include "mapeditor/view/MEView.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/PaintMapView.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include <memory>
#include <vector>

namespace {

using fixtures::MapObjectArray;
using fixtures::ObjectEntry;

// A surface that draws nothing.
class NullSurface : public meview::ObjectSurface {
public:
    // A memory device context with no window behind it. The object owns it, and copying is
    // disabled because two copies would delete the same handle.
    NullSurface() : m_dc(CreateCompatibleDC(nullptr)) {}
    ~NullSurface() override { DeleteDC(m_dc); }
    NullSurface(const NullSurface&) = delete;
    NullSurface& operator=(const NullSurface&) = delete;
    double Scale() const override { return 1.0; }
    // Although nothing is drawn, callers still get a real device context to measure with.
    HDC MeasureContext() const override { return m_dc; }
    void SelectPenAndBrush(double, COLORREF, COLORREF, COLORREF, int, int, int) override {}
    void ReleasePenAndBrush() override {}
    void FillShape(int, const POINT*, int, double, int) override {}
    void Polyline(const POINT*, int) override {}
    void PushPen(int, int, COLORREF) override {}
    void PushStockPen(int) override {}
    void PushBrush(COLORREF) override {}
    void PushStockBrush(int) override {}
    void PopPen() override {}
    void PopBrush() override {}
    void PushFont(const LOGFONTW&, double) override {}
    void PopFont() override {}
    int SetRop2(int) override { return 13; }
    void SetBkMode(int) override {}
    void SetBkColor(COLORREF) override {}
    void SetTextColor(COLORREF) override {}
    void SetTextAlign(UINT) override {}
    // Gives a size by arithmetic, without asking GDI: 7 units for each UTF-16 code unit and a
    // fixed height of 13, so a text of five units is 35 by 13.
    SIZE TextExtent(std::u16string_view text) override {
        return {static_cast<LONG>(7 * text.size()), 13};
    }
    void TextOut(int, int, std::u16string_view) override {}
    void TextOutHalo(COLORREF, int, int, std::u16string_view, bool) override {}
    void DrawText(std::u16string_view, RECT&, UINT) override {}
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void RoundRect(int, int, int, int, int, int) override {}
    void Polygon(const POINT*, int) override {}
    void Line(POINT, POINT) override {}
    // Reports that no picture was loaded and leaves the size argument as the caller set it.
    bool LoadPicture(const ExtBSTR&, COLORREF, SIZE&) override { return false; }
    bool LoadResourcePicture(const char*, COLORREF, SIZE&) override { return false; }
    void DrawPicture(int, int, int, int) override {}

private:
    HDC m_dc;
};

// A view on a layer with `objects` filled squares in the left tenth of the map, painted on a
// memory bitmap of 640 x 480.
struct PaintSetup {
    // The members are initialised before this body runs, so the layer, model, map and view already
    // exist. In data set mode the SQLite layer is still built, but the model is not opened on it.
    explicit PaintSetup(int objects, bool dataSet, bool nullDrawing) {
        if (dataSet) {
            model->put_UseTemporaryDataSet(1);
        } else {
            const ado::OwnedBstr text(layer.LayerString());
            model->Open(text.Get(), nullptr, nullptr, 0);
        }
        for (int i = 0; i < objects; ++i) {
            // x stays within 0 to 94 and the square is 5 wide, so it ends at 99 at most, inside
            // the left tenth of a 1,000-unit view. y runs from 1000 down to 51. Object 1 spans
            // (37, 947) to (42, 942). The pattern repeats every 950 objects, so with 10,000 of
            // them ten or eleven squares lie on each spot.
            const int x = (i * 37) % 95;
            const int y = 1000 - (i * 53) % 950;
            // Two points describe the square, as opposite corners: the upper left, then the lower
            // right.
            MapObjectArray square({{19, fsSQUARE},
                                   {21, 2},
                                   {{}, x},
                                   {{}, y},
                                   {{}, x + 5},
                                   {{}, y - 5},
                                   {6, flSOLID},
                                   {3, 0x0000FF},
                                   {11, 0}});
            LONG id = 0;
            model->InsertGeoDataToDB(square.Get(), &id, rtNO);
            // Kept in insertion order for BM_BatchMove1000, which selects the objects by these
            // IDs.
            ids.push_back(id);
        }
        view->put_MapView(map->GetUnknown());
        view->put_LayerModel(model.Get());
        if (nullDrawing) {
            // Must be in place before the passes that are to run without drawing. The factory
            // ignores the device context and canvas it is given and returns a new surface on each
            // call.
            view->SetSurfaceFactoryForTesting(
                [](HDC, GdiCanvas&) { return std::make_unique<NullSurface>(); });
        }
        screen = GetDC(nullptr);
        memory = CreateCompatibleDC(screen);
        // Made from the screen's context, not the memory one: a new memory context holds a
        // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
        bitmap = CreateCompatibleBitmap(screen, 640, 480);
        // The replaced bitmap is remembered because the destructor has to select it back.
        old = SelectObject(memory, bitmap);
    }
    ~PaintSetup() {
        // The original bitmap goes back first, since a bitmap should not be deleted while it is
        // selected into a device context. The screen context came from GetDC, so it is released,
        // not deleted.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        // Detaches the view from the model and the map before the members themselves are
        // destroyed.
        view->put_LayerModel(nullptr);
        view->put_MapView(nullptr);
    }
    PaintSetup(const PaintSetup&) = delete;
    PaintSetup& operator=(const PaintSetup&) = delete;

    // Runs one full pass: InitPaint fills in the priorities, then Paint is called once with the
    // first of them. Both get the same rectangle, whose top is 1000 and bottom 0 because map y
    // grows upwards.
    HRESULT Pass() {
        // The view's interface takes the device context as a LONG, so the handle is narrowed
        // through an integer type.
        const LONG dc = static_cast<LONG>(reinterpret_cast<intptr_t>(memory));
        ULONG priorities[3] = {};
        // Goes in as the capacity of the priorities array and must match its size.
        LONG count = 3;
        view->InitPaint(dc, dc, RECT{0, 1000, 1000, 0}, priorities, &count);
        return view->Paint(dc, dc, RECT{0, 1000, 1000, 0}, priorities[0]);
    }

    // Declared first, so it is constructed before the model and view and destroyed after them. In
    // the same way the layer outlives the model opened on it.
    testing_fakes::SelectionServerInProcess selectionServer;
    storetest::Layer layer{storetest::Backend::kSqlite};
    ComPtr<CMEModel> model = MakeComObject<CMEModel>();
    ComPtr<meviewtest::PaintMapView> map = MakeComObject<meviewtest::PaintMapView>();
    ComPtr<CMEView> view = MakeComObject<CMEView>();
    std::vector<LONG> ids;
    HDC screen = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

void PaintPass(benchmark::State& state, bool dataSet, bool nullDrawing) {
    // Inserting the 10,000 objects happens here, before the loop, so only the passes are timed.
    PaintSetup setup(10000, dataSet, nullDrawing);
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup.Pass());
    }
}

void BM_PaintSqlite(benchmark::State& state) {
    PaintPass(state, false, false);
}
void BM_PaintSqliteNullDrawing(benchmark::State& state) {
    PaintPass(state, false, true);
}
void BM_PaintDataSet(benchmark::State& state) {
    PaintPass(state, true, false);
}
void BM_PaintDataSetNullDrawing(benchmark::State& state) {
    PaintPass(state, true, true);
}
// Read these in pairs: the time with drawing minus the time with the null surface is roughly the
// cost of drawing for that store.
BENCHMARK(BM_PaintSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintSqliteNullDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDataSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintDataSetNullDrawing)->Unit(benchmark::kMillisecond);

void BM_PaintPolygon20000(benchmark::State& state) {
    // Starts with no squares, so the polygon below is the only object painted.
    PaintSetup setup(0, false, false);
    std::vector<ObjectEntry> entries{{19, fsPOLYGON}, {21, 20000}};
    for (int i = 0; i < 20000; ++i) {
        // The points go once round a circle of radius 400 about (500, 500): point 0 is (900, 500)
        // and point 5,000 is (500, 900). All of it lies inside the painted rectangle. The
        // circumference is only about 2,513 units, so after rounding to whole units many
        // neighbouring points coincide.
        const double angle = 6.283185307 * i / 20000;
        entries.emplace_back(std::nullopt, static_cast<int32_t>(500 + 400 * std::cos(angle)));
        entries.emplace_back(std::nullopt, static_cast<int32_t>(500 + 400 * std::sin(angle)));
    }
    entries.emplace_back(6, static_cast<int32_t>(flSOLID));
    entries.emplace_back(11, static_cast<int32_t>(0));
    MapObjectArray polygon(entries);
    LONG id = 0;
    setup.model->InsertGeoDataToDB(polygon.Get(), &id, rtNO);
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup.Pass());
    }
}
BENCHMARK(BM_PaintPolygon20000)->Unit(benchmark::kMillisecond);

void BM_BatchMove1000(benchmark::State& state) {
    // Uses the SQLite layer and the null surface, so any drawing the move sets off through that
    // surface costs next to nothing.
    PaintSetup setup(1000, false, true);
    ComPtr<INotificationSet2> selection;
    setup.view->get_Selection(selection.ReleaseAndGetAddressOf());
    // Selects every object once, before the loop, so building the selection is not timed.
    for (const LONG id : setup.ids) {
        selection->AddItem(id);
    }
    for (auto _ : state) {
        // Each iteration sends the same offset, one unit in x and none in y, for the whole
        // selection, so one iteration stands for a move of 1,000 objects.
        benchmark::DoNotOptimize(setup.view->put_OffsetValueMercator({1, 0}));
    }
}
BENCHMARK(BM_BatchMove1000)->Unit(benchmark::kMillisecond);

} // namespace
