// The overlays' cost per frame: one pmPOSTBITMAP paint of the scale interactor (stripe, scale
// bar with label, notice, compass rose) and of the scroll interactor (four dotted or hatched
// bands) into a 1280 x 1024 memory picture of the screen, on the overlay view double.

#include <benchmark/benchmark.h>

#include "kernel/map/interactors/ScaleInteractor.h"
#include "kernel/map/interactors/ScrollInteractor.h"
#include "testing/doubles/OverlayViewDouble.h"

namespace {

using interactortest::OverlayView;
using interactortest::Surface;

constexpr EPaintMode kScreen = static_cast<EPaintMode>(pmDISPLAY | pmPOSTBITMAP);

ComPtr<OverlayView> LargeView() {
    auto view = MakeComObject<OverlayView>();
    view->pixels = RECT{0, 0, 1280, 1012};
    view->SetDistances(12800, 12800, 12000);
    view->rotation = 0.5;
    return view;
}

void BM_ScaleOverlays(benchmark::State& state) {
    const ComPtr<OverlayView> view = LargeView();
    auto scale = MakeComObject<interactors::CScaleInteractor>();
    scale->put_MapView(view.Get());
    scale->put_CompassVisible(state.range(0) != 0 ? cvALLWAYS : cvNEVER);
    Surface surface(1280, 1024);
    for (auto _ : state) {
        surface.Paint(scale.Get(), kScreen);
    }
    scale->put_MapView(nullptr);
}
BENCHMARK(BM_ScaleOverlays)->Arg(0)->Arg(1)->ArgName("compass")->Unit(benchmark::kMicrosecond);

void BM_ScrollBands(benchmark::State& state) {
    const ComPtr<OverlayView> view = LargeView();
    auto scroll = MakeComObject<interactors::CScrollInteractor>();
    scroll->put_MapView(view.Get());
    scroll->put_BorderPattern(static_cast<EBorderPattern>(state.range(0)));
    Surface surface(1280, 1024);
    for (auto _ : state) {
        surface.Paint(scroll.Get(), kScreen);
    }
    scroll->put_MapView(nullptr);
}
BENCHMARK(BM_ScrollBands)
    ->Arg(bpBITMAP)
    ->Arg(bpDIAGCROSS)
    ->ArgName("pattern")
    ->Unit(benchmark::kMicrosecond);

} // namespace
