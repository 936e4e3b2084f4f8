// Packing and unpacking of area records as the recordset buffers them: records of 50 points
// with a name, packed one after another into one buffer and read back.

#include "kernel/layers/builtin/polyline/PolylineRecord.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using builtinlayers::PolylineRecord;

// Also the factor of the item counts, so both benchmarks report records per second.
constexpr int kRecords = 1000;

std::vector<PolylineRecord> Records() {
    std::vector<PolylineRecord> records(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        std::vector<POINT> outline;
        for (int p = 0; p < 50; ++p) {
            // Neighbouring records differ in position but have the same point count. Record 2 runs
            // from (200, 100) to (249, 51).
            outline.push_back({i * 100 + p, i * 50 - p});
        }
        records[static_cast<size_t>(i)].SetName("Großer Müggelsee");
        records[static_cast<size_t>(i)].m_type = 60;
        records[static_cast<size_t>(i)].SetOutline(std::move(outline));
    }
    return records;
}

// Works in two passes: the first adds up the sizes so that the buffer is allocated once, the
// second writes the records without gaps. Both must use the same form, or the offsets would not
// match the bytes written.
std::vector<uint8_t> Pack(const std::vector<PolylineRecord>& records) {
    size_t size = 0;
    for (const PolylineRecord& record : records) {
        size += static_cast<size_t>(record.GetSerializedSize(0));
    }
    std::vector<uint8_t> buffer(size);
    size_t at = 0;
    for (const PolylineRecord& record : records) {
        record.Serialize(buffer.data() + at, 0);
        at += static_cast<size_t>(record.GetSerializedSize(0));
    }
    return buffer;
}

void BM_SerializeRecords(benchmark::State& state) {
    const std::vector<PolylineRecord> records = Records();
    for (auto _ : state) {
        // The timed work includes allocating and zeroing the buffer and asking each record for its
        // size twice.
        std::vector<uint8_t> buffer = Pack(records);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_SerializeRecords);

void BM_DeserializeRecords(benchmark::State& state) {
    const std::vector<uint8_t> buffer = Pack(Records());
    // One record takes all the results in turn, so constructing records is not part of the figure.
    PolylineRecord record;
    for (auto _ : state) {
        size_t at = 0;
        for (int i = 0; i < kRecords; ++i) {
            // The return value is the number of bytes consumed and leads to the next record. The
            // length passed along shrinks with it, so it covers just the bytes still unread.
            at += static_cast<size_t>(record.Deserialize(
                buffer.data() + at, static_cast<int32_t>(buffer.size() - at), 0));
        }
        benchmark::DoNotOptimize(at);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_DeserializeRecords);

} // namespace
