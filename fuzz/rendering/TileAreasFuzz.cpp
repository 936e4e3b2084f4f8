// Random tile bytes through the area record walk and the building block walk. The input is
// copied into an allocation of exactly its size, so (under the address sanitizer) a read past
// the tile shows; every record handed on must hold its points inside the tile, and a building
// block must lie inside it too.

#include "kernel/rendering/TileAreas.h"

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
