#pragma once
// The cost-limited crawl: one search side grown from a linked start (forward along the
// driving direction, or backward against it) in increasing cost order, with no destination,
// until the heap is empty. Nodes whose value (travel time, distance or cost, by the isochrone
// type of the state) lies beyond the maximum horizon are settled and recorded but not
// expanded. It leaves the reached nodes with their smallest value and the traversed segments
// with their records in the corridor data, and the largest value per tile in the tile reach
// map; the agency keeps every reached field with its cost, travel time and distance until the
// next search.
//
// The callers set the cost weights so that the cost follows the value. Results: 0; -3207 an
// isochrone type without field accessor (outside 0 to 2); -3232 "Exceeded maximum cost."; the
// codes of the seeding, the agency and the heap. One router, one thread.
//
// The crawl counts its pops, expanded nodes and largest heap into the caller's CrawlStatistics
// only; it neither resets nor fills the router's search statistics, which its callers (the
// isochrone, reachable-object and link-flag operations) do not report.
//
// A cost crawl prices a link as the link expansion does: the cost of its travel time from the
// travel-time model (with the link's additional time) and its length, then its segment and
// exception maluses: a blocked segment malus closes the link, a blocked exception malus costs
// the additional blocking cost when that is enabled, as in the link price. FullLinkCost
// (CostModel.h) is not used here: it takes the class's static time, which would price a link
// that the crawl times by the model with another time than the one its travel time follows.

#include "routing/engine/search/isochrone/IsochroneState.h"

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>

struct CLinkDesc;

namespace rtg {

struct Continuation;

class CRouterImpl;
class PriceSet;
struct SearchScratch;

// A node by {country index, tile, node index} as one 64-bit key.
inline uint64_t CrawlNodeKey(uint16_t countryIndex, uint32_t tile, uint16_t node) {
    return (uint64_t{countryIndex} << 48) | (uint64_t{tile} << 16) | node;
}

class IsochroneCorridorData {
public:
    // {distance at the end (m), time at the end (ms), length (m), time of the segment (ms)}.
    using SegmentRecord = std::array<uint32_t, 4>;
    // A segment by its start and end node in the direction of the search.
    using SegmentKey = std::pair<uint64_t, uint64_t>;

    bool withNodes = true;
    bool withSegments = true;
    std::unordered_map<uint64_t, uint32_t> reachedNodes;
    std::map<SegmentKey, SegmentRecord> reachedSegments;
    // A link-flag crawl whose flags are not written into the tile data keeps them here: link
    // key (country index, tile, link index as CrawlNodeKey packs them) -> the four flag bits
    // (0 car backward, 1 car forward, 2 truck backward, 3 truck forward). The crawl clears the
    // current vehicle's bit of its side on every link it traverses that has an entry; it adds
    // no entries.
    std::unordered_map<uint64_t, uint8_t> linkFlags;
    // The current reason bits of a collection that runs several crawls over one map (0: none).
    // While set, every record stored into or found in the segment map carries in the low 16
    // bits of its first word the bits it held (none for a new segment) with the current bits
    // added when none of them is among those yet.
    uint16_t reasonBits = 0;

    // Stores the record of a traversal: a new segment gets it, a known one only when better
    // (ranked strictly lower by ranking, when given); then marks the stored record.
    template <typename Ranking>
    void StoreSegment(const SegmentKey& key, const SegmentRecord& record, Ranking&& ranking) {
        const auto [it, added] = reachedSegments.try_emplace(key, record);
        const uint32_t held = added ? 0U : it->second[0] & 0xFFFFU;
        if (!added && ranking(record, it->second)) {
            it->second = record;
        }
        Mark(it->second, static_cast<uint16_t>(held));
    }

    // The record of a segment, marked and written back; null when the segment is not known.
    const SegmentRecord* FindSegment(const SegmentKey& key) {
        const auto it = reachedSegments.find(key);
        if (it == reachedSegments.end()) {
            return nullptr;
        }
        Mark(it->second, static_cast<uint16_t>(it->second[0] & 0xFFFFU));
        return &it->second;
    }

private:
    void Mark(SegmentRecord& record, uint16_t held) const {
        if (reasonBits == 0) {
            return;
        }
        const uint32_t bits = (held & reasonBits) != 0 ? held : (held | reasonBits);
        record[0] = (record[0] & 0xFFFF0000U) | bits;
    }
};

// Tile number (column << 16 | row) -> the largest value of the tile's settled fields.
using TileReachMap = std::map<uint32_t, uint32_t>;

struct CrawlStatistics {
    int32_t pops = 0;
    int32_t expandedNodes = 0;
    int32_t largestHeap = 0;
};

// continuations: none, or one per standard link description of start (a start that
// continues a path, seeded as entered by the path's segment).
// The crawl prices with the prices given and runs in the scratch's agency.
int32_t Crawl(CRouterImpl& router, const PriceSet& prices, SearchScratch& scratch,
              const IsochroneState& state, IsochroneCorridorData* corridor, TileReachMap& tileReach,
              uint8_t side, const CLinkDesc& start, CrawlStatistics* statistics = nullptr,
              const Continuation* continuations = nullptr);

} // namespace rtg
