// The town layer's address recordsets end to end on the sample map: executeSearch (the
// recordset bound to the town model, filled by its search node, the first row fetched) and
// every row read through the fields. The town model, and with it the address search engine
// and the reverse locator, is opened once outside the timed loop. Queries: the typed address
// with typos ("Berln", "Hauptstrase 12", fuzzy) and the position a few units off Hauptstraße
// where its even side gives 12. Each figure is the median of the repetitions; the bare
// engine's time for the same address is BM_EngineTypoAddress of LocatingSearchNodeBench.

#include "common/coord/MercatorGrid.h"
#include "common/variant/VariantArray.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/TownModel.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "testing/ScratchFolder.h"
#include "testing/builders/AddressIndexBuilder.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace builtinlayers;

struct SampleFolder {
    ScratchFolder folder{"locating-recordset-bench"};
    SampleFolder() { addressindex::BuildSampleMapWithAddressIndex(folder.Path()); }
};

const std::string& SampleRoot() {
    static SampleFolder sample;
    return sample.folder.Path();
}

// The reverse locator links positions to the routing data, whose tiles the map must lie in:
// the sample map drawn at the linkable origin, with its address index.
constexpr mapfixture::BuildOptions kLinkable{.originColumn = 16384, .originRow = 16384};

struct LinkableFolder {
    ScratchFolder folder{"locating-recordset-bench-linkable"};
    LinkableFolder() {
        CDataAccessManager_Impl manager{
            WideString::FromUtf8((folder.Path() + "/none.ini").c_str())};
        mapfixture::BuildMap(mapfixture::ParseSketch(mapfixture::SampleMapSketch()),
                             folder.Path() + "/", *manager.GetFileCache(), kLinkable);
        addressindex::BuildAddressIndex(folder.Path(), "deu", manager,
                                        addressindex::RelationFilesOf(manager));
    }
};

const std::string& LinkableRoot() {
    static LinkableFolder sample;
    return sample.folder.Path();
}

void PutRow(VariantArray& array, int32_t row, int32_t kind, VARIANT& value) {
    VARIANT k;
    VariantInit(&k);
    k.vt = VT_I4;
    k.lVal = kind;
    array.SetAt(k, row, 0);
    array.SetAt(value, row, 1);
    VariantClear(&value);
}

void TypoAddress(VARIANT& out) {
    const std::vector<std::pair<int32_t, std::u16string>> texts = {{2, u"Berln"},
                                                                   {4, u"Hauptstrase 12"}};
    VariantArray array(out, static_cast<int32_t>(texts.size()) + 1, 0, 2, 0);
    int32_t row = 0;
    for (const auto& [kind, text] : texts) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        PutRow(array, row++, kind, v);
    }
    VARIANT flags;
    VariantInit(&flags);
    flags.vt = VT_UI4;
    flags.ulVal = 0x04;
    PutRow(array, row, 8, flags);
}

// Rows 6 and 7: a Mercator position 4 grid units off Hauptstraße (a-b) where number 12 lies.
void BesideHauptstrasse(VARIANT& out) {
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(mapfixture::SampleMapSketch());
    const auto [ax, ay] = mapfixture::GridPosition(sketch, *sketch.FindNode('a'), kLinkable);
    const auto [bx, by] = mapfixture::GridPosition(sketch, *sketch.FindNode('b'), kLinkable);
    const double t = 10.2 / 46.0;
    POINT at{static_cast<LONG>(std::lround(ax + (bx - ax) * t)),
             static_cast<LONG>(std::lround(ay + (by - ay) * t + 4))};
    coord::ScaleToMercatorOrigin(at);
    VariantArray array(out, 2, 0, 2, 0);
    for (const auto& [row, kind, number] : {std::tuple{0, 6, at.x}, std::tuple{1, 7, at.y}}) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = number;
        PutRow(array, row, kind, v);
    }
}

// Every row's every field, read through the recordset's fields.
size_t ReadRows(IGeoRecordset& rows) {
    size_t values = 0;
    ComPtr<IGeoFields> fields;
    if (FAILED(rows.get_Fields(fields.ReleaseAndGetAddressOf()))) {
        return 0;
    }
    LONG count = 0;
    fields->get_count(&count);
    VARIANT_BOOL eof = VARIANT_TRUE;
    while (SUCCEEDED(rows.get_EOF(&eof)) && eof == VARIANT_FALSE) {
        for (LONG i = 0; i < count; ++i) {
            VARIANT index;
            VariantInit(&index);
            index.vt = VT_I4;
            index.lVal = i;
            ComPtr<IGeoField> field;
            if (SUCCEEDED(fields->get_Item(index, field.ReleaseAndGetAddressOf()))) {
                VARIANT value;
                VariantInit(&value);
                field->get_Value(&value);
                VariantClear(&value);
                ++values;
            }
        }
        rows.MoveNext();
    }
    return values;
}

void RunQueries(benchmark::State& state, const std::string& root, LONG baseProfile,
                void (*fill)(VARIANT&)) {
    InstallAddressSearch(true);
    ComPtr<IGeoConnection> connection;
    if (CreateComInstance<CTownModel>(nullptr, IID_IGeoConnection, connection.PutVoid()) != S_OK) {
        state.SkipWithError("no town model");
        return;
    }
    const ExtBSTR path((root + "/").c_str());
    connection->Open(path.Get(), nullptr, nullptr, 0);
    ComPtr<_ILocatingEngineProvider> provider;
    connection->QueryInterface(IID__ILocatingEngineProvider, provider.PutVoid());
    VARIANT info;
    VariantInit(&info);
    fill(info);
    size_t values = 0;
    for (auto _ : state) {
        ComPtr<IGeoRecordset> rows;
        provider->executeSearch(baseProfile, info, rows.ReleaseAndGetAddressOf());
        if (rows) {
            values += ReadRows(*rows.Get());
        }
    }
    state.counters["values/query"] =
        benchmark::Counter(static_cast<double>(values), benchmark::Counter::kAvgIterations);
    VariantClear(&info);
    provider = nullptr;
    connection->Close();
    connection = nullptr;
    InstallAddressSearch(false);
}

void BM_RecordsetTypoAddress(benchmark::State& state) {
    RunQueries(state, SampleRoot(), 0, &TypoAddress);
}
BENCHMARK(BM_RecordsetTypoAddress)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

void BM_RecordsetReverseBesideHauptstrasse(benchmark::State& state) {
    RunQueries(state, LinkableRoot(), 100, &BesideHauptstrasse);
}
BENCHMARK(BM_RecordsetReverseBesideHauptstrasse)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace
