#pragma once
// ProgressInfo: the progress of a route calculation over its legs. The legs share 100 percent
// in proportion to the straight-line tile distance between their waypoints; during a leg the
// gap between the tiles that the forward and the backward search have reached gives how much
// of the leg is done.
//
// init returns 0, or -3201 (logged on channel "Router") when the arrays cannot be allocated.
// Tile positions are map coordinates divided by 254. The search widens forwardBox and
// backwardBox by the tile of every element it pops; percent reads them. One thread.

#include "kernel/network/LinkerTypes.h"
#include "routing/base/TileBox.h"

#include <cstdint>
#include <memory>

namespace rtg {

class ProgressInfo {
public:
    static constexpr int32_t kMapUnitsPerTile = 254;

    ProgressInfo() = default;
    ProgressInfo(const ProgressInfo&) = delete;
    ProgressInfo& operator=(const ProgressInfo&) = delete;
    ~ProgressInfo() = default;

    // Shares out the legs between waypointCount waypoints (links[0..waypointCount)); with
    // backward the legs are run from the last waypoint, so the shares are reversed.
    int32_t init(uint32_t waypointCount, const CLinkDesc* links, bool backward);
    // Empties both boxes for the leg in m_nLeg.
    void startLeg();
    // Progress of the whole calculation in the current leg.
    int16_t percent() const;
    // The distance in tiles between the two boxes; 0 when they overlap.
    int32_t gapInTiles() const;
    // Frees the arrays; safe to call again.
    void release();

    uint32_t legCount() const { return m_nLegCount; }

    TileBox forwardBox;
    TileBox backwardBox;
    int32_t m_nLeg = 0;
    int16_t m_nSpare = 0;
    std::unique_ptr<int32_t[]> m_pTileDiff;
    std::unique_ptr<int16_t[]> m_pPartBegin;
    std::unique_ptr<int16_t[]> m_pPartDuration;

private:
    uint32_t m_nLegCount = 0;
};

} // namespace rtg
