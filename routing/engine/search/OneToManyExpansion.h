#pragma once
// OneToManyExpansion: what the node expansion asks of a one-to-many search when it runs in
// one-to-many mode. The expansion then levels links by the search's own test, carries a
// filtered distance and travel time with every cost, prices links outside a corridor with
// its malus, restricts to the rectangle in its automatic mode too, calls no link callback and
// hands every improved field to the destination bookkeeping instead of the meeting of two
// sides. Implemented by the one-to-many search; one thread.

#include <cstdint>

namespace rtg {

class RouterLinkCursor;
class RouterNodeCursor;

class OneToManyExpansion {
public:
    // True when a link of the class met in the tile may be taken; lowers the level byte as
    // the search's levelling does.
    virtual bool LevellingPasses(uint8_t networkClass, bool keepsLevel, uint32_t tileNumber,
                                 uint8_t& levelByte) = 0;
    // Whether the link's length and time count towards the totals (network-class mask and
    // toll filter).
    virtual bool CountsTowardsTotals(RouterLinkCursor& link) = 0;
    // Whether a ferry of the network class counts towards the totals (the class mask alone:
    // the toll filter plays no part for ferries). Every class counts unless overridden.
    virtual bool FerryCounts(uint8_t /*networkClass*/) { return true; }
    // Adds the corridor malus to the cost of the link from u (expanded) to v (reached).
    virtual void CorridorMalus(const RouterNodeCursor& u, const RouterNodeCursor& v,
                               int32_t& cost) = 0;
    // The field of node v just got a cost: updates the destinations' solutions. Asked only for
    // a field whose destination index is kept and not negative (a field on a destination's
    // node). turnCheck asks for the turn from the field's entering link into the destinations'
    // segments to be checked. 0 or an error code, which ends the expansion.
    virtual int32_t FieldImproved(uint32_t fieldIndex, const RouterNodeCursor& v,
                                  bool turnCheck) = 0;

    // The same two questions for the expansion's relaxations, which ask them of every link:
    // answered here without a call when every link counts or there is no corridor.
    bool LinkCounts(RouterLinkCursor& link) {
        return m_bEveryLinkCounts || CountsTowardsTotals(link);
    }
    void AddCorridorMalus(const RouterNodeCursor& u, const RouterNodeCursor& v, int32_t& cost) {
        if (m_bCorridor) {
            CorridorMalus(u, v, cost);
        }
    }
    // Whether CorridorMalus may add a malus.
    bool HasCorridor() const { return m_bCorridor; }

protected:
    ~OneToManyExpansion() = default;

    // What the implementation tells of itself for the two questions above: CountsTowardsTotals
    // is true for every link; CorridorMalus may add a malus. Fixed while a search runs.
    bool m_bEveryLinkCounts = false;
    bool m_bCorridor = true;
};

// What the node expansion asks of the cost-limited crawl, which runs it in one-to-many mode
// with these differences: its own levelling around the start point (a rejection skips only
// that link), its own link cost, every traversed link reported, no rectangle, no cost for a
// lifted turn ban and no chain walk (every improved node goes into the heap).
class CrawlExpansion {
public:
    // Whether the link from the expanded node to node v may be taken.
    virtual bool CrawlLinkPasses(const RouterLinkCursor& link, const RouterNodeCursor& v) = 0;
    // The link's cost from its travel time (priced: the search's full price of the link);
    // 2147483647 skips the link.
    virtual int32_t CrawlLinkCost(const RouterLinkCursor& link, bool drivingAlong, uint16_t length,
                                  int32_t timeMs, int32_t priced) = 0;
    // The link from u (reached through field fromField) to v was traversed.
    virtual void LinkTraversed(uint32_t fromField, const RouterNodeCursor& u,
                               const RouterNodeCursor& v, const RouterLinkCursor& link,
                               bool drivingAlong, uint32_t length, int32_t timeMs) = 0;
    // The ferry (length metres, durationMs) or teleporter (0, 0) from u (reached through
    // field fromField) to v was traversed.
    virtual void ConnectionTraversed(uint32_t fromField, const RouterNodeCursor& u,
                                     const RouterNodeCursor& v, uint32_t length,
                                     uint32_t durationMs) = 0;

protected:
    ~CrawlExpansion() = default;
};

} // namespace rtg
