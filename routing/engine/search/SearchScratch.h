#pragma once
// SearchScratch: the working room of a search call, which the caller hands in and may keep from
// one call to the next: the calc-field agency the sides' labels live in, the two sides' heaps
// of the leg search, its seed lists and the tile-record pool the searches' cursors share. A
// search empties what it uses as it starts; nothing in the room carries an answer from one call
// to the next. One thread at a time; a router keeps one for its calls (CRouterImpl::Scratch).

#include "routing/engine/search/BucketCalcFieldAgency.h"
#include "routing/engine/search/LegSearch.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/TileRecordPool.h"

#include <memory>
#include <vector>

namespace rtg {

struct SearchScratch {
    // Made by the owner once it knows the room it needs (the router's Init); null before.
    std::unique_ptr<BucketCalcFieldAgency> agency;
    LegHeaps heaps;
    std::vector<SeedListEntry> startSeeds;
    std::vector<SeedListEntry> destinationSeeds;
    // At a fixed address for the scratch's life: search contexts name it.
    std::unique_ptr<TileRecordPool> pool = std::make_unique<TileRecordPool>();
};

} // namespace rtg
