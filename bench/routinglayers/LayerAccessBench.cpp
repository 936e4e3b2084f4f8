// Layer access per call: profile travel times with one and two time-dependent layers in speed
// and duration mode, and road-editor lookups of a segment with the tile cache hit (same tile
// as before) and missed (alternating tiles).

#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/layers/SharedMemory.h"
#include "testing/ScratchFolder.h"
#include "testing/writers/GLLayerWriter.h"
#include "testing/writers/RoadEditorLayerWriter.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// A single shared-memory block is filled once per process, and the benchmarks attach their own
// LayerAccess to it by key and folder. Block puts speed layers in rows 0 and 1, duration layers in
// rows 2 and 3 and a road-editor layer in row 4; the benchmarks select layers by these row
// numbers, so both sides have to change together. The segment, tile and time values used in the
// loops are likewise chosen to fall inside what Block wrote.
constexpr rtg::shm::Layout kLayout{1 << 20, 4, 1 << 20, 1};
constexpr int32_t kStart = 1'600'000'000;
constexpr uint32_t kKey = 31337;

std::vector<uint8_t> GLLayer(int32_t start, bool speedMode) {
    fixtures::GLLayer layer;
    layer.start = start;
    layer.durationMinutes = 60;
    fixtures::GLCountry country;
    country.index = 1;
    country.segmentCount = 1000;
    fixtures::GLProfileRecord record{12, -12, {}};
    // The size of phaseCount follows the number of entries: 12 in speed mode, 13 here because of
    // the extra leading (0, 0).
    if (!speedMode) {
        record.phaseCount = -13;
        record.entries.emplace_back(0, 0);
    }
    for (uint8_t step = 1; step <= 12; ++step) {
        record.entries.emplace_back(step, speedMode ? 30 + step : 1 + step % 3);
    }
    for (int32_t segment = 1; segment <= 1000; ++segment) {
        country.profiles[segment] = {record, record};
    }
    layer.countries.push_back(country);
    return fixtures::GLLayerData(layer);
}

class Block {
public:
    Block() : m_scratch("layerbench"), m_folder(m_scratch.Path()), m_handler(kKey, m_folder) {
        // The order matters: Create provides the memory, InitialiseBlock lays out the rows, and
        // Put then reads a slot offset from its row.
        m_handler.Create(static_cast<int32_t>(kLayout.DataSize()));
        rtg::shm::InitialiseBlock(m_handler.Data(), kLayout, 2, 600, 7);
        Put(0, GLLayer(kStart, true), kStart);
        // Starts where the 60 minutes of row 0 end, so the two layers follow each other without a
        // gap.
        Put(1, GLLayer(kStart + 3600, true), kStart + 3600);
        Put(2, GLLayer(kStart, false), kStart);
        Put(3, GLLayer(kStart + 3600, false), kStart + 3600);
        fixtures::RELayerFile re;
        re.countries.push_back({1, {}});
        for (uint32_t tile = 0; tile < 16; ++tile) {
            fixtures::RETile t;
            t.number = tile;
            for (uint16_t i = 0; i < 200; ++i) {
                t.segments.push_back({i, {40, 200, 0, 90, 1, 0, 100, 5, 0}});
            }
            re.countries[0].tiles.push_back(t);
        }
        Put(4, fixtures::RoadEditorLayerBytes(re), kStart);
    }
    const std::string& Folder() const { return m_folder; }

private:
    // Copies the data to the slot named in the row, an offset from the start of the block, and
    // then notes size, start and duration in the row. The data has to fit the slot, and the 60 has
    // to match durationMinutes in GLLayer.
    void Put(int32_t row, const std::vector<uint8_t>& data, int32_t start) {
        uint8_t* record = m_handler.Data() + rtg::shm::kMainSize + rtg::shm::kRowSize * row;
        const int32_t slot = rtg::shm::Read<int32_t>(record + rtg::shm::kSlotOffsetAt);
        std::memcpy(m_handler.Data() + slot, data.data(), data.size());
        rtg::shm::Write<int32_t>(record + rtg::shm::kLayerSizeAt,
                                 static_cast<int32_t>(data.size()));
        rtg::shm::Write<int32_t>(record + rtg::shm::kStartAt, start);
        rtg::shm::Write<int32_t>(record + rtg::shm::kDurationAt, 60);
    }

    // Members are initialised in this order, as m_folder is read from m_scratch and m_handler
    // needs m_folder; the handler is therefore also destroyed before the folder.
    ScratchFolder m_scratch;
    std::string m_folder;
    rtg::SharedMemoryHandler m_handler;
};

Block& SharedBlock() {
    static Block block;
    return block;
}

// Arguments: speed mode (1) or duration mode (0), one (1) or two (2) layers.
void BM_GetTravelTime(benchmark::State& state) {
    rtg::LayerAccess access;
    access.Init(kKey, SharedBlock().Folder().c_str());
    const bool speed = state.range(0) == 1;
    const int16_t first = speed ? 0 : 2;
    // The second layer is the row after the first, or -1 for none: duration mode with two layers
    // uses rows 2 and 3.
    access.SetGLLayerIndex(first, state.range(1) == 2 ? static_cast<int16_t>(first + 1) : -1);
    rtg::CurrTime time;
    int32_t segment = 0;
    for (auto _ : state) {
        // The time moves between 3000 and 3499 seconds after kStart, which is 600 to 101 seconds
        // before the second layer begins.
        time.Set(kStart + 3000 + segment % 500, 0);
        benchmark::DoNotOptimize(
            access.GetTravelTime(10'000'001 + segment % 1000, 2000, 40, time, 0));
        ++segment;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetTravelTime)->Args({1, 1})->Args({1, 2})->Args({0, 1})->Args({0, 2});

// Argument: 1 the same tile every call (cache hit), 0 alternating tiles (cache missed).
void BM_RoadEditorLookup(benchmark::State& state) {
    rtg::LayerAccess access;
    access.Init(kKey, SharedBlock().Folder().c_str());
    access.SetActiveLayer(4);
    rtg::AttributeValueTable table;
    table.segments[40] = {true, 300, 300, 0, 0};
    access.SetAttributeValues(table);
    const bool hit = state.range(0) == 1;
    uint16_t index = 0;
    for (auto _ : state) {
        // Tile and segment stay within the 16 tiles of 200 segments that Block wrote, also when
        // the 16-bit index wraps from 65535 to 0.
        const rtg::ElementKey key{1, hit ? 3U : static_cast<uint32_t>(index % 16),
                                  static_cast<uint16_t>(index % 200)};
        benchmark::DoNotOptimize(access.GetSegmentAttributes(key.country, key.tile, key.index));
        // Uses the tile the call above has just asked for, also when tiles alternate; one item
        // covers both calls.
        benchmark::DoNotOptimize(access.IsSegmentBlocked(key, false, 0));
        ++index;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoadEditorLookup)->Arg(1)->Arg(0);

} // namespace
