// The segment search over the routing network of the sample map (pass-through nodes marked):
// snippets between consecutive nodes of its ways that lie in one tile, searched 10,000 times
// in turn; the time per snippet is the figure of interest.

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "roadeditor/core/NetworkChainSearch.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times NetworkChainSearch on short edges cut from the sample map. The setup builds and opens the
// map, then turns each pair of neighbouring way nodes within one tile into a CUniqueEdge, the key
// the search takes. The timed loop cycles through these edges and reuses one result vector. If the
// map does not open or no edge qualifies, the benchmark is skipped with an error.
void BM_SegmentSearch(benchmark::State& state) {
    ScratchFolder folder("segment-search-bench");
    const mapfixture::BuildOptions options{.markPassThroughNodes = true};
    RtgMapData::SetCurrent(nullptr);
    auto manager = std::make_unique<CDataAccessManager_Impl>(
        WideString::FromUtf8((folder.Path() + "/none.ini").c_str()));
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    mapfixture::BuildMap(sketch, folder.Path() + "/", *manager->GetFileCache(), options);
    RtgMapData set(RtgMapData::modeRoutingOnly);
    if (set.Open(manager.get(), WideString::FromUtf8((folder.Path() + "/").c_str())) != 0) {
        state.SkipWithError("the sample map does not open");
        return;
    }
    std::vector<CUniqueEdge> snippets;
    for (const mapfixture::SketchWay& way : sketch.ways) {
        for (size_t i = 0; i + 1 < way.nodes.size(); ++i) {
            // The positions need the same options as BuildMap, or the edges would not match the
            // network that was built.
            const auto [x1, y1] =
                mapfixture::GridPosition(sketch, *sketch.FindNode(way.nodes[i]), options);
            const auto [x2, y2] =
                mapfixture::GridPosition(sketch, *sketch.FindNode(way.nodes[i + 1]), options);
            // A tile spans 254 units, so division gives the tile and the remainder the offset
            // inside it, which fits in a byte. Positions 500 and 510 fall in tiles 1 and 2, and
            // such a pair is left out because an edge has only one tile number.
            if (x1 / 254 != x2 / 254 || y1 / 254 != y2 / 254) {
                continue;
            }
            const auto column = static_cast<uint16_t>(x1 / 254);
            // The country comes from the node's column in the sketch, not from the tile column
            // computed above.
            const uint16_t country =
                sketch.CountryOfColumn(sketch.FindNode(way.nodes[i])->column)->code;
            CUniqueEdge snippet;
            snippet.dataSetId = static_cast<int16_t>(country);
            // The column fills the high 16 bits and the row the low ones: column 3, row 5 gives
            // 0x00030005.
            snippet.tileNumber = uint32_t{column} << 16 | static_cast<uint32_t>(y1 / 254);
            snippet.from.Set(static_cast<uint8_t>(x1 % 254), static_cast<uint8_t>(y1 % 254), 0);
            snippet.to.Set(static_cast<uint8_t>(x2 % 254), static_cast<uint8_t>(y2 % 254), 0);
            snippets.push_back(snippet);
        }
    }
    // An empty list would make the modulo in the timed loop divide by zero.
    if (snippets.empty()) {
        state.SkipWithError("no snippets");
        return;
    }
    NetworkChainSearch search;
    search.SetMapData(&set);
    std::vector<CUniqueEdge> edges;
    uint32_t least = 0;
    constexpr int kSnippets = 10000;
    for (auto _ : state) {
        for (int i = 0; i < kSnippets; ++i) {
            benchmark::DoNotOptimize(search.Search(
                snippets[static_cast<size_t>(i) % snippets.size()], edges, least, nullptr));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSnippets);
    // Inverting the rate gives seconds per snippet: 10,000 snippets in 50 ms come to 0.000005,
    // shown with a unit prefix as 5u.
    state.counters["us_per_snippet"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kSnippets),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    // The set is a local that ends on return, so the static current pointer is cleared first and
    // cannot be left naming it.
    RtgMapData::SetCurrent(nullptr);
}
BENCHMARK(BM_SegmentSearch)->Unit(benchmark::kMillisecond);

} // namespace
