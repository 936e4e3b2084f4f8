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
    // Adds the corridor malus to the cost of the link from u (expanded) to v (reached).
    virtual void CorridorMalus(const RouterNodeCursor& u, const RouterNodeCursor& v,
                               int32_t& cost) = 0;
    // The field of node v just got a cost: updates the destinations' solutions. turnCheck asks
    // for the turn from the field's entering link into the destinations' segments to be
    // checked. 0 or an error code, which ends the expansion.
    virtual int32_t FieldImproved(uint32_t fieldIndex, const RouterNodeCursor& v,
                                  bool turnCheck) = 0;

protected:
    ~OneToManyExpansion() = default;
};

} // namespace rtg
