#pragma once
// SearchTree: the tree a search leaves in the router's calc fields, read back from a node
// towards the seeds: the field through which a side reached a node (for a turn-restricted node
// searched with banned turns, the cheapest of its chain fields that allow the turn out), the
// walk back over those fields, and the test of the last turn into a waypoint's segment. The
// route graph, the reachable objects and the one-to-many destinations read the tree of the
// search that ran before; the searches read their own through it.
//
// While the object lives, the route search's cursors share the tile records they read. It
// lives on the thread of its context's pool; the context, the prices and the scratch must
// outlive it.

#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/TileRecordPool.h"

#include <cstdint>

namespace rtg {

class PriceSet;
struct SearchContext;
struct SearchScratch;

class SearchTree {
public:
    // The tree in the scratch's agency over the context's network, priced with the prices
    // given.
    SearchTree(const SearchContext& context, const PriceSet& prices, SearchScratch& scratch);
    SearchTree(const SearchTree&) = delete;
    SearchTree& operator=(const SearchTree&) = delete;

    // The field of node through which the search on side came before leaving by outgoing:
    // base itself, or for a turn-restricted node searched with banned turns the cheapest of
    // its chain fields from which that turn is allowed; null when none is.
    CalcField* PredecessorField(RouterNodeCursor& node, CalcField* base,
                                const RouterLinkCursor& outgoing, uint8_t side);

    // The calc field through which the search on side reached node, for leaving it by the
    // link at position leaving of its list (a position outside the list: by a connection or
    // not at all). A turn-restricted node searched with banned turns gives the cheapest of its
    // chain fields that allow that turn. 0, or -3233 "No calcfield found." (logged) when the
    // side has no block for the node's tile or the field is neither settled nor a seed.
    int32_t FindPredecessorField(const RouterNodeCursor& node, uint8_t side, uint8_t leaving,
                                 CalcField*& field, uint32_t& fieldIndex);

    // Follows the search tree of side from v at most steps steps back towards the seeds,
    // stopping at a seed field. With check set and a link from u (the node before v) to v that
    // the static malus blocks, stops at v at once. outNode: the node reached; outField and
    // outIndex: the last field found, whose entry the last step followed (null and 0 when no
    // step was looked at). 0, -3231 "Internal error." (a link or connection without its other
    // end, a seed entry without the seed bit) or -3233.
    int32_t TraceBack(const RouterNodeCursor& v, bool check, const RouterNodeCursor* u,
                      uint32_t steps, uint8_t side, CUniqueID& outNode, CalcField*& outField,
                      uint32_t& outIndex);

    // The last turn at node v on side: from the link that entered field (side 0) into the link
    // at leaving position, or (side 1) from that link into the field's link. True when the
    // node allows it (extra: the cost of a lifted ban); always true for a field entered other
    // than by a link or a position outside the node's list.
    bool FinalTurnAllowed(const RouterNodeCursor& v, const CalcField& field, uint8_t leaving,
                          uint8_t side, int32_t& extra) const;

protected:
    // Whether the search keeps chain fields for turn-restricted nodes (banned turns considered).
    bool Chains() const;
    CalcField* ChooseChainField(RouterNodeCursor& node, CalcField* base,
                                const RouterLinkCursor& outgoing, uint8_t side);
    // The same for the link at position out of the node's list (outside it: no turn test).
    CalcField* ChooseChainFieldAt(const RouterNodeCursor& node, CalcField* base, uint8_t out,
                                  uint8_t side);

    // The cursors share the tile records they read (declared first: it ends last).
    TileRecordPool::Scope m_TileRecords;
    const SearchContext& m_Context;
    const PriceSet& m_Prices;
    BucketCalcFieldAgency& m_Agency;
};

} // namespace rtg
