#pragma once
// GoalEstimate: the potentials of the goal-directed search modes. Every cost a search stores
// already holds its node's potential, so that heaps, meeting and stopping rules of the plain
// search work unchanged. Prepare computes, once per leg, the lower bound of the cost of one
// metre of straight-line distance (the factor, ten times the cost unit) from the parameter
// set, the exception lists, the road-editor layer and the street-name preference; the other
// operations give the estimate at a point, the seed potential and the per-link term.
//
// The distance between two points takes the metres per map unit of their band of 12000 map
// units in y from the router's distance table, 4.809543 outside it. In k-best mode points are
// tile origins and the estimate of the last tile is cached. Nothing fails; one search's thread.

#include "kernel/network/LinkerTypes.h"
#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/layers/DynamicParameter.h"

#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtg {

class LayerAccess;
class RouterExceptions;

struct MapPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The smallest malus of the switched-on codes of both tables: 2501 for the absolute blocking
// codes (45 to 48, 90 to 99), -99 for anything below -98, at most 2501 (2501 when nothing is
// switched on).
int16_t SmallestAttributeMalus(const AttributeValueTable& table);

// What the factor is bounded by besides the parameter set.
struct EstimateBounds {
    const RouterExceptions* exceptions = nullptr; // the router's lists, when it holds any
    LayerAccess* layer = nullptr;                 // read when m_bEnableRoadEditor is set
    bool streetNamePreference = false;            // the preference is active for this leg
};

class GoalEstimate {
public:
    static constexpr double kEquatorMetresPerUnit = 4.809543;
    static constexpr int32_t kBandHeight = 12000;

    GoalEstimate() = default;

    // The distance table of the router: factors per band from firstBand on.
    void SetDistanceTable(const std::vector<double>* table, uint32_t firstBand) {
        m_pTable = table;
        m_nFirstBand = firstBand;
        m_StartBand = {};
        m_DestinationBand = {};
    }
    void SetMode(bool bidirectional, bool kBest) {
        m_bBidirectional = bidirectional;
        m_bKBest = kBest;
    }
    // The side being expanded: 0 forward, 1 backward.
    void SetCurrentSide(uint8_t side) { m_nCurrentSide = side; }

    // The leg's points, malus bounds and factor; resets the tile cache. Always 0.
    int32_t Prepare(const PrecomputedRouterParameter& p, const EstimateBounds& bounds,
                    const CLinkDesc& start, const CLinkDesc& destination);

    double Distance(const MapPoint& p, const MapPoint& q) const;
    // Towards the destination (forward side or two sides) or the start.
    int32_t TowardGoal(const MapPoint& p) const;
    int32_t Balanced(const MapPoint& p) const;
    // The estimate at a point, in cost units.
    int32_t At(const MapPoint& p) const;
    // The estimate at a node: its tile origin plus its offsets; the tile origin alone, cached
    // per tile, in k-best mode.
    int32_t AtNode(uint32_t tileNumber, int32_t offsetX, int32_t offsetY);
    // The estimate at a tile's origin, which every node of the tile has in k-best mode; for
    // callers that keep the value per tile themselves.
    int32_t AtTile(uint32_t tileNumber) const { return At(NodePoint(tileNumber, 0, 0)); }
    // What a seed at p on side gets added.
    int32_t SeedPotential(const MapPoint& p, uint8_t side) const;
    // What a move from u to v on side adds: the estimate difference, reversed on the backward
    // side of a two-sided search.
    static int32_t LinkTerm(int32_t estimateU, int32_t estimateV, uint8_t side,
                            bool bidirectional) {
        return side == 1 && bidirectional ? estimateU - estimateV : estimateV - estimateU;
    }
    // The node's map point.
    static MapPoint NodePoint(uint32_t tileNumber, int32_t offsetX, int32_t offsetY) {
        return {static_cast<int32_t>(tileNumber >> 16) * kTileSize + offsetX,
                static_cast<int32_t>(tileNumber & 0xFFFFU) * kTileSize + offsetY};
    }

    double Factor() const { return m_dFactor; }
    uint32_t SmallestTimePerKm() const { return m_nSmallestTimePerKm; }
    int16_t SmallestClassMalus() const { return m_nSmallestClassMalus; }
    int16_t GeneralMalusSum() const { return m_nMalusSum; }
    int32_t KBestOffset() const { return m_nKBestOffset; }
    const MapPoint& StartPoint() const { return m_Start; }
    const MapPoint& DestinationPoint() const { return m_Destination; }

private:
    MapPoint WaypointPoint(const CLinkDesc& waypoint) const;
    // The metres per map unit of the band halfway between p and q in y.
    double BandFactor(const MapPoint& p, const MapPoint& q) const;
    // The sums of two y values (from low up to high, not included) that have one band halfway,
    // and its factor, which depends on the table alone: the estimates a search asks for mostly
    // lie in the band of the last one.
    struct BandRange {
        int64_t low = 0;
        int64_t high = 0; // empty
        double factor = 0.0;
    };
    // BandFactor for q, the start or the destination, through its range.
    double BandFactorTo(const MapPoint& p, const MapPoint& q, BandRange& range) const {
        const int64_t sum = static_cast<int64_t>(p.y) + q.y;
        if (sum >= range.low && sum < range.high) {
            return range.factor;
        }
        return BandFactorFrom(sum, p, q, range);
    }
    // BandFactorTo for a sum outside the range: the factor, and the range of the sum.
    double BandFactorFrom(int64_t sum, const MapPoint& p, const MapPoint& q,
                          BandRange& range) const;

    const std::vector<double>* m_pTable = nullptr;
    uint32_t m_nFirstBand = 0;
    bool m_bBidirectional = true;
    bool m_bKBest = false;
    uint8_t m_nCurrentSide = 0;
    MapPoint m_Start;
    MapPoint m_Destination;
    double m_dFactor = 1.0;
    uint32_t m_nSmallestTimePerKm = 0xFFFFFFFFU;
    int16_t m_nSmallestClassMalus = 0;
    int16_t m_nMalusSum = 0;
    int32_t m_nKBestOffset = 0;
    mutable BandRange m_StartBand;
    mutable BandRange m_DestinationBand;
    bool m_bTileCached = false;
    uint32_t m_nCachedTile = 0;
    int32_t m_nCachedEstimate = 0;
};

// The estimates that every tile a search meets asks for are defined here, so that the search's
// first read of a tile takes them without a call.

inline int32_t GoalEstimate::Balanced(const MapPoint& p) const {
#if defined(__SSE2__)
    // Both distances at once: the same operations in the same order as Distance, so the same
    // values, with one square root's wait instead of two (every tile a two-sided search meets
    // asks for this).
    const __m128d dx = _mm_set_pd(static_cast<double>(p.x) - m_Start.x,
                                  static_cast<double>(p.x) - m_Destination.x);
    const __m128d dy = _mm_set_pd(static_cast<double>(p.y) - m_Start.y,
                                  static_cast<double>(p.y) - m_Destination.y);
    const __m128d root = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)));
    const __m128d distance =
        _mm_mul_pd(_mm_set_pd(BandFactorTo(p, m_Start, m_StartBand),
                              BandFactorTo(p, m_Destination, m_DestinationBand)),
                   root);
    const __m128d weighted = _mm_mul_pd(distance, _mm_set1_pd(m_dFactor));
    const auto toDestination = static_cast<int32_t>(_mm_cvtsd_f64(weighted));
    const auto toStart = static_cast<int32_t>(_mm_cvtsd_f64(_mm_unpackhi_pd(weighted, weighted)));
#else
    const auto toDestination = static_cast<int32_t>(Distance(p, m_Destination) * m_dFactor);
    const auto toStart = static_cast<int32_t>(Distance(p, m_Start) * m_dFactor);
#endif
    return (toDestination - toStart) / 2;
}

inline int32_t GoalEstimate::At(const MapPoint& p) const {
    return ((m_bBidirectional ? Balanced(p) : TowardGoal(p)) + 5) / 10;
}

} // namespace rtg
