// The transform object's hot paths: logical to pixel conversion of long polylines for drawing
// (with thinning and clipping), upright and rotated, and Mercator to decimal degrees through
// the coordinate library, which the benchmark binds from its own folder.
#include "common/bstr/ExtPath.h"
#include "kernel/tools/KernelModule.h"
#include "kernel/tools/Transform.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

namespace {

// A wandering polyline around Berlin in map units, seeded so every run sees the same points.
std::vector<POINT> Polyline(size_t count) {
    // The generator's sequence is fixed by the C++ standard but the distribution's mapping is not,
    // so another standard library may yield different points.
    std::mt19937 random(20240617);
    std::uniform_int_distribution<LONG> step(-40, 40);
    std::vector<POINT> points(count);
    POINT at{1491000, 6893000};
    for (POINT& p : points) {
        at.x += step(random);
        at.y += step(random);
        // Stores the position after the step, so the first point is already up to 40 units from
        // the start on each axis.
        p = at;
    }
    return points;
}

ComPtr<kernel::CTransform> View(double angle) {
    ComPtr<kernel::CTransform> transform = MakeComObject<kernel::CTransform>();
    const ENavigateFlags apply = static_cast<ENavigateFlags>(0);
    transform->put_PixelRect(RECT{0, 0, 1920, 1080}, apply);
    // The rectangle is centred on the polyline's starting point, with the greater y at the top. It
    // spans 20000 by 10000 units over 1920 by 1080 pixels, roughly 10 units to a pixel, so one
    // step of the polyline covers about 4 pixels at most and thinning has points to drop.
    transform->put_LogicalRect(RECT{1481000, 6898000, 1501000, 6888000}, apply);
    transform->put_RotationAngle(angle, apply);
    return transform;
}

void ShrinkToPixels(benchmark::State& state, double angle) {
    const std::vector<POINT> source = Polyline(1000000);
    ComPtr<kernel::CTransform> transform = View(angle);
    std::vector<POINT> points;
    for (auto _ : state) {
        state.PauseTiming();
        // ShrinkTrans works on the array in place, so each iteration needs the source points
        // again. The copy is made while timing is paused.
        points = source;
        state.ResumeTiming();
        // Goes in as the number of points and is passed by address for the call to update; the
        // vector itself keeps its size.
        LONG count = static_cast<LONG>(points.size());
        transform->ShrinkTrans(cfLOGICAL, cfPIXEL, points.data(), &count);
        benchmark::DoNotOptimize(count);
    }
    // Counts the points put in, not those left after thinning and clipping.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(source.size()));
}

void BM_ShrinkTransUpright(benchmark::State& state) {
    ShrinkToPixels(state, 0.0);
}
void BM_ShrinkTransRotated(benchmark::State& state) {
    ShrinkToPixels(state, 0.3);
}

void BM_TransToDecimalDegrees(benchmark::State& state) {
    // On Linux this link leads to the running executable, so the folder is found whatever the
    // working directory is.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    ExtPath folder(ExtBSTR(self.parent_path().c_str()));
    folder.AddTrailingBackslash();
    // Has to come before the binding, which looks for the library in this folder.
    ExtPath::SetModuleDirectory(folder);
    kernel::BindCoordinateLibrary();
    if (kernel::BoundExtKoorTrans() == nullptr) {
        state.SkipWithError("libgridmar.so is not beside the benchmark");
        return;
    }
    const std::vector<POINT> source = Polyline(100000);
    ComPtr<kernel::CTransform> transform = View(0.0);
    std::vector<POINT> points;
    for (auto _ : state) {
        state.PauseTiming();
        points = source;
        state.ResumeTiming();
        // Converts every point in place and takes the count by value, so unlike ShrinkTrans it
        // drops none.
        transform->Trans(cfMERCATOR, cfGEODECIMAL, points.data(), static_cast<LONG>(points.size()));
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(source.size()));
    // Comes after the last conversion, since the transform calls into the library until then.
    kernel::UnloadCoordinateLibrary();
}

BENCHMARK(BM_ShrinkTransUpright)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkTransRotated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransToDecimalDegrees)->Unit(benchmark::kMillisecond);

} // namespace
