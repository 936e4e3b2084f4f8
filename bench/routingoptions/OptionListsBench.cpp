// The option lists of a route with ten sections built and read back, as every route
// calculation does: GeneralOptions::MakeVariant and CSOMap::MakeVariant on the options object's
// side, GeneralOptions::SetFromVariant and CSOMap::SetTo on the engine's side. One item is one
// pair of lists built and read.

#include "routing/options/GeneralOptions.h"
#include "routing/options/SectionOptions.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int16_t kSections = 10;
constexpr int32_t kRoutingGroups = 11; // map, date and time, general

void BM_OptionListsOfTenSections(benchmark::State& state) {
    rtg::GeneralOptions general;
    general.MapName = ExtBSTR(u"maps/de");
    general.BlockedCountries = {{1, 49}, {1, 43}};
    rtg::CSOMap sections;
    for (int16_t s = 1; s <= kSections; ++s) {
        rtg::CSectionOptions& options = sections.Find(s, true);
        options.TimeFactor = static_cast<int16_t>(60 + s);
        options.Vehicle.m_TotalWeight = 1000 * s;
    }
    VARIANT generalList;
    VARIANT sectionList;
    VariantInit(&generalList);
    VariantInit(&sectionList);
    for (auto _ : state) {
        general.MakeVariant(generalList, kRoutingGroups);
        sections.MakeVariant(sectionList);
        rtg::GeneralOptions engineGeneral;
        rtg::CSOMap engineSections;
        engineGeneral.SetFromVariant(generalList);
        engineSections.SetTo(sectionList, engineGeneral.MaxAltRoutes);
        benchmark::DoNotOptimize(engineSections.Sections().size());
    }
    VariantClear(&generalList);
    VariantClear(&sectionList);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OptionListsOfTenSections);

} // namespace
