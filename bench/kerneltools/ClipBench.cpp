// Clip::text with clpARRANGE | clpINSERT for 10,000 symbols scattered over a 1600 x 1200 view,
// on the clip's own region and with the renderer's pixel cover grid attached.
#include "kernel/rendering/labels/CoverGrid.h"
#include "kernel/tools/Clip.h"
#include "platform/com/ComPtr.h"
#include "testing/PlainRenderConfiguration.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

constexpr int32_t kSymbols = 10000;

void Arrange(benchmark::State& state, bool withGrid) {
    auto config = MakePlainConfiguration(1.0, 800, 600);
    if (config == nullptr) {
        state.SkipWithError("no render configuration");
        return;
    }
    // One grid serves all iterations. It is declared outside the loop because each clip is given
    // only a plain pointer to it and must not outlive it.
    auto grid = std::make_shared<CCoverGridInPixel>();
    int64_t placed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Placed symbols are inserted into the clip, so each iteration needs a new one; a reused
        // clip would start out already crowded.
        ComPtr<kernel::CClip> clip = MakeComObject<kernel::CClip>();
        if (withGrid) {
            grid->Attach({0, 0, 1600, 1200}, *config);
            clip->SetCoverage(grid.get());
            clip->SetArea({0, 0, 1600, 1200});
        }
        // The same seed every time gives each iteration, with or without the grid, the same 10,000
        // positions. The multiplication wraps modulo 2^64, and the shifts skip the lowest bits,
        // which repeat after short periods in such a generator.
        uint64_t seed = 99;
        state.ResumeTiming();
        for (int32_t i = 0; i < kSymbols; ++i) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            const auto x = static_cast<LONG>((seed >> 33) % 1600);
            const auto y = static_cast<LONG>((seed >> 13) % 1200);
            const RECT symbol{x, y, x + 8, y + 8};
            // Set anew for each symbol because the call receives it by address.
            RECT text{0, 0, 40, 12};
            placed +=
                clip->text(&symbol, static_cast<EClipFlags>(clpARRANGE | clpINSERT), &text) == S_OK;
        }
    }
    benchmark::DoNotOptimize(placed);
    state.SetItemsProcessed(state.iterations() * kSymbols);
}

void BM_ClipArrangeOnRegion(benchmark::State& state) {
    Arrange(state, false);
}
void BM_ClipArrangeOnCoverGrid(benchmark::State& state) {
    Arrange(state, true);
}

} // namespace

BENCHMARK(BM_ClipArrangeOnRegion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipArrangeOnCoverGrid)->Unit(benchmark::kMillisecond);
