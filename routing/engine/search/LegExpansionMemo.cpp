// The binding of a router's recorded leg expansions.

#include "routing/engine/search/LegExpansionMemo.h"

#include "kernel/network/RtgMapData.h"
#include "kernel/network/TileAdjacency.h"
#include "routing/engine/RouterImpl.h"

#include <algorithm>

namespace rtg {

// Ties a router's recorded leg expansions to the inputs they were priced from. A search takes a
// snapshot of those inputs with BindingOf and hands it to Bind, which drops the record on any
// difference. BeginSearch and Side then stamp each side's record with the generation and map that
// Bind left, so Bind has to come first.
LegExpansionMemo::Binding LegExpansionMemo::BindingOf(const CRouterImpl& router, bool staticPrices,
                                                      bool levellingUnlimited) {
    const PrecomputedRouterParameter& p = router.Params();
    Binding b;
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
    // In other modes the rectangle stays zero, so a change to an unused rectangle does not cost
    // the record.
    if (p.RectangleRestrictionMode == rectanglemode::Custom) {
        const TileRectangle& r = p.TileRect();
        b.rectangle[0] = r.left;
        b.rectangle[1] = r.right;
        b.rectangle[2] = r.bottom;
        b.rectangle[3] = r.top;
    }
    b.levellingUnlimited = levellingUnlimited;
    b.staticPrices = staticPrices;
    b.dynamic = p.m_bEnableDynamic;
    b.countries = router.CountryPermissions();
    b.map = router.MapData();
    b.blocks = b.map != nullptr ? b.map->Adjacency().Identity() : 0;
    return b;
}

void LegExpansionMemo::Bind(const Binding& binding) {
    // Searches bound to A, A, B leave m_nSearches at 1, 2, 1 and the generation at 1, 1, 2, so
    // only the second one records.
    if (!m_bBound || !(binding == m_Binding)) {
        Forget();
        m_Binding = binding;
        m_bBound = true;
        ++m_nGeneration;
        m_nSearches = 0;
    }
    ++m_nSearches;
}

void LegExpansionMemo::BeginSearch() {
    // Forgetting here keeps the binding and the search count, so Records() stays true and this
    // same search can start filling the record again.
    if (MemoryBytes() > kMostBytes) {
        Forget();
    }
    for (uint8_t side = 0; side < 2; ++side) {
        if (m_Sides[side] != nullptr) {
            m_Sides[side]->BeginRow(
                MatrixExpansionMemo::Fingerprint{m_nGeneration, m_Binding.map, side});
        }
    }
}

MatrixExpansionMemo& LegExpansionMemo::Side(uint8_t side) {
    std::unique_ptr<MatrixExpansionMemo>& memo = m_Sides[side & 1];
    if (memo == nullptr) {
        memo = std::make_unique<MatrixExpansionMemo>();
        // Ordering the record in map order costs a leg search more than the legs after it gain.
        memo->SetRowsAhead(0);
        // A side made during a search missed the loop in BeginSearch, so its row starts here.
        memo->BeginRow(MatrixExpansionMemo::Fingerprint{m_nGeneration, m_Binding.map, side});
    }
    return *memo;
}

// References handed out by Side dangle after this; callers must drop them, as the leg search does
// by nulling m_pMemo.
void LegExpansionMemo::Forget() {
    for (std::unique_ptr<MatrixExpansionMemo>& side : m_Sides) {
        side.reset();
    }
}

size_t LegExpansionMemo::MemoryBytes() const {
    size_t bytes = 0;
    for (const std::unique_ptr<MatrixExpansionMemo>& side : m_Sides) {
        bytes += side != nullptr ? side->MemoryBytes() : 0;
    }
    return bytes;
}

} // namespace rtg
