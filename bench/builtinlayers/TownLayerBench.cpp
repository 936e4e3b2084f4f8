// The town and street layers' hot paths: packing and unpacking GetRows rows in both forms,
// turning 1,000 address search hits (10 % with wildcard postcodes) into ordered town records,
// and the nearest engine's membership test over 10,000 results.

#include "kernel/layers/builtin/LayerEngines.h"
#include "kernel/layers/builtin/StreetRecord.h"
#include "kernel/layers/builtin/TownConversion.h"
#include "kernel/layers/builtin/TownOrdering.h"
#include "kernel/layers/builtin/TownRecord.h"
#include "testing/doubles/AddressEngineDoubles.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace builtinlayers;

// Shared by the row benchmarks and the nearest engine's test, where it is also the number of hits
// and the range of the probed handles.
constexpr int kRecords = 10000;

std::vector<TownRecord> Towns() {
    std::vector<TownRecord> towns(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        TownRecord& t = towns[static_cast<size_t>(i)];
        // 49 sits in the upper 32 bits and the running number in the lower ones, which keeps the
        // handles distinct.
        t.m_handle = (int64_t{49} << 32) | i;
        t.m_x = i;
        t.m_y = 2 * i;
        t.m_town.Set(u"Garmisch-Partenkirchen");
        t.m_district.Set(u"Burgrain");
        t.m_postcode.Set(u"82467");
        t.m_postcodeCopy.Set(u"82467");
        t.m_street.Set(u"Hauptstra\u00dfe");
        t.m_houseNumber.Set(u"12a");
        t.m_segments = {{i, i + 1}};
    }
    return towns;
}

std::vector<StreetRecord> Streets() {
    std::vector<StreetRecord> streets(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        StreetRecord& s = streets[static_cast<size_t>(i)];
        s.m_handle = (int64_t{49} << 32) | i;
        // The literal is split because a hex escape takes in all hex digits that follow it:
        // unsplit, the "e" would be read as part of \x9F.
        s.SetName("Hauptstra\xC3\x9F"
                  "e\\B2");
        s.m_points = {{i, 0}, {i + 10, 5}, {i + 20, 5}, {i + 30, 0}};
        s.m_houseNumbers[0].value = 1;
        s.m_houseNumbers[1].value = 99;
    }
    return streets;
}

// Packs all records into one buffer and reads them back in the same pass, so the figure is the sum
// of both directions. The benchmark argument selects the form, which has to be the same for size,
// writing and reading.
template <class Record> void PackAndUnpack(benchmark::State& state, std::vector<Record> records) {
    const auto form = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> buffer;
    Record back;
    for (auto _ : state) {
        size_t total = 0;
        for (const Record& r : records) {
            total += static_cast<size_t>(r.GetSerializedSize(form));
        }
        // The buffer lives outside the loop, so after the first pass the resize finds the memory
        // already there and allocation hardly counts.
        buffer.resize(total);
        uint8_t* at = buffer.data();
        for (const Record& r : records) {
            r.Serialize(at, form);
            at += r.GetSerializedSize(form);
        }
        const uint8_t* from = buffer.data();
        const uint8_t* end = buffer.data() + buffer.size();
        while (from < end) {
            const int32_t used = back.Deserialize(from, static_cast<int32_t>(end - from), form);
            // A result of zero or less must end the walk: with zero the position would stand still
            // and the loop would never finish. The break leaves only this inner loop; the error
            // set before it stops the benchmark.
            if (used <= 0) {
                state.SkipWithError("unpack failed");
                break;
            }
            from += used;
        }
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_TownRecordRows(benchmark::State& state) {
    PackAndUnpack(state, Towns());
}
BENCHMARK(BM_TownRecordRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StreetRecordRows(benchmark::State& state) {
    PackAndUnpack(state, Streets());
}
BENCHMARK(BM_StreetRecordRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConvertAndOrder1000Hits(benchmark::State& state) {
    enginedoubles::TransformRegistration transform;
    enginedoubles::StubResults hits;
    enginedoubles::StubInput input;
    for (int i = 0; i < 1000; ++i) {
        enginedoubles::StubHit hit;
        // Hits 0, 10, 20 and so on get the wildcard, the others a code of their own: hit 12 gets
        // 80012.
        const std::string postcode = i % 10 == 0 ? "8*" : std::to_string(80000 + i);
        // Fifty town names come up 20 times each, and every third hit has no district. Hit 10 is
        // Town10, Part3 with the wildcard; hit 12 is Town12 with an empty district.
        hit.texts = {{"City", "Town" + std::to_string(i % 50)},
                     {"City2", i % 3 == 0 ? "" : "Part" + std::to_string(i % 7)},
                     {"PostalCode", postcode}};
        hit.longs = {{"CoordX", i}, {"CoordY", i % 97}, {"AdminX", i}, {"IDLow", i}};
        hits.hits.push_back(hit);
    }
    ConversionContext context;
    context.queryAttributes = 2;
    TownQueryInput order;
    // This is the full name of 20 hits and also the beginning of Town10 to Town19, so the ordering
    // meets both equal and merely similar names.
    order.town = u"Town1";
    for (auto _ : state) {
        std::vector<TownRecord> primary;
        ConvertResults(hits, 1000, input, false, context, primary);
        // The list points into the converted records, so it is filled only after the conversion is
        // done; growing that vector later would leave the pointers dangling.
        std::vector<TownRecord*> list;
        for (TownRecord& r : primary) {
            list.push_back(&r);
        }
        OrderResults(list, order, true);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_ConvertAndOrder1000Hits)->Unit(benchmark::kMillisecond);

// Stands in for the search with answers computed from the index, so the engine can be filled
// without map data.
class FixedHits final : public SearchSource {
public:
    std::vector<double> Nearest(const NearestRequest& /*request*/) override {
        std::vector<double> distances(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            // 7919 shares no factor with 10,000, so the distances are the numbers 0 to 9,999, each
            // once and out of order: hit 1 gets 7919, hit 2 gets 5838.
            distances[static_cast<size_t>(i)] = (i * 7919) % kRecords;
        }
        return distances;
    }
    size_t Form(const FormRequest& /*request*/) override { return 0; }
    bool ReadHit(size_t index, layers::GeoRecordBase& record) override {
        // The cast holds only while the engine passes town records. The handle is the hit's index,
        // which is what the probes below rely on.
        static_cast<TownRecord&>(record).m_handle = static_cast<int64_t>(index);
        return true;
    }
    double MapGridScale() const override { return 1.0; }
};

void BM_NearestEngineMembership(benchmark::State& state) {
    FixedHits source;
    TownNearestEngine engine(source, nullptr, POINT{0, 0}, 0, 255, 1, kRecords, 0, GeoRect{});
    // Runs once before the loop, so only the membership test is timed.
    engine.Execute();
    TownRecord probe;
    int64_t next = 0;
    for (auto _ : state) {
        probe.m_handle = next;
        // The step shares no factor with 10,000, so the probes visit all handles before one
        // repeats, in scattered order: 0, 4099, 8198, 2297.
        next = (next + 4099) % kRecords;
        benchmark::DoNotOptimize(engine.Matches(probe));
    }
}
BENCHMARK(BM_NearestEngineMembership);

} // namespace
