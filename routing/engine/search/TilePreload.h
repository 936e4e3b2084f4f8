#pragma once
// The preload of the routing-data pages around a route leg: a set of tile circles around the
// leg's start, its destination and points along the straight line between them, sized by the
// leg's length, the levelling scopes and the machine's physical memory, handed to one preload
// pass of the file cache before the leg is searched.
//
// PreloadTilesAroundRoute always returns 0: the preload only warms the cache, and neither a
// country that cannot be taken in use nor a failed read changes what the search finds. The
// map data set must be open; it runs on the routing worker's thread.

#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "kernel/network/LinkerTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class RtgMapData;

namespace rtg {

// At most 20 circles of tiles and their bounding box in tiles.
class PreloadCircleSet {
public:
    static constexpr int32_t kMaxCircles = SPreloadRequest::kMaxEntries;

    // Adds a circle; one more than kMaxCircles is dropped without notice.
    void Push(uint8_t level, uint16_t x, uint16_t y, uint16_t radius);

    int32_t Count() const { return m_request.used; }
    const SPreloadEntry& Circle(int32_t i) const { return m_request.entries[i]; }
    // The bounding box: minimum and maximum of x - r, x + r and y - r, y + r.
    int32_t MinX() const { return m_minX; }
    int32_t MaxX() const { return m_maxX; }
    int32_t MinY() const { return m_minY; }
    int32_t MaxY() const { return m_maxY; }
    // The request a tile set registers its pages from (the area of the circles).
    const SPreloadRequest& Request() const { return m_request; }

private:
    SPreloadRequest m_request;
    int32_t m_minX = INT32_MAX;
    int32_t m_maxX = INT32_MIN;
    int32_t m_minY = INT32_MAX;
    int32_t m_maxY = INT32_MIN;
};

// The machine's total physical memory in bytes, saturated to 0xFFFFFFFF as a 32-bit memory
// status reports it.
uint32_t TotalPhysicalMemory();

// The circles around a leg from start to destination (map units) for the eight levelling
// scopes of network classes 0 to 7 (only 4 to 7 are read) on a machine of memoryBytes.
PreloadCircleSet PreloadCircles(const LinkPoint& start, const LinkPoint& destination,
                                const std::array<int16_t, 8>& scopes, uint32_t memoryBytes);

// What one preload did, for the tests: the country indices whose pages were registered and
// whether the job ran.
struct PreloadTrace {
    std::vector<uint16_t> registeredCountries;
    bool jobRan = false;
};

// Registers, with one preload job over the file cache of the first country's routing data,
// the pages of every country whose rectangle meets the circles' box, and runs the job with
// the memory figure in units of 2048 bytes. The figure is memoryBytes where given, else the
// machine's total physical memory. Nothing is done without countries. Always 0.
int32_t PreloadTilesAroundRoute(RtgMapData& mapData, const LinkPoint& start,
                                const LinkPoint& destination, const std::array<int16_t, 8>& scopes,
                                PreloadTrace* trace = nullptr,
                                std::optional<uint32_t> memoryBytes = std::nullopt);

} // namespace rtg
