#pragma once
// The network edges of the street that an address search result names: CollectStreetEdges
// looks for the street lines of the map data whose reference position (the street's key
// position in the address data, the StreetX/StreetY of a result) is exactly the given
// position, in the position's tile and, while lines are found there, in the neighbouring
// tiles. Each street chain found gives one edge key: that of the chain's selected edge (edge
// key: tile number in the high word, then from-x, from-y, to-x, to-y, one byte each). A chain
// that runs on into a neighbouring tile is reported once.
//
// The data set is chosen by its identifier (the caller passes the row's country code); the
// sources are borrowed. Reads map data: run it under the lock that guards the sources' readers
// (the address search engine's).

#include "kernel/layers/builtin/TownFromMapData.h"

#include <cstdint>
#include <vector>

namespace builtinlayers {

// position in Mercator. out is emptied first; true when it holds a key at the end. False for
// a data set of no source (the map data untouched) and when reading fails. visited (may be
// null) receives the tiles walked, in walking order.
bool CollectStreetEdges(const POINT& position, int32_t dataSetId, std::vector<uint64_t>& out,
                        const MapSources& sources, std::vector<uint32_t>* visited = nullptr);

} // namespace builtinlayers
