#pragma once
// SearchContext: what the route search's cursors read the network through, made once per
// router (CRouterImpl::Context) or per call of a reader that has no router: the map data set
// it searches, the decoded blocks that set keeps, and the tile-record pool of its searches;
// and what the router lays over the network for its searches beside their prices: the
// exception lists walked over the set and the street names its legs prefer.
// Every cursor of a search keeps a pointer to its context (RouterCursors.h), and a cursor
// positioned from another takes the other's, so two routers on two map data sets search side
// by side, each on its own set, on any threads. The set and the pool are borrowed: both, and
// the context itself, outlive every cursor made from it, and the overlays every search that
// reads them. A pool is used by one thread at a time, as the router that owns it.

#include "kernel/network/RtgMapData.h"

#include <cstdint>
#include <string>

class TileAdjacencyStore;

namespace rtg {

class RouterExceptions;
class TileRecordPool;

struct SearchContext {
    SearchContext() = default;
    explicit SearchContext(const RtgMapData* set, TileRecordPool* recordPool = nullptr)
        : map(set), blocks(set != nullptr ? &set->Adjacency() : nullptr), pool(recordPool) {}

    // The country index of a country code in the set: RtgMapData::kNoCountry without a set
    // or for a code that is not in it.
    uint16_t CountryIndex(uint16_t code) const {
        return map != nullptr ? map->FindCountryIndex(code) : RtgMapData::kNoCountry;
    }
    // The country code of an index of the set: 0 without a set, RtgMapData::kNoCountry for
    // an index past its count.
    uint16_t CountryCode(uint16_t index) const {
        return map != nullptr ? map->GetCountryCode(index) : 0;
    }

    const RtgMapData* map = nullptr;      // null: no map, every cursor is invalid
    TileAdjacencyStore* blocks = nullptr; // the set's decoded blocks (map->Adjacency())
    TileRecordPool* pool = nullptr;       // null: cursors read their own records
    // The exception lists over the set (null: none) and the "/"-separated street names the
    // legs prefer (null or empty: none).
    const RouterExceptions* exceptions = nullptr;
    const std::string* preferredStreetNames = nullptr;
};

} // namespace rtg
