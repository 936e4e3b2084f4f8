// The circles of a leg's preload area and their registration with one preload job.

#include "routing/engine/search/TilePreload.h"

#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "kernel/geoaccess/cache/PreloadJob.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgTileAccess.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace rtg {

namespace {

// Turns the two ends of a leg into tile circles and registers the tiles they cover with one
// preload job. PreloadCircles only computes: its radii follow the leg's length, the scopes and the
// memory figure, and each Push widens the bounding box kept beside the request.
// PreloadTilesAroundRoute scales that box back to map units, passes over the countries whose
// rectangle lies outside it, and hands the same request to each remaining tile set it can use. The
// job is executed once, after the last country has registered.
constexpr int32_t kMapUnitsPerTile = 254;
// Memory classes in units of 2048 bytes: small up to the first limit, medium up to the second.
constexpr uint32_t kSmallMemoryLimit = 130974;
constexpr uint32_t kMediumMemoryLimit = 261948;
// The page registration: the tile list and the tile data of the covered tiles.
constexpr uint32_t kPreloadFlags = 13;

// Both steps cut towards zero: 1000.9 becomes 1000, then tile 3.
uint16_t TileCoordinate(double mapCoordinate) {
    return static_cast<uint16_t>(static_cast<int32_t>(mapCoordinate) / kMapUnitsPerTile);
}

uint16_t Truncated16(double value) {
    return static_cast<uint16_t>(static_cast<int32_t>(value));
}

} // namespace

void PreloadCircleSet::Push(uint8_t level, uint16_t x, uint16_t y, uint16_t radius) {
    if (m_request.used >= kMaxCircles) {
        return;
    }
    SPreloadEntry& circle = m_request.entries[m_request.used++];
    circle.kind = 0;
    circle.x = x;
    circle.y = y;
    circle.radius = radius;
    circle.level = level;
    // The box is signed, unlike the centres, so a circle near the origin may reach below zero: x
    // 10 with radius 50 gives -40.
    m_minX = std::min(m_minX, static_cast<int32_t>(x) - radius);
    m_maxX = std::max(m_maxX, static_cast<int32_t>(x) + radius);
    m_minY = std::min(m_minY, static_cast<int32_t>(y) - radius);
    m_maxY = std::max(m_maxY, static_cast<int32_t>(y) + radius);
    // Same order as a country rectangle: left, top, right, bottom, with top the largest y.
    m_request.rect[0] = m_minX;
    m_request.rect[1] = m_maxY;
    m_request.rect[2] = m_maxX;
    m_request.rect[3] = m_minY;
    m_request.area = 1;
}

uint32_t TotalPhysicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        // An unknown size counts as 0, which PreloadCircles treats as small memory.
        return 0;
    }
    const uint64_t bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFU));
}

PreloadCircleSet PreloadCircles(const LinkPoint& start, const LinkPoint& destination,
                                const std::array<int16_t, 8>& scopes, uint32_t memoryBytes) {
    PreloadCircleSet circles;
    const uint16_t sx = TileCoordinate(start.x);
    const uint16_t sy = TileCoordinate(start.y);
    const uint16_t dx = TileCoordinate(destination.x);
    const uint16_t dy = TileCoordinate(destination.y);

    // The levelling scopes: a circle per network class 4 to 7 at both ends.
    for (uint8_t c = 4; c <= 7; ++c) {
        const int16_t scope = scopes[c];
        if (scope == 0) {
            continue;
        }
        // A negative scope means the fixed radius 33; a scope of 5 gives 18.
        const auto radius = static_cast<uint16_t>(scope < 0 ? 33 : scope + 13);
        circles.Push(c, sx, sy, radius);
        circles.Push(c, dx, dy, radius);
    }

    const uint32_t m = memoryBytes >> 11;
    const bool small = m <= kSmallMemoryLimit;
    const bool large = m > kMediumMemoryLimit;
    const int32_t deltaX = static_cast<int32_t>(dx) - sx;
    const int32_t deltaY = static_cast<int32_t>(dy) - sy;
    const int64_t halfX = deltaX >> 1;
    const int64_t halfY = deltaY >> 1;
    // u is half the straight distance between the ends, in tiles. The squares are summed in 64
    // bits because two halves of 32768 already give 2^31.
    const auto u =
        static_cast<int32_t>(std::sqrt(static_cast<double>(halfX * halfX + halfY * halfY)));
    // The base radius grows with the leg: u 100 stays at 50, u 700 gives 280, and from u 1250 on
    // it is 500.
    const int32_t w = std::clamp(static_cast<int32_t>(0.4 * u), 50, 500);

    // The corridor circles near both ends.
    const double corridorFactor = small && u > 400 ? 1.0 : 1.3;
    // The share grows with the length: u 1000 gives about 0.01, so on a leg of 2000 tiles the
    // centres move some 20 tiles inwards from each end.
    const double f = static_cast<double>(static_cast<float>(u) * 0.00001F);
    const uint16_t r0 = Truncated16(corridorFactor * w);
    auto point = [](uint16_t base, double share, int32_t delta) {
        return Truncated16(base + share * delta);
    };
    circles.Push(0, point(sx, f, deltaX), point(sy, f, deltaY), r0);
    circles.Push(0, point(sx, 1.0 - f, deltaX), point(sy, 1.0 - f, deltaY), r0);

    // The circles between the ends take their y from a start raised by u / 10, so u 450 shifts
    // them 45 tiles towards larger y.
    const auto syBase = static_cast<uint16_t>(sy + u / 10);
    // Small memory is wide below u 400, medium below 1000, large at every length.
    const bool wide = u < 400 || (!small && u < 1000) || large;
    if (wide) {
        circles.Push(0, point(sx, 0.5, deltaX), point(syBase, 0.5, deltaY), Truncated16(2.4 * w));
    }
    if (!small || u < 1000) {
        double factor = 1.4;
        if (large) {
            factor = 2.2;
        } else if (small && u > 400) {
            // Fades out as the leg nears u 1000: 700 gives 1.0, while 980 gives about 0.07 and
            // adds no circle.
            factor = (1000 - u) * 0.0033333333333333335;
        }
        if (factor > 0.1) {
            const uint16_t r = Truncated16(factor * w);
            circles.Push(0, point(sx, 0.3, deltaX), point(syBase, 0.3, deltaY), r);
            circles.Push(0, point(sx, 0.8, deltaX), point(syBase, 0.8, deltaY), r);
        }
    }
    if (wide) {
        const uint16_t r = Truncated16(1.8 * w);
        circles.Push(0, point(sx, 0.2, deltaX), point(syBase, 0.3, deltaY), r);
        circles.Push(0, point(sx, 0.8, deltaX), point(syBase, 0.7, deltaY), r);
    }
    // At most 15 circles arise (eight from scopes, two near the ends, five between), so Push drops
    // none here.
    return circles;
}

int32_t PreloadTilesAroundRoute(RtgMapData& mapData, const LinkPoint& start,
                                const LinkPoint& destination, const std::array<int16_t, 8>& scopes,
                                PreloadTrace* trace, std::optional<uint32_t> memoryBytes) {
    const uint16_t countries = mapData.CountryCount();
    if (countries == 0) {
        return 0;
    }
    // A given 0 is used as it is; only an absent value asks the system.
    const uint32_t memory = memoryBytes ? *memoryBytes : TotalPhysicalMemory();
    const PreloadCircleSet circles = PreloadCircles(start, destination, scopes, memory);
    CRtgDataAccess* first = mapData.GetRtgData(0);
    if (first == nullptr) {
        return 0;
    }
    CPreloadJob job(first->Cache());
    // The box is never empty here, since the two circles near the ends are pushed for every leg.
    const int64_t left = static_cast<int64_t>(circles.MinX()) * kMapUnitsPerTile;
    const int64_t right = static_cast<int64_t>(circles.MaxX()) * kMapUnitsPerTile;
    const int64_t bottom = static_cast<int64_t>(circles.MinY()) * kMapUnitsPerTile;
    const int64_t top = static_cast<int64_t>(circles.MaxY()) * kMapUnitsPerTile;
    for (uint16_t i = 0; i < countries; ++i) {
        // The country rectangle: (left, top, right, bottom) with top the largest y.
        const RECT rect = mapData.GetCountryRect(i);
        // The comparisons are strict, so a country that only touches the box's edge is still
        // registered.
        if (rect.right < left || rect.left > right || rect.top < bottom || rect.bottom > top) {
            continue;
        }
        CRtgDataAccess* routing = mapData.GetRtgData(i);
        if (routing == nullptr) {
            continue;
        }
        // Lasts until the end of this iteration and so spans the registration; a nonzero result
        // skips this country alone.
        const RtgTileSetUse use(routing);
        if (use.Result() != 0) {
            continue;
        }
        routing->TileSet().Preload(job, circles.Request(), kPreloadFlags);
        if (trace != nullptr) {
            trace->registeredCountries.push_back(i);
        }
    }
    // Runs even when no country was registered, with memory in the same 2048-byte units as the
    // class limits.
    job.Execute(memory >> 11);
    if (trace != nullptr) {
        trace->jobRan = true;
    }
    return 0;
}

} // namespace rtg
