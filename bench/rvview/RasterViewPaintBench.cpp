// Painting a viewport of 500 raster tiles through the raster layer view: with a cold tile
// cache (every image loaded, the cache cleared by a new transparent colour before each paint)
// and with a warm one (every image cached; the view keeps 50, so the viewport is 50 tiles).
// Tiles are 32 x 32 PNG pictures drawn at 40 x 40 pixels; the database, the images and the
// view are made once outside the timed loop.
#include "interfaces/map/TransformInterfaces.h"
#include "kernel/layers/Detail.h"
#include "rasterviewer/model/RVModel.h"
#include "rasterviewer/view/RVView.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeConverter.h"
#include "testing/doubles/GridTransform.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/NavigatingMapView.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/RasterTileWriter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using rasterviewer::CRVView;

// Builds everything a paint needs in its constructor, in dependent steps: images and list first,
// then the database made from them, then the view with its ranges, map and layer. The benchmarks
// then call Paint alone.
struct PaintSetup {
    explicit PaintSetup(int tiles) {
        std::string list;
        const int side = tiles >= 500 ? 25 : 10; // 25 x 20 or 10 x 5 tiles
        for (int i = 0; i < tiles; ++i) {
            const std::string name = "t" + std::to_string(i) + ".png";
            fixtures::WriteTile(folder.File(name), platform::image::ImageFormat::Png, 32, 32,
                                0x00336699, 0x00FFFFFF);
            // Rows run downwards from y = 1000. With 25 tiles a row, tile 26 is in column 1 of row
            // 1, giving "t26.png,40,960,80,920,5". 500 tiles fill 1000 x 800 and 50 fill 400 x
            // 200, so both sets fit the painted rectangle.
            const int x = (i % side) * 40;
            const int y = 1000 - (i / side) * 40;
            list += name + "," + std::to_string(x) + "," + std::to_string(y) + "," +
                    std::to_string(x + 40) + "," + std::to_string(y - 40) + ",5\n";
        }
        fixtures::WriteFileBytes(folder.File("list.txt"), {list.begin(), list.end()});
        CreateDatabase();
        CRVView::Create(nullptr, IID_IRVView, rv.PutVoid());
        // A borrowed pointer to the object that rv owns, valid as long as rv holds it. The class
        // pointer is needed for ImageLoads, which the benchmarks read through it.
        view = static_cast<CRVView*>(rv.Get());
        std::vector<double> ranges(std::begin(rasterviewer::kDefaultRanges),
                                   std::end(rasterviewer::kDefaultRanges));
        std::vector<LONG> categories{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        rv->put_Ranges(ranges.data(), categories.data(), 14);
        // Matches the 1000 from which the tile rows count down, and is set before the view
        // receives the map.
        transform->originY = 1000;
        map->transform = transform;
        view->put_MapView(map->GetUnknown());
        ComPtr<ILayerModel> layer;
        model->QueryInterface(IID_ILayerModel, layer.PutVoid());
        const ExtBSTR dest(folder.File("Tiles.rvDB").c_str());
        // The path names the file CreateDatabase has just written, and it is set before the view
        // gets the layer model.
        layer->put_Path(dest.Get());
        view->put_LayerModel(layer.Get());
        // A new memory DC holds a bitmap of one pixel; without the 1000 x 1000 surface selected,
        // the drawing would be clipped to nothing.
        SelectObject(dc, surface);
    }
    // Needs list.txt and the images in the folder. The image path is set before the conversion
    // because the list holds bare file names. The model stays in use afterwards as the view's
    // layer.
    void CreateDatabase() {
        rasterviewer::CRVModel::Create(nullptr, IID_IRVModel, model.PutVoid());
        const ExtBSTR images(folder.Path().c_str());
        model->put_RasterImagePath(images.Get());
        const ExtBSTR src(folder.File("list.txt").c_str());
        const ExtBSTR dest(folder.File("Tiles.rvDB").c_str());
        model->CreateRasterViewDBFile(src.Get(), dest.Get(), cfMERCATOR);
    }
    ~PaintSetup() {
        // The view drops the model and the map while both still exist; the members themselves are
        // destroyed after this body, in reverse order of declaration.
        view->put_LayerModel(nullptr);
        view->put_MapView(nullptr);
        DeleteObject(surface);
        DeleteDC(dc);
        DeleteDC(screen);
    }
    void Paint() {
        ULONG priorities[2] = {};
        LONG count = 0;
        // InitPaint goes first because it fills in the priority handed to Paint. The rectangle is
        // left, top, right, bottom with y upwards, so top is 1000 and bottom 0.
        view->InitPaint(ToI4(dc), ToI4(dc), RECT{0, 1000, 1000, 0}, priorities, &count);
        view->Paint(ToI4(dc), ToI4(dc), RECT{0, 1000, 1000, 0}, priorities[0]);
    }

    // Declared first so that it is made before and destroyed after the members that work with its
    // files.
    ScratchFolder folder{"rvpaintbench"};
    mapfakes::ClassRegistration detail{CLSID_Detail, &CDetail::Create};
    mapfakes::ClassRegistration transformClass{CLSID_Transform,
                                               &testing_fakes::GridTransform::Create};
    fixtures::FakeConverterRegistration converter;
    ComPtr<testing_fakes::NavigatingMapView> map =
        MakeComObject<testing_fakes::NavigatingMapView>();
    ComPtr<testing_fakes::LinearTransform> transform =
        MakeComObject<testing_fakes::LinearTransform>();
    ComPtr<IRVModel> model;
    ComPtr<IRVView> rv;
    CRVView* view = nullptr;
    // Must stay ahead of dc and surface, whose initialisers use it.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 1000, 1000);
};

void BM_PaintColdCache(benchmark::State& state) {
    PaintSetup setup(500);
    LONG colour = 0;
    for (auto _ : state) {
        // The colour differs on each pass (1, 2, 3 and so on), so no paint finds images prepared
        // for its own colour. The call is part of the measured time.
        setup.rv->put_TransparentColor(++colour); // empties both caches
        setup.Paint();
    }
    state.SetItemsProcessed(state.iterations() * 500);
    // A running total over the passes, not a figure per paint: 10 paints that load 500 images each
    // show 5000.
    state.counters["loads"] = static_cast<double>(setup.view->ImageLoads());
}
BENCHMARK(BM_PaintColdCache)->Unit(benchmark::kMillisecond);

void BM_PaintWarmCache(benchmark::State& state) {
    PaintSetup setup(50);
    // This untimed paint loads the images. If the cache holds them, the loads counter stays at 50
    // however many timed paints follow.
    setup.Paint();
    for (auto _ : state) {
        setup.Paint();
    }
    state.SetItemsProcessed(state.iterations() * 50);
    state.counters["loads"] = static_cast<double>(setup.view->ImageLoads());
}
BENCHMARK(BM_PaintWarmCache)->Unit(benchmark::kMillisecond);

} // namespace
