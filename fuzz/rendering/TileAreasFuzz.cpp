// Random tile bytes through the area record walk and the building block walk. The input is
// copied into an allocation of exactly its size, so (under the address sanitizer) a read past
// the tile shows; every record handed on must hold its points inside the tile, and a building
// block must lie inside it too.

#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/renderer/TileAreas.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto tile = std::make_unique<uint8_t[]>(size);
    std::copy(data, data + size, tile.get());
    const uint8_t* begin = tile.get();
    const uint8_t* end = begin + size;

    CAreaPolygonStore store(16);
    ParseTileAreas(begin, end, TileAreaContext{.tileX = 3, .tileY = 5, .level = 2},
                   [&](CAreaRecord& record) {
                       if (record.pointCount > 0 &&
                           (record.points < begin ||
                            record.points + (2 * static_cast<size_t>(record.pointCount)) > end)) {
                           std::abort();
                       }
                       CAreaRecord& stored = store.NextRecord();
                       stored = record;
                       store.CopyPoints(stored, record.points, record.pointCount);
                       for (int32_t i = 0; i < record.pointCount; ++i) {
                           (void)record.MapPoint(i);
                       }
                   });
    store.SortByKey();

    std::span<const uint8_t> block;
    FindBuildingBlock(std::span<const uint8_t>(begin, size), block);
    if (!block.empty() && (block.data() < begin || block.data() + block.size() > end)) {
        std::abort();
    }
    return 0;
}

// Area records (type byte, flag byte, points): a filled polygon of three points, one with the
// extended header, one with a 16-bit point count; and a building tile whose first block is
// the building block.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "\x23\x86\x01\x02\x10\x02\x08\x0F"
        "\x05\x89\x07\x00\x00\x00\x01\x00\x00\x20\x00\x20\x20\x00\x20"
        "\x41\x02\x02\x00\x05\x05\x06\x06",
        "\x01\x02\xAA\xBB\x00\x03\x01\x02\x03",
    });
    return 0;
}
