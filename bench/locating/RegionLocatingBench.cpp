// Address search and reverse locating on the generated region (testing/RegionMap.h, the country
// size unless CARTAVION_REGION_SIZE=small), the region written once per build folder
// (testing/RegionMapCache.h) and its databases opened once, outside the timed loops.
//
// Address search: 40 seeded streets of the capital with a house number on each, typed as they
// are, with a typo (one letter of the street left out, one of the town doubled), and as one
// line with the typo ("Street 12, Town"); the built-in profiles 443, 464 and 125 loaded. Per
// kind: the median and the 95th percentile of one search, and the share of searches whose
// first result is the street typed.
//
// Reverse locating: Locate for 1000 seeded points over the capital. The median and the 95th
// percentile of one point's time, and the results per point.

#include <benchmark/benchmark.h>

#include "kernel/geoaccess/DataAccessManager.h"
#include "kernel/locating/index/AddressDatabaseList.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "kernel/locating/reverse/ReverseLocator.h"
#include "kernel/locating/search/BuiltInProfiles.h"
#include "kernel/locating/search/LocatingEngine.h"
#include "kernel/locating/search/ParameterSet.h"
#include "kernel/locating/search/ResultSet.h"
#include "testing/BuildPaths.h"
#include "testing/RegionMapCache.h"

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

constexpr size_t kStreets = 40;
constexpr int kPoints = 1000;

mapfixture::CachedRegion& Region() {
    static mapfixture::CachedRegion& region = [&]() -> mapfixture::CachedRegion& {
        mapfixture::CachedRegion& r =
            mapfixture::TheCachedRegion(fixtures::FromProgramFolder(CARTAVION_BENCH_REGION_DIR));
        std::fprintf(stderr, "%s; %zu capital streets\n", r.Describe().c_str(),
                     r.Map().capitalStreets.size());
        return r;
    }();
    return region;
}

std::unique_ptr<ILocatingEngine> OpenEngine(int32_t& opened) {
    CLocatingEngineFactory factory;
    ILocatingEngine* engine = nullptr;
    factory.CreateEngine(engine);
    std::unique_ptr<ILocatingEngine> owned(engine);
    CAddressDatabaseList* list = nullptr;
    owned->GetDatabaseList(list);
    uint32_t group = 0;
    // The address index lies in the town layer's folder.
    opened = list->OpenDatabases(WideString::FromUtf8((Region().Folder() + "/Town.twn").c_str()), 0,
                                 group);
    for (const int32_t id : {443, 464, 125}) {
        owned->LoadProfileText(AnsiString(std::string(FindBuiltInProfile(id)->text).c_str()));
    }
    return owned;
}

struct Typed {
    std::string street; // as the index holds it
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

// The typed addresses of a kind: 0 as they are, 1 with typos, 2 one line with typos.
const std::vector<Typed>& Addresses(int kind) {
    static const std::vector<std::vector<Typed>> kinds = [] {
        const mapfixture::Region& region = Region().Map();
        std::vector<mapfixture::RegionStreet> streets = region.capitalStreets;
        std::mt19937 random(134);
        std::shuffle(streets.begin(), streets.end(), random);
        streets.resize(std::min(streets.size(), kStreets));
        std::vector<std::vector<Typed>> out(3);
        for (const mapfixture::RegionStreet& s : streets) {
            const std::string number = std::to_string(std::max<uint16_t>(1, s.lastLeft / 2) | 1);
            const std::string street = WithoutALetter(s.name);
            const std::string town = WithALetterDoubled(s.town);
            out[0].push_back({s.name, {{"City", s.town}, {"Street", s.name}, {"HouseNr", number}}});
            out[1].push_back({s.name, {{"City", town}, {"Street", street}, {"HouseNr", number}}});
            out[2].push_back({s.name, {{"Address", street + " " + number + ", " + town}}, 2});
        }
        return out;
    }();
    return kinds[size_t(kind)];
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

std::string FirstStreet(ILocatingEngine& engine) {
    CResultSet* results = nullptr;
    engine.GetResultSet(results);
    const CResultFieldSet* fields = nullptr;
    if (results == nullptr || results->GetResult(0, fields) != 0 || fields == nullptr) {
        return {};
    }
    Utf8String text;
    fields->GetString(Utf8String("Street"), text);
    return text.CStr();
}

void Quantiles(benchmark::State& state, std::vector<double>& samples) {
    if (samples.empty()) {
        return;
    }
    std::sort(samples.begin(), samples.end());
    state.counters["median_us"] = samples[samples.size() / 2];
    state.counters["p95_us"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
}

void BM_RegionAddressSearch(benchmark::State& state) {
    static const char* const kKinds[] = {"exact", "typo", "single-line typo"};
    const int kind = int(state.range(0));
    state.SetLabel(kKinds[kind]);
    const std::vector<Typed>& typed = Addresses(kind);
    int32_t opened = 0;
    auto engine = OpenEngine(opened);
    if (opened != 0 || typed.empty()) {
        state.SkipWithError("the region's address index does not open");
        return;
    }
    std::vector<double> samples;
    int64_t right = 0;
    int64_t searches = 0;
    for (auto _ : state) {
        for (const Typed& address : typed) {
            SetInput(*engine, address);
            int32_t count = 0;
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(engine->Search(count));
            samples.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                    .count());
            ++searches;
            right += count > 0 && FirstStreet(*engine) == address.street ? 1 : 0;
        }
    }
    state.counters["first_is_street_pct"] = 100.0 * double(right) / double(searches);
    Quantiles(state, samples);
    state.SetItemsProcessed(searches);
}
BENCHMARK(BM_RegionAddressSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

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
