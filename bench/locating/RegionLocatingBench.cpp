// Address search and reverse locating on the generated regions (testing/builders/RegionMap.h), each
// written once per build folder and size (testing/builders/RegionMapCache.h) and its databases
// opened once, outside the timed loops.
//
// Address search, on the small region and on the country region in the same run: per kind, 40
// seeded addresses of each region. Streets of the capital with a house number on each, typed as
// they are, with a typo (one letter of the street left out, one of the town doubled), as one line
// ("Street 12, Town") without and with the typos; postcodes alone and towns alone, drawn from
// every place of the region. The built-in profiles 443, 464 and 125 loaded. Per kind and region:
// the median and the 95th percentile of one search, the share of searches whose first result is
// the address typed (its street, postcode or town) and the results per search; and the country
// region's median and 95th percentile over the small region's (country_over_small_*).
//
// Reverse locating: Locate for 1000 seeded points over the capital of the country region (the
// small one with CARTAVION_REGION_SIZE=small). The median and the 95th percentile of one point's
// time, and the results per point.

#include <benchmark/benchmark.h>

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "kernel/locating/reverse/ReverseLocator.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "testing/BuildPaths.h"
#include "testing/builders/RegionMapCache.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr size_t kAddresses = 40;
constexpr int kPoints = 1000;

mapfixture::CachedRegion& Region(mapfixture::RegionSize size) {
    const std::string root = fixtures::FromProgramFolder(CARTAVION_BENCH_REGION_DIR);
    const auto described = [](mapfixture::CachedRegion& region) -> mapfixture::CachedRegion& {
        std::fprintf(stderr, "%s; %zu capital streets\n", region.Describe().c_str(),
                     region.Map().capitalStreets.size());
        return region;
    };
    if (size == mapfixture::RegionSize::Small) {
        static mapfixture::CachedRegion small(root, mapfixture::RegionSize::Small);
        static mapfixture::CachedRegion& once = described(small);
        return once;
    }
    static mapfixture::CachedRegion country(root, mapfixture::RegionSize::Country);
    static mapfixture::CachedRegion& once = described(country);
    return once;
}

// The region the reverse locating runs on.
mapfixture::CachedRegion& Region() {
    return Region(mapfixture::CachedRegionSize());
}

std::unique_ptr<ILocatingEngine> OpenEngine(const mapfixture::CachedRegion& region,
                                            int32_t& opened) {
    CLocatingEngineFactory factory;
    ILocatingEngine* engine = nullptr;
    factory.CreateEngine(engine);
    std::unique_ptr<ILocatingEngine> owned(engine);
    CAddressDatabaseList* list = nullptr;
    owned->GetDatabaseList(list);
    uint32_t group = 0;
    // The address index lies in the town layer's folder.
    opened = list->OpenDatabases(WideString::FromUtf8((region.Folder() + "/Town.twn").c_str()), 0,
                                 group);
    for (const int32_t id : {443, 464, 125}) {
        owned->LoadProfileText(AnsiString(std::string(FindBuiltInProfile(id)->text).c_str()));
    }
    return owned;
}

struct Typed {
    // What the first result should read: its field and its text as the index holds it.
    const char* field = "Street";
    std::string expected;
    std::vector<std::pair<std::string, std::string>> fields;
    int32_t inputMode = 0;
};

// One letter left out near the middle of a name.
std::string WithoutALetter(const std::string& name) {
    std::string out = name;
    size_t at = out.size() / 2;
    while (at < out.size() &&
           (out[at] == ' ' || (static_cast<unsigned char>(out[at]) & 0xC0) == 0x80)) {
        ++at;
    }
    if (at < out.size()) {
        size_t end = at + 1;
        while (end < out.size() && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) {
            ++end;
        }
        out.erase(at, end - at);
    }
    return out;
}

// One letter doubled near the start of a name.
std::string WithALetterDoubled(const std::string& name) {
    std::string out = name;
    if (out.size() > 2 && static_cast<unsigned char>(out[1]) < 0x80) {
        out.insert(1, 1, out[1]);
    }
    return out;
}

enum Kind : uint8_t { kExact, kTypo, kSingleLine, kSingleLineTypo, kPostcode, kTown, kKinds };

const char* const kKindNames[kKinds] = {"exact",    "typo", "single-line", "single-line typo",
                                        "postcode", "town"};

// The typed addresses of every kind on a region.
std::vector<std::vector<Typed>> MakeAddresses(const mapfixture::Region& region) {
    std::vector<std::vector<Typed>> out(kKinds);
    std::vector<mapfixture::RegionStreet> streets = region.capitalStreets;
    std::mt19937 random(134);
    std::shuffle(streets.begin(), streets.end(), random);
    streets.resize(std::min(streets.size(), kAddresses));
    for (const mapfixture::RegionStreet& s : streets) {
        const std::string number = std::to_string(std::max<uint16_t>(1, s.lastLeft / 2) | 1);
        const std::string street = WithoutALetter(s.name);
        const std::string town = WithALetterDoubled(s.town);
        out[kExact].push_back(
            {"Street", s.name, {{"City", s.town}, {"Street", s.name}, {"HouseNr", number}}});
        out[kTypo].push_back(
            {"Street", s.name, {{"City", town}, {"Street", street}, {"HouseNr", number}}});
        out[kSingleLine].push_back(
            {"Street", s.name, {{"Address", s.name + " " + number + ", " + s.town}}, 2});
        out[kSingleLineTypo].push_back(
            {"Street", s.name, {{"Address", street + " " + number + ", " + town}}, 2});
    }
    // The places: each town's own postcodes, and the towns that are no district of another.
    std::vector<std::string> postcodes;
    std::vector<std::string> towns;
    for (const mapfixture::SketchTown& t : region.sketch.towns) {
        postcodes.insert(postcodes.end(), t.postcodes.begin(), t.postcodes.end());
        if (t.within.empty()) {
            towns.push_back(t.name);
        }
    }
    std::sort(postcodes.begin(), postcodes.end());
    postcodes.erase(std::unique(postcodes.begin(), postcodes.end()), postcodes.end());
    for (std::vector<std::string>* names : {&postcodes, &towns}) {
        std::shuffle(names->begin(), names->end(), random);
        names->resize(std::min(names->size(), kAddresses));
    }
    for (const std::string& postcode : postcodes) {
        out[kPostcode].push_back({"PostalCode", postcode, {{"PostalCode", postcode}}});
    }
    for (const std::string& town : towns) {
        out[kTown].push_back({"City", town, {{"City", town}}});
    }
    return out;
}

const std::vector<Typed>& Addresses(mapfixture::RegionSize size, Kind kind) {
    static const std::vector<std::vector<Typed>> small =
        MakeAddresses(Region(mapfixture::RegionSize::Small).Map());
    static const std::vector<std::vector<Typed>> country =
        MakeAddresses(Region(mapfixture::RegionSize::Country).Map());
    return (size == mapfixture::RegionSize::Small ? small : country)[kind];
}

void SetInput(ILocatingEngine& engine, const Typed& typed) {
    CLocatingParameters* parameters = nullptr;
    engine.GetSearchParameters(parameters);
    parameters->SetLong(Utf8String("AddressInputMode"), typed.inputMode);
    CInputAddressSet* input = nullptr;
    engine.GetInputAddress(input);
    for (const char* name :
         {"Country", "State", "City", "City2", "PostalCode", "Street", "HouseNr", "Address"}) {
        input->SetString(Utf8String(name), Utf8String());
    }
    for (const auto& [name, value] : typed.fields) {
        input->SetString(Utf8String(name.c_str()), Utf8String::FromUtf8(value.c_str()));
    }
}

// The first result's field, empty without results.
std::string FirstResult(ILocatingEngine& engine, const char* field) {
    CResultSet* results = nullptr;
    engine.GetResultSet(results);
    const CResultFieldSet* fields = nullptr;
    if (results == nullptr || results->GetResult(0, fields) != 0 || fields == nullptr) {
        return {};
    }
    Utf8String text;
    fields->GetString(Utf8String(field), text);
    return text.CStr();
}

// The median and the 95th percentile of samples.
struct Spread {
    double median = 0.0;
    double p95 = 0.0;
};

Spread SpreadOf(std::vector<double> samples) {
    if (samples.empty()) {
        return {};
    }
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2],
            samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

void Quantiles(benchmark::State& state, const std::vector<double>& samples) {
    const Spread q = SpreadOf(samples);
    state.counters["median_us"] = q.median;
    state.counters["p95_us"] = q.p95;
}

// One region's engine and what its searches gave.
struct RegionSearches {
    mapfixture::RegionSize size;
    const char* name;
    std::unique_ptr<ILocatingEngine> engine;
    std::vector<double> samples;
    int64_t right = 0;
    int64_t results = 0;
};

// Per iteration every address of the kind on the small region, then on the country region.
void BM_RegionAddressSearch(benchmark::State& state) {
    const auto kind = Kind(state.range(0));
    state.SetLabel(kKindNames[kind]);
    RegionSearches regions[2] = {{mapfixture::RegionSize::Small, "small", {}, {}},
                                 {mapfixture::RegionSize::Country, "country", {}, {}}};
    for (RegionSearches& r : regions) {
        int32_t opened = 0;
        r.engine = OpenEngine(Region(r.size), opened);
        if (opened != 0 || Addresses(r.size, kind).empty()) {
            state.SkipWithError("a region's address index does not open");
            return;
        }
    }
    for (auto _ : state) {
        for (RegionSearches& r : regions) {
            for (const Typed& address : Addresses(r.size, kind)) {
                SetInput(*r.engine, address);
                int32_t count = 0;
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(r.engine->Search(count));
                r.samples.push_back(std::chrono::duration<double, std::micro>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
                r.results += count;
                r.right +=
                    count > 0 && FirstResult(*r.engine, address.field) == address.expected ? 1 : 0;
            }
        }
    }
    Spread of[2];
    for (size_t i = 0; i < 2; ++i) {
        const RegionSearches& r = regions[i];
        const auto searches = double(std::max<size_t>(r.samples.size(), 1));
        of[i] = SpreadOf(r.samples);
        const std::string name = r.name;
        state.counters[name + "_median_us"] = of[i].median;
        state.counters[name + "_p95_us"] = of[i].p95;
        state.counters[name + "_first_right_pct"] = 100.0 * double(r.right) / searches;
        state.counters[name + "_results_per_search"] = double(r.results) / searches;
    }
    state.counters["country_over_small_median"] = of[1].median / std::max(of[0].median, 1e-9);
    state.counters["country_over_small_p95"] = of[1].p95 / std::max(of[0].p95, 1e-9);
    state.SetItemsProcessed(int64_t(regions[0].samples.size() + regions[1].samples.size()));
}
BENCHMARK(BM_RegionAddressSearch)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);

void BM_RegionReverseLocate(benchmark::State& state) {
    mapfixture::CachedRegion& region = Region();
    CDataAccessManager_Impl manager(WideString::FromUtf8(region.File("none.ini").c_str()));
    SetReverseLocatingDataAccess(&manager);
    // The locator goes before the access it reads through is taken back.
    struct AccessTakenBack {
        AccessTakenBack() = default;
        AccessTakenBack(const AccessTakenBack&) = delete;
        AccessTakenBack& operator=(const AccessTakenBack&) = delete;
        ~AccessTakenBack() { SetReverseLocatingDataAccess(nullptr); }
    } takenBack;
    ReverseLocator locator;
    if (locator.OpenRoutingData(Utf8String::FromUtf8(region.Root().c_str())) != 0) {
        state.SkipWithError("the region does not open for reverse locating");
        return;
    }
    locator.SetCountryCodeType(7);
    locator.SetFilterMode(0);
    locator.SetResultLanguage("GER");
    // The capital's extent, from its streets.
    int32_t left = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MAX;
    int32_t top = INT32_MIN;
    for (const mapfixture::RegionStreet& s : region.Map().capitalStreets) {
        for (const auto& [x, y] : {s.from, s.to}) {
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
    }
    std::mt19937 random(52);
    std::uniform_int_distribution<int32_t> xs(left, right);
    std::uniform_int_distribution<int32_t> ys(bottom, top);
    std::vector<std::pair<int32_t, int32_t>> points;
    for (int i = 0; i < kPoints; ++i) {
        const int32_t x = xs(random);
        points.emplace_back(x, ys(random));
    }
    std::vector<double> times;
    uint64_t found = 0;
    for (auto _ : state) {
        for (const auto& [x, y] : points) {
            const auto start = std::chrono::steady_clock::now();
            locator.SetCoordinateX(x);
            locator.SetCoordinateY(y);
            uint32_t count = 0;
            locator.Locate(count);
            times.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            found += count;
        }
    }
    Quantiles(state, times);
    state.counters["results_per_point"] = double(found) / double(std::max<size_t>(times.size(), 1));
    state.SetItemsProcessed(int64_t(times.size()));
}
BENCHMARK(BM_RegionReverseLocate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
