// The route lister's toll work over 10,000 segment records: the country information of an
// alternative with a toll object double that reports 3 countries and 50 toll sections, and the
// toll sums per country with and without progress events.

#include "routing/lister/country/CountryEntryOps.h"
#include "routing/lister/country/CountryInfoLib.h"
#include "testing/doubles/ListerFakes.h"
#include "testing/doubles/ScriptedRouter.h"
#include "testing/doubles/TollObjectDouble.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 10000;
constexpr int kCountries = 3;
constexpr int kSections = 50;

struct Setup {
    Setup() : router(false) {
        rtg::SetRouterPortProvider([this] { return &router; });
        lister = ComPtr<rtg::CRouteLister>(new rtg::CRouteLister());
        lister->FinalConstruct();
        lister->put_Path(ExtBSTR(u"/tmp").Get());
        router.countryInfo = &toll;
        lister->CreateNewRoute(route.ReleaseAndGetAddressOf());
        object = lister->FindRouteInList(route.Get());
        const int32_t codes[kCountries] = {4, 40, 276};
        for (int c = 0; c < kCountries; ++c) {
            object->CountryInfo(0).Countries.push_back(
                rtg::MakeCountryEntry(codes[c], 0, false, 0, 0, 0, 0, 0));
            toll::SCountry result;
            result.countryCode = static_cast<uint16_t>(codes[c]);
            result.tollSectionCount = c == 1 ? kSections : 0;
            toll.countries.push_back(result);
        }
        toll.toll.sections[1].resize(kSections);
        for (int s = 0; s < kSections; ++s) {
            toll.toll.sections[1][static_cast<size_t>(s)].entryRouteListIndex = s * 100;
        }
        auto& records = object->Alternative(0).Entries;
        for (int i = 0; i < kRecords; ++i) {
            records.emplace_back();
            records.back().m_Importance = 12;
            records.back().m_CountryCode = static_cast<int16_t>(codes[i * kCountries / kRecords]);
            records.back().m_SpareValue = 1000;
        }
        for (int i = 0; i < kRecords; ++i) {
            toll::TollRouteListEntry entry;
            entry.firstNode = 2 * i;
            entry.nodeCount = 2;
            engine.segments.push_back(entry);
            engine.nodes.emplace_back();
            engine.nodes.emplace_back();
            engine.nodePositions.push_back(POINT{i, i});
            engine.nodePositions.push_back(POINT{i, i});
        }
        engine.waypoints = {0, 2 * kRecords - 1};
        for (int i = 0; i < 100; ++i) {
            stays.push_back({600, i * 100});
        }
        settings.countryList = true;
    }
    ~Setup() {
        route.Reset();
        lister.Reset();
        rtg::SetRouterPortProvider({});
    }

    listerfakes::ScriptedRouter router;
    testing_fakes::TollObjectDouble toll;
    ComPtr<rtg::CRouteLister> lister;
    ComPtr<IRoute> route;
    rtg::CRoute* object = nullptr;
    rtg::EngineRouteList engine;
    std::vector<rtg::StayRecord> stays;
    rtg::TollRouteSettings settings;
};

void BM_CalcCountryInfo(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) {
        rtg::CalcCountryInfo(*setup.lister, *setup.object, 0, setup.settings, setup.engine,
                             setup.stays);
        benchmark::DoNotOptimize(setup.object->CountryInfo(0).Countries[1].TollSections.size());
    }
}
BENCHMARK(BM_CalcCountryInfo)->Unit(benchmark::kMicrosecond);

void BM_BuildMautSum(benchmark::State& state) {
    Setup setup;
    const bool progress = state.range(0) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            rtg::BuildMautSum(*setup.lister, *setup.object, 0, 0, 0, progress, setup.settings));
    }
}
BENCHMARK(BM_BuildMautSum)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
