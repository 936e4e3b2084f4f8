// The lower-bound factor of the goal-directed modes and the potentials built from it.
//
// A class malus and a general malus sum that both reach -99 leave a negative weight for the
// smallest time per kilometre; taken as unsigned it would become a huge time and the factor
// far too large for a lower bound (the search would then miss the best route), so such a
// weighted time counts as 0.

#include "routing/engine/search/GoalEstimate.h"

#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/RouterExceptions.h"

#include <algorithm>
#include <cmath>

namespace rtg {

namespace {

constexpr int16_t kBlocked = 2501;
constexpr int16_t kFixedLowest = -99;

bool AbsoluteBlockingCode(int32_t code) {
    return (code >= 45 && code <= 48) || (code >= 90 && code <= 99);
}

int32_t Clamp(int32_t value, int32_t low, int32_t high) {
    return std::clamp(value, low, high);
}

} // namespace

int16_t SmallestAttributeMalus(const AttributeValueTable& table) {
    int32_t m = 32767;
    for (int32_t code = 0; code < AttributeValueTable::kCodes; ++code) {
        for (const AttributeValueEntry* entry : {&table.segments[code], &table.ferries[code]}) {
            if (!entry->active) {
                continue;
            }
            // An active blocking code counts as 2501 whatever maluses its entry holds, so it can
            // never lower the result.
            if (AbsoluteBlockingCode(code)) {
                m = std::min<int32_t>(m, kBlocked);
            } else {
                m = std::min<int32_t>({m, entry->malus1, entry->malus2});
            }
        }
    }
    return static_cast<int16_t>(m < -98 ? kFixedLowest : std::min<int32_t>(m, kBlocked));
}

// The waypoint is the mean of its links' points, summed as doubles so that many large coordinates
// cannot overflow. A link with neither point is left out of both sum and count; with no point at
// all the result is (0, 0).
MapPoint GoalEstimate::WaypointPoint(const CLinkDesc& waypoint) const {
    double x = 0.0;
    double y = 0.0;
    uint32_t n = 0;
    for (uint32_t i = 0; waypoint.m_pLinkList && i < waypoint.m_nLinkCount; ++i) {
        const CStandardLinkDesc& link = waypoint.m_pLinkList[i];
        const LinkPoint* location =
            link.m_pLocationCoordinate ? link.m_pLocationCoordinate.get() : link.m_pLinkPoint.get();
        if (location == nullptr) {
            continue;
        }
        x += location->x;
        y += location->y;
        ++n;
    }
    MapPoint point;
    if (n > 0) {
        point.x = static_cast<int32_t>(x / n);
        point.y = static_cast<int32_t>(y / n);
    }
    // In k-best mode nodes are estimated at their tile's origin, so the waypoint is moved to its
    // tile's origin as well.
    if (m_bKBest) {
        point.x = point.x / kTileSize * kTileSize;
        point.y = point.y / kTileSize * kTileSize;
    }
    return point;
}

int32_t GoalEstimate::Prepare(const PrecomputedRouterParameter& p, const EstimateBounds& bounds,
                              const CLinkDesc& start, const CLinkDesc& destination) {
    m_bTileCached = false;
    m_Start = WaypointPoint(start);
    m_Destination = WaypointPoint(destination);

    // The general malus sum of the negative maluses; -99 fixes it.
    int32_t sum = 0;
    bool fixed = false;
    for (const int16_t malus :
         {p.TollSegmentsMalus, p.ExtraTollSegmentsMalus, p.VignetteSegmentsMalus, p.FerryMalus,
          p.PiggyBackMalus, p.UrbanSegmentsMalus, p.ResidentialSegmentsMalus, p.RampSegmentsMalus,
          p.ForbiddenGreenZoneSegmentsMalus}) {
        // Surcharges are skipped because a route may avoid them all, and the bound has to stay
        // low: -30, 50 and -20 give -50. A single -99 replaces the sum so far and ends the adding.
        if (fixed || malus >= 0) {
            continue;
        }
        if (malus == kFixedLowest) {
            sum = kFixedLowest;
            fixed = true;
        } else {
            sum += malus;
        }
    }
    m_nMalusSum = static_cast<int16_t>(Clamp(sum, kFixedLowest, 2500));

    const int16_t* classMalus = p.GetEffectiveNetworkClassMalus();
    uint32_t smallestTime = 0xFFFFFFFFU;
    bool usable = false;
    for (int32_t i = 0; i < kNetworkClasses; ++i) {
        for (int32_t j = 0; j < kSpeedCategories; ++j) {
            if (p.IsBlocked(i, j)) {
                // A combination that is blocked must not supply the smallest time.
                continue;
            }
            usable = true;
            // With 60 s per km, class malus -20 and sum -30 this is 60 * 50 / 100 = 30. The
            // product is formed in 64 bits, and a negative one is raised to 0 before the unsigned
            // cast below.
            const int64_t weighted = static_cast<int64_t>(p.SecondsPerKm(i, j)) *
                                     (classMalus[i] + m_nMalusSum + 100) / 100;
            smallestTime = std::min<uint32_t>(
                smallestTime, static_cast<uint32_t>(std::max<int64_t>(weighted, 0)));
        }
    }
    m_nSmallestTimePerKm = smallestTime;
    // Starting at 0 means that class surcharges never raise the bound.
    int32_t smallestClass = 0;
    for (int32_t i = 0; i < kNetworkClasses; ++i) {
        smallestClass = std::min<int32_t>(smallestClass, classMalus[i]);
    }
    m_nSmallestClassMalus =
        static_cast<int16_t>(Clamp(smallestClass + m_nMalusSum, kFixedLowest, kBlocked));

    // Without a usable combination smallestTime is still 0xFFFFFFFF and must not enter the factor.
    if (!usable) {
        m_dFactor = 1.0;
    } else {
        const int32_t weighting = p.DistanceTimeWeighting;
        const double aggressiveness = weighting >= 30 ? p.AstarAggressiveness : 1.0;
        // Blends the distance and time shares by the weighting. With malus 0, weighting 50, 30 s
        // per km and aggressiveness 1 it is (100 * 50 + 50 * 30) * 0.001 = 6.5, or 65 cost units
        // for 100 m after the division by ten.
        m_dFactor = aggressiveness *
                    (static_cast<double>(m_nSmallestClassMalus + 100) * (100 - weighting) +
                     static_cast<double>(weighting) * smallestTime) *
                    0.001;
        // Only a negative x has an effect, so 2500 stands for no discount. The strongest single
        // discount is taken, not their sum: -20 scales the factor by 0.8.
        int32_t x = 2500;
        if (bounds.exceptions != nullptr) {
            x = std::min<int32_t>(bounds.exceptions->SmallestMalus(), x);
        }
        if (p.m_bEnableRoadEditor && bounds.layer != nullptr) {
            const int16_t r = SmallestAttributeMalus(bounds.layer->GetAttributeValues());
            if (r < 0) {
                x = std::min<int32_t>(r, x);
            }
        }
        if (bounds.streetNamePreference && p.StreetNameSegmentsCost < 0) {
            x = std::min<int32_t>(p.StreetNameSegmentsMalus, x);
        }
        if (x < 0) {
            m_dFactor = (x + 100) * m_dFactor * 0.01;
        }
    }
    m_nKBestOffset = 0;
    if (m_bKBest) {
        // The weighted diagonal of one tile at the equator scale, since k-best estimates ignore
        // where in its tile a node lies. The division turns tenths into cost units: 94 gives 10,
        // 93 gives 9.
        const auto bound =
            static_cast<uint32_t>(std::sqrt(2.0) * kEquatorMetresPerUnit * kTileSize * m_dFactor);
        m_nKBestOffset = static_cast<int32_t>((bound + 6U) / 10U);
    }
    return 0;
}

double GoalEstimate::BandFactor(const MapPoint& p, const MapPoint& q) const {
    // For y values 30000 and 20000 the mean is 25000, which is band 2; with a first band of 1 that
    // reads table entry 1.
    const int64_t band =
        ((static_cast<int64_t>(p.y) + q.y) / 2) / kBandHeight - static_cast<int64_t>(m_nFirstBand);
    if (m_pTable != nullptr && band >= 0 && band < static_cast<int64_t>(m_pTable->size())) {
        return (*m_pTable)[static_cast<size_t>(band)];
    }
    return kEquatorMetresPerUnit;
}

double GoalEstimate::BandFactorFrom(int64_t sum, const MapPoint& p, const MapPoint& q,
                                    BandRange& range) const {
    const double factor = BandFactor(p, q);
    // Of a sum that is not negative, halving and the band's division both round down, so every
    // sum of one span of two band heights has the same band.
    if (sum >= 0) {
        // A sum of 50000 gives the range 48000 to 72000. A negative sum leaves the range as it was
        // and is worked out anew each time.
        const int64_t span = int64_t{2} * kBandHeight;
        const int64_t low = sum / span * span;
        range = {low, low + span, factor};
    }
    return factor;
}

double GoalEstimate::Distance(const MapPoint& p, const MapPoint& q) const {
    const double factor = BandFactor(p, q);
    const double dx = static_cast<double>(p.x) - q.x;
    const double dy = static_cast<double>(p.y) - q.y;
    return factor * std::sqrt(dx * dx + dy * dy);
}

int32_t GoalEstimate::TowardGoal(const MapPoint& p) const {
    // Only a one-sided backward search aims at the start. The result is still in tenths of a cost
    // unit; At and SeedPotential round it.
    const MapPoint& goal = m_nCurrentSide == 0 || m_bBidirectional ? m_Destination : m_Start;
    return static_cast<int32_t>(Distance(p, goal) * m_dFactor);
}

int32_t GoalEstimate::AtNode(uint32_t tileNumber, int32_t offsetX, int32_t offsetY) {
    if (!m_bKBest) {
        return At(NodePoint(tileNumber, offsetX, offsetY));
    }
    // The cached value rests on the leg's factor and waypoints, which is why Prepare drops it.
    if (!m_bTileCached || m_nCachedTile != tileNumber) {
        m_nCachedEstimate = At(NodePoint(tileNumber, 0, 0));
        m_nCachedTile = tileNumber;
        m_bTileCached = true;
    }
    return m_nCachedEstimate;
}

int32_t GoalEstimate::SeedPotential(const MapPoint& p, uint8_t side) const {
    const int32_t a = m_bBidirectional ? Balanced(p) : TowardGoal(p);
    const int32_t potential = (a + 5) / 10;
    // Negated after rounding, so that both sides of a two-sided search carry exactly opposite
    // potentials at a point: 126 gives 13 forward and -13 backward. A one-sided backward search
    // keeps the sign, as TowardGoal already aims at the start; LinkTerm follows the same sign on
    // each move.
    return side == 1 && (m_nCurrentSide == 0 || m_bBidirectional) ? -potential : potential;
}

} // namespace rtg
