#pragma once
// BucketCalcFieldAgency: the store of a router's calc fields. A search side that first reaches
// a node of a tile gets one contiguous block for the tile, one field per node plus the chain
// fields of its turn-restricted nodes; blocks are found through the tile table (its hash mixes
// the tile number, as a search's tiles come in runs of consecutive numbers), and the tiles
// looked up last are cached in a direct-mapped table of 65,536 entries in front of it; a search
// that keeps a memo with each tile's record (TileBlockMemo) finds a tile met again through it.
// Beside each field the agency keeps, only when the search asks for them, a travel time (ms),
// a route distance (m) and a destination index (-1 = none). Fields are never freed one by
// one: Reset empties the store before every search and keeps bucket 0 and, up to a bound,
// the buckets the last search added, for the next one to fill again.
//
// Every allocation failure logs its message on channel "Router" at level 20 and returns
// -3201; after a failed AddBuckets or AllocateTile the agency is unchanged. Accessors answer
// null for an index that was never handed out (0 < index < next free index). Pointers stay
// valid until the next Reset, Init or destruction. One router, one thread at a time.

#include "routing/base/BlockHashTable.h"
#include "routing/engine/search/CalcField.h"
#include "routing/engine/search/TileRecordPool.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

// One link reference of a node: the link's index in its tile and the tile offset code of the
// node's tile relative to the link's tile.
struct ChainLinkReference {
    uint16_t linkIndex = 0;
    uint8_t tileOffset = 0;
};

// What BuildChains reads of a tile: the node bytes and the link references of each node.
class ChainSource {
public:
    virtual uint8_t NodeFlags(uint16_t node) const = 0;
    virtual uint8_t LinkReferenceCount(uint16_t node) const = 0;
    virtual ChainLinkReference LinkReference(uint16_t node, uint8_t k) const = 0;

protected:
    ~ChainSource() = default;
};

// Whether a node byte marks a node whose turns are restricted (banned turns, no teleporter).
bool HasTurnChain(uint8_t nodeFlags) noexcept;

// The fields a tile's block needs with chains: its nodes plus one field for every link
// reference after the first of each turn-restricted node.
uint32_t CalcFieldCountWithChains(const ChainSource& tile, uint16_t nodeCount);

// The tile offset code of tile a relative to tile b (tile numbers column << 16 | row): 0 the
// same tile, 1 column + 1, 2 column + 1 and row + 1, 3 row + 1. Any other pair logs
// "Internal error." and returns -3231.
int32_t TileOffset(uint32_t a, uint32_t b, uint8_t& code);

class BucketCalcFieldAgency {
public:
    // The first field indexes of a tile's block on side 0 and side 1 (0 = none).
    struct TileBlocks {
        int32_t side0 = 0;
        int32_t side1 = 0;
    };

    BucketCalcFieldAgency(bool storeTravelTime, bool storeRouteDistance,
                          bool storeDestinationIndex);
    BucketCalcFieldAgency(const BucketCalcFieldAgency&) = delete;
    BucketCalcFieldAgency& operator=(const BucketCalcFieldAgency&) = delete;

    int32_t Init(int32_t tileTableHint, uint16_t bucketSlots, uint32_t bucketSize);
    int32_t Reset(bool travelTime, bool routeDistance, bool destinationIndex);
    void FindTile(const TileKey& key, uint8_t side, uint32_t& own, uint32_t& other);
    // The same through the tile's memo, which answers without a lookup while it holds and is
    // filled afresh when it does not: a side's block, once made, stays until the next Reset, and
    // a side that has no block keeps none while that side allocates nothing.
    void FindTile(const TileKey& key, uint8_t side, uint32_t& own, uint32_t& other,
                  TileBlockMemo& memo);
    // A tile's memo, when given, is filled as a lookup right after would fill it.
    int32_t AllocateTile(const TileKey& key, uint32_t n, uint8_t side, uint32_t& first,
                         uint32_t& other, TileBlockMemo* memo = nullptr);
    // Writes the chains of a block just allocated with CalcFieldCountWithChains fields.
    void BuildChains(const ChainSource& tile, uint32_t first, uint16_t nodeCount, uint8_t side);
    int32_t AddBuckets(uint16_t k);

    CalcField* Field(uint32_t index) noexcept;
    uint32_t* TravelTime(uint32_t index) noexcept;
    uint32_t* RouteDistance(uint32_t index) noexcept;
    int32_t* DestinationIndex(uint32_t index) noexcept;
    // The field's cost, or 0 for an invalid index.
    int32_t CostOf(uint32_t index) noexcept;

    uint32_t NextFreeIndex() const noexcept { return m_nNextFree; }
    int32_t TileCount() const noexcept { return m_TileTable.Count(); }
    uint16_t BucketCount() const noexcept { return m_nBucketCount; }
    int32_t TileTableSize() const noexcept { return m_TileTable.Size(); }

private:
    template <typename T> using Buckets = std::vector<std::unique_ptr<T[]>>;

    bool IsValid(uint32_t index) const noexcept { return index > 0 && index < m_nNextFree; }
    int32_t Fail(const char* message);

    uint32_t m_nNextFree = 1;
    BlockHashTable<TileKey, TileBlocks, MixedTileHash> m_TileTable;
    Buckets<CalcField> m_ppFields;
    Buckets<uint32_t> m_ppTravelTime;
    Buckets<uint32_t> m_ppRouteDistance;
    Buckets<int32_t> m_ppDestinationIndex;
    bool m_bTravelTime;
    bool m_bRouteDistance;
    bool m_bDestinationIndex;
    int32_t m_nTileTableSize = 1000;
    uint32_t m_nBucketSize = 50000;
    uint16_t m_nBucketSlots = 0;
    uint16_t m_nBucketCount = 0;
    // The bytes of added buckets (fields and the arrays kept beside them) that Reset keeps for
    // the next search; m_ppFields[b] past the buckets in use holds a kept bucket or null.
    static constexpr size_t kKeptBucketBytes = size_t{64} << 20;
    // Recent tile lookups, found or not, by a hash of the tile: a search asks for the same
    // tiles again and again while its frontier passes them, and the tile table outgrows the
    // processor's caches. An entry counts only when it carries the current generation, so
    // forgetting every entry is one increment.
    struct CachedTile {
        uint32_t tile = 0;
        uint16_t country = 0;
        uint16_t generation = 0; // 0: never filled
        TileBlocks blocks;
    };
    static constexpr uint32_t kCachedTileBits = 16;
    static uint32_t CacheSlot(const TileKey& key) noexcept {
        return ((key.tile ^ key.country) * 0x9E3779B1U) >> (32 - kCachedTileBits);
    }
    void ForgetCachedTiles();
    void CacheTile(const TileKey& key, const TileBlocks& blocks);
    // Most tiles a search asks for have no block yet, and each such lookup would reach into
    // the tile table's slots. One bit per tile (made on the first insert) tells most absent
    // tiles at once; a tile whose bit is set may be in the table. A word holds the bits of a
    // square of 8 x 8 tiles and the words follow the squares' columns and rows, so that the
    // tiles of a search's frontier share the few words that stay in the processor's caches;
    // tiles 2048 columns or rows apart, or of other countries, may share a bit.
    static constexpr uint32_t kHeldBits = 22;
    static uint32_t HeldBit(const TileKey& key) noexcept {
        const uint32_t column = key.tile >> 16;
        const uint32_t row = key.tile & 0xFFFF;
        const uint32_t square = ((column >> 3) & 0xFF) << 8 | ((row >> 3) & 0xFF);
        const uint32_t word = (square ^ (uint32_t{key.country} * 0x9E37U)) & 0xFFFF;
        return word << 6 | (column & 7) << 3 | (row & 7);
    }
    bool MayHold(const TileKey& key) const noexcept {
        if (m_Held.empty()) {
            return m_bHeldUnknown;
        }
        const uint32_t bit = HeldBit(key);
        return (m_Held[bit >> 6] >> (bit & 63) & 1U) != 0;
    }
    void NoteHeld(const TileKey& key);
    void ForgetHeld();
    std::vector<uint64_t> m_Held;
    std::vector<uint32_t> m_HeldWords; // the words set since the last ForgetHeld, while few
    bool m_bHeldUnknown = false;       // the bits could not be made
    std::unique_ptr<CachedTile[]> m_pCachedTiles =
        std::make_unique<CachedTile[]>(size_t{1} << kCachedTileBits);
    uint16_t m_nCacheGeneration = 1;
    // Memos hold while they carry the epoch, unique in the process, that began when the
    // blocks were last forgotten; the blocks allocated per side since then.
    uint64_t m_nEpoch = 0;
    uint32_t m_nAllocations[2] = {0, 0};
};

} // namespace rtg
