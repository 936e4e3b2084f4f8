#pragma once
// The terrain heights file ("heights.bin") and the gradient classes of a route's segments.
//
// File (little-endian): a 56-byte header (byte 10 = 1, byte 11 = 0, a region code "EU7..." or
// "NAM7" at 12, the tile count N at 44, the data offset at 48, the index offset at 52), the
// tile index (N pairs of tile key and tile offset, ascending by key) and the tiles: base height
// (int32), grid type (0..5) and n × n samples of one or two bytes. A point's height is the base
// height minus the sample value interpolated from the three nearest samples.
//
// Open fails on a bad header, an unknown region, N = 0 or an index that does not lie inside
// the file. HeightAt answers false when not loaded, for a tile missing from the index, an
// unknown grid type, samples that do not lie inside the file, or a height below the int32 range.
// The file is owned by the object. No locks: one thread at a time.

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "routing/emissions/RouteListResponse.h"

namespace emissions {

inline constexpr char kHeightsFileName[] = "heights.bin";
inline constexpr size_t kHeightsHeaderSize = 56;
inline constexpr int32_t kTileCells = 250;

struct HeightsRegion {
    int64_t x0, y0, x1, y1;
};

class HeightsFile {
public:
    HeightsFile() = default;
    HeightsFile(const HeightsFile&) = delete;
    HeightsFile& operator=(const HeightsFile&) = delete;

    bool Open(const std::string& path);
    bool IsLoaded() const noexcept { return m_loaded; }
    // The height in metres of a point in routing units.
    bool HeightAt(const routing::RouteListPoint& point, int32_t& height);

    // The tile key and in-tile cell of a Mercator point for the region.
    static uint32_t TileKeyOf(const HeightsRegion& region, int64_t x, int64_t y, uint8_t& i,
                              uint8_t& k);
    static const HeightsRegion kEurope;
    static const HeightsRegion kNorthAmerica;
    // Samples per side and bytes per sample of a grid type; false for an unknown type.
    static bool GridOf(uint8_t gridType, int32_t& perSide, int32_t& bytes);

private:
    bool ReadAt(uint64_t offset, void* target, uint64_t length);

    std::ifstream m_file;
    bool m_opened = false;
    bool m_loaded = false;
    uint64_t m_fileSize = 0;
    std::array<uint8_t, kHeightsHeaderSize> m_header{};
    std::vector<std::pair<uint32_t, uint32_t>> m_index;
    uint32_t m_dataOffset = 0;
    HeightsRegion m_region{};
    std::vector<uint8_t> m_samples;
};

struct GradientRecord {
    uint32_t length = 0; // m
    bool noGradient = false;
    int16_t height = 0;
    double bridgedHeight = 0;
    double slope = 0;
    int8_t gradientClass = 0;
};

// The gradient classes (even values from -6 to 6) of the segments of the route last built.
class GradientBuilder {
public:
    // False when the heights file is not loaded or the route has no points or no segments.
    // Heights that cannot be looked up count as 0.
    bool Build(HeightsFile& heights, const routing::RouteListResponse& route);
    // The class of a segment; 0 outside the route last built.
    int8_t ClassOf(size_t segment) const noexcept;
    // The class of a slope (rise over length).
    static int8_t ClassOfSlope(double slope) noexcept;
    const std::vector<GradientRecord>& Records() const noexcept { return m_records; }
    int16_t StartHeight() const noexcept { return m_startHeight; }

private:
    void Bridge();

    std::vector<GradientRecord> m_records;
    int16_t m_startHeight = 0;
};

} // namespace emissions
