// The search nodes of the town layer's address recordsets on the sample map, engine and
// reverse locator opened once outside the timed loop: a node per query (the typo address
// "Berln", "Hauptstrase 12" and a position beside Hauptstraße 12), executed and every row read.
// The address query is also timed as a bare engine search with the same profiles and fields,
// so the node's own share shows as the difference of the two medians.

#include <benchmark/benchmark.h>

#include "common/coord/MercatorGrid.h"
#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoquery/LocatingEngineSearch.h"
#include "kernel/geoquery/ReverseLocatingSearch.h"
#include "kernel/geoquery/SearchProfiles.h"
#include "kernel/locating/index/AddressDatabase.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "kernel/locating/reverse/ReverseLocator.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "platform/com/Bstr.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using geoquery::CLocatingEngineSearch;
using geoquery::CLocatingResultRecord;
using geoquery::CReverseLocatingSearch;

// The map build and the GridPosition calls must get the same options, or the reverse query's point
// would not lie beside the street that was built.
constexpr mapfixture::BuildOptions kLinkable{.originColumn = 16384, .originRow = 16384};

// The sample map with its address index, built once.
struct SampleFolder {
    ScratchFolder folder{"search-node-bench"};
    SampleFolder() { addressindex::BuildSampleMapWithAddressIndex(folder.Path()); }
};

// The function-local static builds the folder on the first call and keeps it until the program
// exits. OpenEngine calls this before any timed loop starts, so the build is in no measurement.
const std::string& SampleRoot() {
    static SampleFolder sample;
    return sample.folder.Path();
}

// searchInfo rows of texts and the flags.
void FillSearchInfo(VARIANT& variant, const std::vector<std::pair<int32_t, std::u16string>>& rows,
                    uint32_t flags) {
    // One row more than there are texts, each with two columns: the kind in column 0 and its value
    // in column 1. The extra row at the end is for the flags.
    VariantArray array(variant, static_cast<int32_t>(rows.size()) + 1, 0, 2, 0);
    int32_t row = 0;
    for (const auto& [kind, text] : rows) {
        VARIANT k;
        VariantInit(&k);
        k.vt = VT_I4;
        k.lVal = kind;
        array.SetAt(k, row, 0);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        array.SetAt(v, row, 1);
        // Frees the string allocated in this turn. The kind variants hold plain integers and own
        // nothing that needs clearing.
        VariantClear(&v);
        ++row;
    }
    // After the loop, row equals the number of texts, so this is the last row: with two texts, row
    // 2 of 3. The flags go in as VT_UI4, unlike the signed kinds.
    VARIANT k;
    VariantInit(&k);
    k.vt = VT_I4;
    k.lVal = 8;
    array.SetAt(k, row, 0);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UI4;
    v.ulVal = flags;
    array.SetAt(v, row, 1);
}

// Sorts the caller's samples in place and picks by index. With 200 samples the median is element
// 100, the upper of the two middle ones, and the 95th percentile is element 190. A single sample
// serves as both, and without samples no counter is set.
void ReportMedian(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p95_us"] = micros[micros.size() * 95 / 100];
    }
}

template <typename Body> void Timed(benchmark::State& state, Body&& body) {
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        // The end time is read before push_back runs, so growing the vector is not in the sample.
        // The library's own time per iteration does include it and both clock reads, which is why
        // the median counters are the finer figure.
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    state.SetItemsProcessed(state.iterations());
    ReportMedian(state, micros);
}

std::unique_ptr<ILocatingEngine> OpenEngine() {
    CLocatingEngineFactory factory;
    ILocatingEngine* engine = nullptr;
    factory.CreateEngine(engine);
    // Takes ownership straight after creation, so the engine is released on every way out. The
    // database list is used through a plain pointer and is not deleted here.
    std::unique_ptr<ILocatingEngine> owned(engine);
    CAddressDatabaseList* list = nullptr;
    owned->GetDatabaseList(list);
    uint32_t group = 0;
    list->OpenDatabases(WideString::FromUtf8(SampleRoot().c_str()), 0, group);
    return owned;
}

void BM_AddressNodeTypoAddress(benchmark::State& state) {
    const std::unique_ptr<ILocatingEngine> engine = OpenEngine();
    CSyncMutex lock;
    VARIANT info;
    VariantInit(&info);
    // Kinds 2 and 4 carry the texts that BM_EngineTypoAddress sets as City and Street. The flags
    // 0x04 and the trailing 0 and 50 of the node's constructor also match that benchmark's profile
    // call. Change them together, or the two medians can no longer be compared.
    FillSearchInfo(info, {{2, u"Berln"}, {4, u"Hauptstrase 12"}}, 0x04);
    size_t rows = 0;
    Timed(state, [&] {
        // The node is made and destroyed inside the timed body, so both count towards the query.
        // The engine, the lock and the search info are declared outside and outlive every node.
        CLocatingEngineSearch node(engine.get(), &lock, 0, nullptr, info, 0, 50);
        node.Reset();
        CLocatingResultRecord row;
        while (node.FetchNext(row)) {
            ++rows;
        }
    });
    benchmark::DoNotOptimize(rows);
    VariantClear(&info);
}
BENCHMARK(BM_AddressNodeTypoAddress)->Unit(benchmark::kMicrosecond);

// The engine's part of the node's query: the profiles, the fields and the search alone.
void BM_EngineTypoAddress(benchmark::State& state) {
    const std::unique_ptr<ILocatingEngine> engine = OpenEngine();
    Timed(state, [&] {
        // Runs in every iteration on purpose, so that configuring the profile is part of the
        // engine's figure.
        geoquery::ConfigureSearchProfile(*engine, 0, false, 0x04, 0, 50);
        CInputAddressSet* input = nullptr;
        engine->GetInputAddress(input);
        // All seven fields are set each time, the unused ones to empty text. The house number
        // stays inside Street and HouseNr is left empty, so the engine receives "Hauptstrase 12"
        // as one text, as the node does.
        for (const auto& [key, value] :
             {std::pair{"Country", ""}, std::pair{"State", ""}, std::pair{"City", "Berln"},
              std::pair{"City2", ""}, std::pair{"PostalCode", ""},
              std::pair{"Street", "Hauptstrase 12"}, std::pair{"HouseNr", ""}}) {
            input->SetString(Utf8String(key), Utf8String::FromUtf8(value));
        }
        int32_t count = 0;
        engine->Search(count);
        benchmark::DoNotOptimize(count);
    });
}
BENCHMARK(BM_EngineTypoAddress)->Unit(benchmark::kMicrosecond);

void BM_ReverseNodeBesideHauptstrasse(benchmark::State& state) {
    ScratchFolder folder{"search-node-reverse"};
    auto manager = std::make_unique<CDataAccessManager_Impl>(
        WideString::FromUtf8(folder.File("none.ini").c_str()));
    // Registers a plain pointer to a manager that this function owns. The registration is taken
    // back at the end of the function, before the manager is destroyed, so that no dangling
    // pointer stays behind.
    SetReverseLocatingDataAccess(manager.get());
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    mapfixture::BuildMap(sketch, folder.Path() + "/", *manager->GetFileCache(), kLinkable);
    ReverseLocator locator;
    locator.OpenRoutingData(Utf8String::FromUtf8((folder.Path() + "/").c_str()));
    const auto [ax, ay] = mapfixture::GridPosition(sketch, *sketch.FindNode('a'), kLinkable);
    const auto [bx, by] = mapfixture::GridPosition(sketch, *sketch.FindNode('b'), kLinkable);
    // The fraction of the way from node a to node b, about 0.222. If b lay 460 grid units to the
    // right of a, the point would be 102 units from a in x. The 4 added to y then moves it off the
    // straight line between the nodes.
    const double t = 10.2 / 46.0;
    POINT request{static_cast<LONG>(std::lround(ax + (bx - ax) * t)),
                  static_cast<LONG>(std::lround(ay + (by - ay) * t + 4))};
    // Converts the point in place. It has to follow the interpolation, because the node positions
    // and the offset of 4 are in grid units.
    coord::ScaleToMercatorOrigin(request);
    VARIANT info;
    VariantInit(&info);
    {
        // Two rows of kind and number, 6 with x and 7 with y. The braces end the array wrapper's
        // life before the node reads the variant, as the return from FillSearchInfo does for the
        // address query.
        VariantArray array(info, 2, 0, 2, 0);
        const std::pair<int32_t, int32_t> rows[] = {{6, request.x}, {7, request.y}};
        for (int32_t row = 0; row < 2; ++row) {
            for (const auto& [column, number] :
                 {std::pair{0, rows[row].first}, std::pair{1, rows[row].second}}) {
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_I4;
                v.lVal = number;
                array.SetAt(v, row, column);
            }
        }
    }
    CSyncMutex lock;
    size_t rows = 0;
    Timed(state, [&] {
        CReverseLocatingSearch node(&locator, &lock, info);
        node.Reset();
        CLocatingResultRecord row;
        while (node.FetchNext(row)) {
            ++rows;
        }
    });
    benchmark::DoNotOptimize(rows);
    VariantClear(&info);
    SetReverseLocatingDataAccess(nullptr);
}
BENCHMARK(BM_ReverseNodeBesideHauptstrasse)->Unit(benchmark::kMicrosecond);

} // namespace
