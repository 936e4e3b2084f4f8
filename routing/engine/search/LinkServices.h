#pragma once
// The small services of the network the searches price links and connections with: the
// road-editor and dynamic maluses of a link, the block and dynamic malus of a ferry or
// piggy-back connection, and the pass-through test of chain following. Each reads the
// parameters it is given (a search's own prices), the exception lists given (null: none) and
// what its cursors read; nothing else.

#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/search/CalcField.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/ferry/FerryCursor.h"

#include <cstdint>
#include <functional>

namespace rtg {

class RouterExceptions;

// The levelling test of a search for a link of class 1 or above met in a tile of level 0:
// true when the search may take the link.
using LevellingTest = std::function<bool(const RouterLinkCursor& link)>;

// The road-editor malus of the cursor's link driven along (or against) its stored direction:
// 2501 when the layer blocks it for the vehicle, else its list's malus; 0 when the cursor's
// switch is off or the link has no list.
int16_t RoadEditorMalus(const RoadEditorLinkCursor& link, bool along);

// The dynamic malus of the cursor's link, an average: its exception-list entry (looked up by
// country index, tile and link), its road-editor malus when not 0 (with p's road-editor
// switch) and the street-name malus when the link's name matched.
int16_t ExceptionMalus(const PrecomputedRouterParameter& p, const RouterExceptions* exceptions,
                       const RoadEditorLinkCursor& link, bool along, bool streetNameMatched);

// Whether the road-editor layer blocks the connection or the cost model does.
bool IsConnectionBlocked(const PrecomputedRouterParameter& p, const FerryCursor& ferry);

// The dynamic malus of a ferry or piggy-back connection, an average of its exception-list
// entry and its road-editor malus (counted even when 0).
int16_t FerryExceptionMalus(const PrecomputedRouterParameter& p, const RouterExceptions* exceptions,
                            const FerryCursor& ferry);

// Whether node u, entered through field f, offers at most one way on (chain following): false
// when f permits a U-turn or u is a connection node, true for a pass-through node (flag nibble
// 0xF); else true unless a second link other than the entering one counts. A link of class 1
// or above in a tile of level 0 that the search's levelling test (levelling, may be empty)
// rejects ends the look with true. link is the caller's cursor, which keeps its tile's record
// locked from call to call; memo, the search's segment malus memo (may be null), answers the
// access test of links without road-editor data when there are no special segments. Without a
// levelling test that can end the look, the links in the node's own tile are looked at first
// (from its kept block, when it has one and no road-editor list can apply).
bool PassesThrough(const PrecomputedRouterParameter& p, RouterNodeCursor& node,
                   const CalcField& field, uint8_t levelByte, const LevellingTest& levelling,
                   RoadEditorLinkCursor& link, SegmentMalusMemo* memo);

} // namespace rtg
