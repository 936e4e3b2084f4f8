// The binding of a router's recorded leg expansions.

#include "routing/engine/search/memo/LegExpansionMemo.h"

#include "kernel/network/RtgMapData.h"
#include "kernel/network/TileAdjacency.h"
#include "routing/engine/RouterImpl.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace rtg {

void LegExpansionMemo::BindingOf(const CRouterImpl& router, bool staticPrices,
                                 bool levellingUnlimited, Binding& b) {
    const PrecomputedRouterParameter& p = router.Params();
    b.maluses = SegmentMalusMemo::InputsOf(p);
    b.tollAttributes = p.TollAttributes();
    b.greenZones = p.GreenZones();
    b.additionalBlocking = p.AdditionalBlocking();
    b.additionalBlockingCost = p.AdditionalBlockingCost();
    b.timeWeight = p.TimeWeight();
    b.distanceWeight = p.DistanceWeight();
    for (int32_t c = 0; c < kNetworkClasses; ++c) {
        std::copy_n(p.SecondsPerKmTable()[c], kSpeedCategories, b.secondsPerKm[c]);
    }
    b.uTurnCost = p.EffectiveUTurnCost();
    b.bannedTurns = p.ConsiderBannedTurns;
    b.rectangleMode = p.RectangleRestrictionMode;
    if (p.RectangleRestrictionMode == rectanglemode::Custom) {
        const TileRectangle& r = p.TileRect();
        b.rectangle[0] = r.left;
        b.rectangle[1] = r.right;
        b.rectangle[2] = r.bottom;
        b.rectangle[3] = r.top;
    } else {
        std::fill(std::begin(b.rectangle), std::end(b.rectangle), 0);
    }
    b.levellingUnlimited = levellingUnlimited;
    b.staticPrices = staticPrices;
    b.dynamic = p.m_bEnableDynamic;
    b.countries = router.CountryPermissions();
    b.map = router.MapData();
    b.blocks = b.map != nullptr ? b.map->Adjacency().Identity() : 0;
}

void LegExpansionMemo::Bind(const CRouterImpl& router, bool staticPrices, bool levellingUnlimited) {
    const RtgMapData* map = router.MapData();
    const Quick quick{router.SettingsSerial(),
                      router.Params().m_bEnableDynamic,
                      staticPrices,
                      levellingUnlimited,
                      map,
                      map != nullptr ? map->Adjacency().Identity() : 0};
    if (m_bBound && quick == m_Quick) {
        ++m_nSearches; // nothing was set since the last search
        return;
    }
    m_Quick = quick;
    BindingOf(router, staticPrices, levellingUnlimited, m_Next);
    if (!m_bBound || !(m_Next == m_Binding)) {
        Forget();
        std::swap(m_Binding, m_Next);
        m_bBound = true;
        ++m_nGeneration;
        m_nSearches = 0;
    }
    ++m_nSearches;
}

bool LegExpansionMemo::ShareOut() {
    // What the records may add in the search: what the bound leaves beside what they hold and
    // one more growth of each of their tables.
    const size_t bytes = MemoryBytes();
    size_t held = bytes;
    for (const std::unique_ptr<ExpansionMemo>& side : m_Sides) {
        held += side != nullptr ? side->TableGrowth() : 0;
    }
    const size_t free = held < m_nMostBytes ? m_nMostBytes - held : 0;
    m_nSideShare = free / 8 * kSideShareEighths;
    uint64_t recorded = 0;
    bool room = free >= m_nMostBytes / kFullPart;
    for (const std::unique_ptr<ExpansionMemo>& side : m_Sides) {
        if (side != nullptr) {
            side->SetMostRecordedBytes(side->RecordedBytes() + m_nSideShare);
            recorded += side->NodesRecorded();
            room = room && !side->Full();
        }
    }
    const size_t perExpansion = recorded >= kFewestToMeasure ? std::max<size_t>(bytes / recorded, 1)
                                                             : kAssumedExpansionBytes;
    m_nMostExpansions =
        static_cast<uint32_t>(std::min<size_t>(m_nMostBytes / perExpansion, UINT32_MAX));
    return room;
}

void LegExpansionMemo::BeginSearch() {
    if (!ShareOut() && !m_bFull) {
        m_bFull = true;
        m_nReplayedWhenFull = m_nReplayed;
        m_nMissedWhenFull = m_nMissed;
        m_nSearchesFull = 0;
    } else if (m_bFull && ++m_nSearchesFull >= kSearchesToJudge) {
        // The searches have moved elsewhere: what they expand now is worth recording instead.
        if (m_nMissed - m_nMissedWhenFull > 2 * (m_nReplayed - m_nReplayedWhenFull)) {
            Forget();
        } else {
            m_nReplayedWhenFull = m_nReplayed;
            m_nMissedWhenFull = m_nMissed;
            m_nSearchesFull = 0;
        }
    }
    for (uint8_t side = 0; side < 2; ++side) {
        if (m_Sides[side] != nullptr) {
            m_Sides[side]->BeginRow(ExpansionMemo::Fingerprint{m_nGeneration, m_Binding.map, side});
        }
        Estimates& estimates = m_Estimates[side];
        for (const uint32_t tile : estimates.tiles) {
            estimates.values[tile] = 0;
        }
        estimates.tiles.clear();
    }
}

ExpansionMemo& LegExpansionMemo::MakeSide(uint8_t side) {
    std::unique_ptr<ExpansionMemo>& memo = m_Sides[side & 1];
    memo = std::make_unique<ExpansionMemo>();
    // Ordering the record in map order costs a leg search more than the legs after it gain.
    memo->SetRowsAhead(0);
    memo->SetMostRecordedBytes(m_nSideShare);
    memo->BeginRow(ExpansionMemo::Fingerprint{m_nGeneration, m_Binding.map, side});
    return *memo;
}

void LegExpansionMemo::SetMostBytes(size_t bytes) {
    m_nMostBytes = std::min(bytes, kMostBytes);
    ShareOut();
}

void LegExpansionMemo::Forget() {
    for (std::unique_ptr<ExpansionMemo>& side : m_Sides) {
        side.reset();
    }
    for (Estimates& estimates : m_Estimates) {
        estimates = {};
    }
    m_bFull = false;
    ShareOut();
}

size_t LegExpansionMemo::MemoryBytes() const {
    size_t bytes = 0;
    for (const std::unique_ptr<ExpansionMemo>& side : m_Sides) {
        bytes += side != nullptr ? side->MemoryBytes() : 0;
    }
    return bytes;
}

} // namespace rtg
