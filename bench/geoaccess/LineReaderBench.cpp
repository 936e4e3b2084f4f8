// The line record readers over one tile of 512 records, every record with a two-sided house
// number block of 16-bit values and (version 1) a block of two address links with four 16-bit
// values each: one pass of MoveFirst and MoveNext to the tile's end. items_per_second counts
// records.

#include "kernel/geoaccess/records/LineReader.h"
#include "testing/writers/MapRecordWriter.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kRecords = 512;
constexpr uint32_t kNoStreet = 0x01FFFFFF;

// The link block is the same for every record, so it is encoded once and copied into each. Its
// bytes are little-endian 16-bit values: 0x2C, 0x01 is 300, which makes the first link 300, 304,
// 301, 305 and the second 2, 16, 1, 15.
std::vector<uint8_t> TileV1() {
    const std::vector<uint8_t> links = fixtures::EncodeAddressLinks(
        {{kNoStreet, true, {0x2C, 0x01, 0x30, 0x01, 0x2D, 0x01, 0x31, 0x01}},
         {kNoStreet, false, {0x02, 0x00, 0x10, 0x00, 0x01, 0x00, 0x0F, 0x00}}});
    std::vector<uint8_t> tile;
    for (int32_t i = 0; i < kRecords; ++i) {
        // Keeps y in 1 to 250, so the cast to a byte loses nothing: record 249 gets 250 and record
        // 250 starts again at 1.
        const auto y = static_cast<uint8_t>(1 + i % 250);
        const std::vector<uint8_t> record = fixtures::EncodeLineV1(
            {.points = {{1, y}, {60, y}, {120, y}},
             .houseNumbers = std::vector<uint8_t>{0x88, 2, 0, 40, 0, 1, 0, 39, 0},
             .extended = true,
             .linkBlock = links});
        tile.insert(tile.end(), record.begin(), record.end());
    }
    return tile;
}

std::vector<uint8_t> TileV0() {
    std::vector<uint8_t> tile;
    for (int32_t i = 0; i < kRecords; ++i) {
        const auto y = static_cast<uint8_t>(1 + i % 250);
        // The house number values 2, 40, 1 and 39 are those of TileV1; the leading byte is 8 here
        // and 0x88 there, and no link block is given.
        const std::vector<uint8_t> record = fixtures::EncodeLineV0(
            {.points = {{1, y}, {60, y}, {120, y}},
             .houseNumbers = std::vector<uint8_t>{8, 2, 0, 40, 0, 1, 0, 39, 0}});
        tile.insert(tile.end(), record.begin(), record.end());
    }
    return tile;
}

void Pass(benchmark::State& state, CLineReader& reader, const std::vector<uint8_t>& tile) {
    reader.SetTileData(tile.data(), tile.data() + tile.size());
    for (auto _ : state) {
        int32_t records = 0;
        int32_t sum = 0;
        // Any result other than 0 ends the pass, so a read error looks just like the end of the
        // tile. The count check after the loop tells the two apart.
        for (int32_t result = reader.MoveFirst(); result == 0;
             result = reader.MoveNext(nullptr, nullptr)) {
            int32_t a1 = 0;
            int32_t a2 = 0;
            int32_t b1 = 0;
            int32_t b2 = 0;
            reader.GetHouseNumbers(a1, a2, b1, b2);
            sum += a1 + b2 + reader.GetAddressLinkCount();
            ++records;
        }
        if (records != kRecords) {
            std::fprintf(stderr, "read %d records of %d\n", records, kRecords);
            std::abort();
        }
        // Makes the sum observable, so the compiler can't drop the getter results that went into
        // it.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_LineReaderV1HouseNumbersAndLinks(benchmark::State& state) {
    const std::vector<uint8_t> tile = TileV1();
    CLineReader_v1 reader(nullptr, nullptr, 0);
    Pass(state, reader, tile);
}
BENCHMARK(BM_LineReaderV1HouseNumbersAndLinks);

void BM_LineReaderV0HouseNumbers(benchmark::State& state) {
    const std::vector<uint8_t> tile = TileV0();
    CLineReader_v0 reader(nullptr, nullptr);
    Pass(state, reader, tile);
}
BENCHMARK(BM_LineReaderV0HouseNumbers);

} // namespace
