#pragma once
// BucketCalcFieldAgency: the store of a router's calc fields. A search side that first reaches
// a node of a tile gets one contiguous run of fields for the tile, one field per node plus the
// chain fields of its turn-restricted nodes; runs are found through a grid of the tiles
// (below), and a search that keeps a memo with each tile's record (TileRunMemo) finds a tile
// met again through it.
// Beside each field the agency keeps, only when the search asks for them, a travel time (ms),
// a route distance (m) and a destination index (-1 = none), the kept ones side by side in one
// group of words per field, so that a label's totals mostly share one cache line. Fields are never
// freed one by one: Reset empties the store before every search and keeps bucket 0 and, up to a
// bound, the buckets the last search added, for the next one to fill again.
//
// Every allocation failure logs its message on channel "Router" at level 20 and returns
// -3201; after a failed AddBuckets or AllocateTile the agency is unchanged. Accessors answer
// null for an index that was never handed out (0 < index < next free index). Pointers stay
// valid until the next Reset, Init or destruction. One router, one thread at a time.

#include "kernel/network/SearchMemoryBudget.h"
#include "routing/base/BlockHashTable.h"
#include "routing/base/TileGrid.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/CalcField.h"
#include "routing/engine/search/TileRecordPool.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace rtg {

// What a search's calc-field store last found for a tile, as of the low 32 bits of the store's
// epoch (0: never filled, or a run that starts past 2^31 - 1: the memo does not hold): per
// side, the first field index of the side's run of fields, or, for a side without a run,
// kNoRun with the low 31 bits of the store's count of runs that side allocated in the tile's
// group of tiles. Kept by the store (BucketCalcFieldAgency::FindTile), which alone knows when
// it still holds; twelve bytes, so that a search keeps it and more in 16.
struct TileRunMemo {
    static constexpr uint32_t kNoRun = 1U << 31;
    uint32_t epoch = 0;
    uint32_t sides[2] = {0, 0};
};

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

// A tile's record as BuildChains reads it, through the record's checked lookups: a node or
// list that does not read counts as a node without flags and links.
class RecordChainSource final : public ChainSource {
public:
    explicit RecordChainSource(const NetworkTileRecord& record) : m_Record(record) {}

    uint8_t NodeFlags(uint16_t node) const override;
    uint8_t LinkReferenceCount(uint16_t node) const override;
    ChainLinkReference LinkReference(uint16_t node, uint8_t k) const override;

private:
    const NetworkTileRecord& m_Record;
};

// A tile's decoded block as BuildChains reads it: the same node bytes and link references
// as the tile's record gives, read from the block's bytes without a call per node.
struct KeptChainSource {
    TileAdjacencyView view;
    const uint8_t* bytes = nullptr;

    uint16_t NodeCount() const noexcept { return view.nodeCount; }
    uint8_t NodeFlags(uint16_t node) const noexcept { return view.NodeFlags(bytes, node); }
    uint8_t LinkReferenceCount(uint16_t node) const noexcept {
        return view.LinkList(bytes, node).count;
    }
    ChainLinkReference LinkReference(uint16_t node, uint8_t k) const noexcept {
        const uint16_t reference = view.LinkList(bytes, node).Reference(k);
        return {static_cast<uint16_t>(reference & CalcField::kLinkIndexMask),
                static_cast<uint8_t>(reference >> 14)};
    }
};

// The fields a tile's run needs with chains: its nodes plus one field for every link
// reference after the first of each turn-restricted node.
uint32_t CalcFieldCountWithChains(const ChainSource& tile, uint16_t nodeCount);
uint32_t CalcFieldCountWithChains(const KeptChainSource& tile);

// The tile offset code of tile a relative to tile b (tile numbers column << 16 | row): 0 the
// same tile, 1 column + 1, 2 column + 1 and row + 1, 3 row + 1. Any other pair logs
// "Internal error." and returns -3231.
int32_t TileOffset(uint32_t a, uint32_t b, uint8_t& code);

// Divides a 32-bit field index by a bucket size (1 to 2^32 - 1) with two multiplications in
// place of a division: exact for every index.
class IndexDivisor {
public:
    explicit IndexDivisor(uint32_t divisor = 1) noexcept
        : m_nDivisor(divisor), m_nReciprocal(UINT64_MAX / divisor) {}
    uint32_t Divisor() const noexcept { return m_nDivisor; }
    uint32_t Quotient(uint32_t index) const noexcept {
        // floor((index + 1) * floor((2^64 - 1) / d) / 2^64) is floor(index / d) for every
        // 32-bit index and divisor: the error of the reciprocal stays below 1 / d.
        return static_cast<uint32_t>((static_cast<Wide>(m_nReciprocal) * (uint64_t{index} + 1)) >>
                                     64);
    }

private:
    __extension__ using Wide = unsigned __int128;

    uint32_t m_nDivisor;
    uint64_t m_nReciprocal;
};

class BucketCalcFieldAgency {
public:
    // The first field indexes of a tile's run on side 0 and side 1 (0 = none).
    struct TileRuns {
        int32_t side0 = 0;
        int32_t side1 = 0;
    };

    BucketCalcFieldAgency(bool storeTravelTime, bool storeRouteDistance,
                          bool storeDestinationIndex);
    BucketCalcFieldAgency(const BucketCalcFieldAgency&) = delete;
    BucketCalcFieldAgency& operator=(const BucketCalcFieldAgency&) = delete;

    // tileTableHint: the tiles a search is expected to reach, which sizes the grid's table.
    int32_t Init(int32_t tileTableHint, uint16_t bucketSlots, uint32_t bucketSize);
    int32_t Reset(bool travelTime, bool routeDistance, bool destinationIndex);
    void FindTile(const TileKey& key, uint8_t side, uint32_t& own, uint32_t& other);
    // The same through the tile's memo, which answers without a lookup while it holds and is
    // filled afresh when it does not: a side's run, once made, stays until the next Reset, and
    // a side that has no run keeps none while that side allocates nothing in the tile's group
    // of tiles (MemoGroup).
    void FindTile(const TileKey& key, uint8_t side, uint32_t& own, uint32_t& other,
                  TileRunMemo& memo) {
        if (memo.epoch == static_cast<uint32_t>(m_nEpoch) && MemoHolds(key, memo)) {
            own = RunIn(memo.sides[side == 0 ? 0 : 1]);
            other = RunIn(memo.sides[side == 0 ? 1 : 0]);
            return;
        }
        FindTileAndRemember(key, side, own, other, memo);
    }
    // A tile's memo, when given, is filled as a lookup right after would fill it.
    int32_t AllocateTile(const TileKey& key, uint32_t n, uint8_t side, uint32_t& first,
                         uint32_t& other, TileRunMemo* memo = nullptr);
    // FindTile, and AllocateTile of n fields when the side has no run in the tile, with one
    // lookup of the tile's cell where the grid has its region.
    int32_t FindOrAllocateTile(const TileKey& key, uint32_t n, uint8_t side, uint32_t& own,
                               uint32_t& other);
    // Writes the chains of a run just allocated with CalcFieldCountWithChains fields.
    void BuildChains(const ChainSource& tile, uint32_t first, uint16_t nodeCount, uint8_t side);
    void BuildChains(const KeptChainSource& tile, uint32_t first, uint8_t side);
    int32_t AddBuckets(uint16_t k);

    // A run's fields lie one after the other in one bucket: Field(first) + k is field
    // first + k for every k below the run's size.
    CalcField* Field(uint32_t index) noexcept {
        // Most searches hand out fields of the first bucket alone: one test finds them (index 0
        // wraps round to the largest value).
        if (index - 1 < m_nFirstBucketHandedOut) {
            return m_pFirstBucket + index;
        }
        return IsValid(index) ? At(m_ppFields, index) : nullptr;
    }
    uint32_t* TravelTime(uint32_t index) noexcept;
    uint32_t* RouteDistance(uint32_t index) noexcept;
    // A field's travel time, route distance and destination index, as TravelTime, RouteDistance
    // and DestinationIndex give them, found at once: all null for an invalid index, one null when
    // its array is not kept.
    struct Totals {
        uint32_t* time = nullptr;
        uint32_t* distance = nullptr;
        int32_t* destination = nullptr;
    };
    Totals TotalsOf(uint32_t index) noexcept {
        if (!IsValid(index)) {
            return {};
        }
        const uint32_t bucket = m_Divisor.Quotient(index);
        const uint32_t offset = index - bucket * m_nBucketSize;
        uint32_t* group = m_ppTotals[bucket].get() + size_t{offset} * m_Words.count;
        return {m_bTravelTime ? group : nullptr,
                m_bRouteDistance ? group + m_Words.distance : nullptr,
                m_bDestinationIndex ? reinterpret_cast<int32_t*>(group + m_Words.destination)
                                    : nullptr};
    }
    int32_t* DestinationIndex(uint32_t index) noexcept;
    // The field's cost, or 0 for an invalid index.
    int32_t CostOf(uint32_t index) noexcept {
        const CalcField* field = Field(index);
        return field != nullptr ? field->Cost() : 0;
    }

    uint32_t NextFreeIndex() const noexcept { return m_nNextFree; }
    int32_t TileCount() const noexcept { return m_nTiles; }
    uint16_t BucketCount() const noexcept { return m_nBucketCount; }

private:
    template <typename T> using Buckets = std::vector<std::unique_ptr<T[]>>;

    bool IsValid(uint32_t index) const noexcept { return index > 0 && index < m_nNextFree; }
    // The bucket of a valid index and its place in it.
    template <typename T> T* At(const Buckets<T>& buckets, uint32_t index) const noexcept {
        const uint32_t bucket = m_Divisor.Quotient(index);
        return &buckets[bucket][index - bucket * m_nBucketSize];
    }
    int32_t Fail(const char* message);
    // Sets the next free index, and with it how much of bucket 0 is handed out.
    void SetNextFree(uint32_t next) noexcept {
        m_nNextFree = next;
        m_nFirstBucketHandedOut =
            m_nFirstBucketEnd != 0 ? std::min(next, m_nFirstBucketEnd) - 1 : 0;
    }

    uint32_t m_nNextFree = 1;
    // Where a field's totals lie in its group of words: the group's size and the words of the
    // route distance and the destination index (the travel time is the first); the kept ones
    // follow one another in that order.
    struct TotalWords {
        uint32_t count = 0;
        uint32_t distance = 0;
        uint32_t destination = 0;
    };
    static TotalWords WordsOf(bool travelTime, bool routeDistance, bool destinationIndex) noexcept {
        const uint32_t distance = travelTime ? 1 : 0;
        const uint32_t destination = distance + (routeDistance ? 1 : 0);
        return {destination + (destinationIndex ? 1 : 0), distance, destination};
    }
    // A bucket of totals, a group of words for each of its fields.
    std::unique_ptr<uint32_t[]> NewTotals() const;
    // The message of a failure to make totals: that of the first of the kept arrays (travel
    // time, route distance, destination index), each as the three forms name it.
    enum class Failed { Array, Bucket, Slots };
    const char* TotalsFailure(Failed what) const noexcept;

    Buckets<CalcField> m_ppFields;
    // The fields of bucket 0, the end of its indexes (0 while there is no bucket 0) and the
    // indexes of it handed out (1 to this one), for Field and the runs to reach them without
    // the division.
    CalcField* m_pFirstBucket = nullptr;
    uint32_t m_nFirstBucketEnd = 0;
    uint32_t m_nFirstBucketHandedOut = 0;
    // Takes note of bucket 0 as m_ppFields holds it now.
    void NoteFirstBucket() noexcept {
        m_pFirstBucket = m_ppFields.empty() ? nullptr : m_ppFields[0].get();
        m_nFirstBucketEnd = m_pFirstBucket != nullptr ? m_nBucketSize : 0;
        SetNextFree(m_nNextFree);
    }
    Buckets<uint32_t> m_ppTotals;
    bool m_bTravelTime;
    bool m_bRouteDistance;
    bool m_bDestinationIndex;
    TotalWords m_Words = WordsOf(m_bTravelTime, m_bRouteDistance, m_bDestinationIndex);
    uint32_t m_nBucketSize = 50000;
    IndexDivisor m_Divisor{m_nBucketSize};
    uint16_t m_nBucketSlots = 0;
    uint16_t m_nBucketCount = 0;
    // The bytes of added buckets (fields and the arrays kept beside them) that Reset keeps for
    // the next search; m_ppFields[b] past the buckets in use holds a kept bucket or null.
    static constexpr size_t kKeptBucketBytes = searchmemory::kKeptFieldBuckets;
    // The tiles' runs, through a grid of tiles (routing/base/TileGrid.h): a region of 16 x 16
    // tiles of one country holds a cell per tile. A tile without runs is answered by an empty
    // cell or a missing region.
    static constexpr uint32_t kGridBits = 4;
    struct GridRegion {
        std::array<TileRuns, size_t{1} << (2 * kGridBits)> cells{};
    };
    using Grid = TileGrid<GridRegion, kGridBits, 4>;
    static uint64_t GridKey(const TileKey& key) noexcept {
        return Grid::RegionKey(key.country, key.tile);
    }
    // The tile's cell, or null when no region of the grid holds it.
    const TileRuns* CellOf(const TileKey& key);
    // The tile's cell, its grid region made when there is none; null when out of memory.
    TileRuns* MakeCell(const TileKey& key);
    // The fields past the last run whose cache lines are asked for ahead of the next run.
    static constexpr uint32_t kFieldsAhead = 8;
    // Room in the buckets for a run of n fields: 0, or AddBuckets' error.
    int32_t MakeRoom(uint32_t n);
    // Makes a new run's n fields, at of its bucket's, unreached, its totals 0 (destination
    // indexes -1), and asks for the fields after it, up to end, ahead of the next run.
    void ClearRun(CalcField* fields, uint32_t* totals, uint32_t at, uint32_t n,
                  uint32_t end) noexcept;
    // Counts a run of the side in the tile's group of tiles, for the memos of this epoch; while
    // there are none, a memo filled later takes the counts as they are then.
    void CountRun(const TileKey& key, uint8_t side) noexcept {
        if (m_bMemosOut) {
            ++m_nAllocations[side == 0 ? 0 : 1][MemoGroup(key)];
        }
    }
    // FindOrAllocateTile where the side has no run in the tile's cell and the run does not fit
    // in bucket 0: out of line.
    int32_t AllocateInCell(TileRuns& cell, const TileKey& key, uint32_t n, uint8_t side,
                           uint32_t& own, uint32_t& other);
    // Hands out the run of n fields of the tile's cell on side, in buckets with room for it.
    void HandOut(TileRuns& cell, const TileKey& key, uint32_t n, uint8_t side, uint32_t& first,
                 uint32_t& other, TileRunMemo* memo);
    // Empties the grid; the storage of the first regions stays for the next search.
    void ForgetTiles();
    // Ends every memo's validity (a new epoch).
    void ForgetMemos();
    // Whether a memo of this epoch still says what a lookup would: the counts of the tile's
    // group are read only for a side without a run. A count is compared in its low 31 bits: for
    // a memo to hold wrongly, its side would have to allocate 2^31 runs in the group within one
    // epoch (a side's second run in a tile begins a new one), on as many tiles, whose cells
    // alone would take 16 GB.
    bool MemoHolds(const TileKey& key, const TileRunMemo& memo) const noexcept {
        const uint32_t a = memo.sides[0];
        const uint32_t b = memo.sides[1];
        if (((a | b) & TileRunMemo::kNoRun) == 0) {
            return true;
        }
        const uint32_t group = MemoGroup(key);
        return ((a & TileRunMemo::kNoRun) == 0 || a == MemoWord(0, m_nAllocations[0][group])) &&
               ((b & TileRunMemo::kNoRun) == 0 || b == MemoWord(0, m_nAllocations[1][group]));
    }
    // A side's word of a memo: the run's first field, or kNoRun with the count's low 31 bits.
    static uint32_t MemoWord(uint32_t first, uint32_t allocations) noexcept {
        return first != 0 ? first : TileRunMemo::kNoRun | (allocations & ~TileRunMemo::kNoRun);
    }
    static uint32_t RunIn(uint32_t word) noexcept {
        return (word & TileRunMemo::kNoRun) == 0 ? word : 0;
    }
    // Fills the memo as a lookup of a tile of the group finds its runs now; a run that starts
    // past what a word keeps leaves it at epoch 0, which never holds.
    void Remember(TileRunMemo& memo, uint32_t side0, uint32_t side1, uint32_t group) noexcept {
        m_bMemosOut = true;
        const bool fits = side0 < TileRunMemo::kNoRun && side1 < TileRunMemo::kNoRun;
        memo.epoch = fits ? static_cast<uint32_t>(m_nEpoch) : 0;
        memo.sides[0] = MemoWord(side0, m_nAllocations[0][group]);
        memo.sides[1] = MemoWord(side1, m_nAllocations[1][group]);
    }
    // FindTile through a memo that does not hold: a lookup, which fills the memo.
    void FindTileAndRemember(const TileKey& key, uint8_t side, uint32_t& own, uint32_t& other,
                             TileRunMemo& memo);
    // The tiles fall into groups of 16 x 16 tiles (a grid region's), which repeat every 32 grid
    // regions in both directions: a memo of a tile where one side has no run holds until that
    // side allocates a run in the tile's group. The two sides of a search mostly grow far
    // apart, so one side's runs seldom end the memos of the other's front.
    static constexpr uint32_t kMemoGroupBits = 5;
    static constexpr uint32_t kMemoGroups = 1U << (2 * kMemoGroupBits);
    static uint32_t MemoGroup(const TileKey& key) noexcept {
        constexpr uint32_t mask = (1U << kMemoGroupBits) - 1;
        return ((key.tile >> (16 + kGridBits)) & mask) << kMemoGroupBits |
               ((key.tile >> kGridBits) & mask);
    }
    static constexpr size_t kMinGridSlots = 64;
    static constexpr size_t kKeptGridRegions = 256;
    Grid m_Grid{kMinGridSlots, kKeptGridRegions};
    int32_t m_nTiles = 0;
    // Memos hold while they carry the low 32 bits of the epoch, unique in the process, that
    // began when the runs were last forgotten (a memo lives for one search, in which the
    // process does not begin 2^32 epochs; no epoch has low bits 0, the empty memo's); the runs
    // allocated per side and group of tiles (counted on across epochs: a memo of an earlier epoch
    // does not hold whatever its counts), counted only once a memo of the epoch is filled
    // (m_bMemosOut): a memo holds while no run of its side is allocated in its group after it
    // was filled, which the counts from then on tell alike. Searches that replay their memo's
    // expansions fill no memo.
    uint64_t m_nEpoch = 0;
    std::array<std::array<uint32_t, kMemoGroups>, 2> m_nAllocations{};
    bool m_bMemosOut = false;
};

// Inline where the replays hand out their label runs: a new run is mostly a few fields, and
// the calls cost about as much as handing it out.
[[gnu::always_inline]] inline int32_t BucketCalcFieldAgency::MakeRoom(uint32_t n) {
    if (n > m_nBucketSize || m_nBucketCount == 0) {
        return Fail("Not enough memory to create dynamic array m_ppFields[m_nBucketCount].");
    }
    if (static_cast<uint64_t>(m_nNextFree) + n >
        static_cast<uint64_t>(m_nBucketCount) * m_nBucketSize) {
        return AddBuckets(1);
    }
    return routererr::Ok;
}

[[gnu::always_inline]] inline void BucketCalcFieldAgency::ClearRun(CalcField* fields,
                                                                   uint32_t* totals, uint32_t at,
                                                                   uint32_t n,
                                                                   uint32_t end) noexcept {
    // A field's 12 bytes as one 8-byte and one 4-byte store.
    static constexpr CalcField kUnreached{};
    CalcField* const run = fields + at;
    for (CalcField* field = run; field != run + n; ++field) {
        std::memcpy(static_cast<void*>(field), &kUnreached, sizeof(CalcField));
    }
    if (totals != nullptr) {
        // Times and distances 0, destination indexes -1.
        uint32_t* group = totals + size_t{at} * m_Words.count;
        std::fill_n(group, size_t{n} * m_Words.count, 0U);
        if (m_bDestinationIndex) {
            for (uint32_t k = 0; k < n; ++k, group += m_Words.count) {
                group[m_Words.destination] = UINT32_MAX;
            }
        }
    }
    // Runs are handed out one after the other, mostly a few fields at a time and far apart
    // in time: the fields the next run takes are asked into the processor's caches now, so
    // that filling it does not wait for memory (where they follow in this run's bucket).
    if (const uint32_t next = at + n; next + kFieldsAhead <= end) {
        const auto* ahead = reinterpret_cast<const char*>(&fields[next]);
        for (size_t byte = 0; byte < kFieldsAhead * sizeof(CalcField); byte += 64) {
            __builtin_prefetch(ahead + byte, 1);
        }
        __builtin_prefetch(ahead + kFieldsAhead * sizeof(CalcField) - 1, 1);
    }
}

[[gnu::always_inline]] inline void
BucketCalcFieldAgency::HandOut(TileRuns& cell, const TileKey& key, uint32_t n, uint8_t side,
                               uint32_t& first, uint32_t& other, TileRunMemo* memo) {
    const bool present = cell.side0 != 0 || cell.side1 != 0;
    const uint32_t start = m_nNextFree;
    int32_t& sideFirst = side == 0 ? cell.side0 : cell.side1;
    const bool replaced = sideFirst != 0;
    sideFirst = static_cast<int32_t>(start);
    const int32_t otherFirst = side == 0 ? cell.side1 : cell.side0;
    const TileRuns runs = cell;
    if (!present) {
        ++m_nTiles;
    }
    SetNextFree(start + n);
    const uint32_t bucket = m_Divisor.Quotient(start);
    const uint32_t at = start - bucket * m_nBucketSize;
    ClearRun(m_ppFields[bucket].get(), m_Words.count > 0 ? m_ppTotals[bucket].get() : nullptr, at,
             n, m_nBucketSize);
    if (replaced) {
        // A run made anew for a side that had one: no memo may keep the old one.
        ForgetMemos();
    }
    CountRun(key, side);
    const uint32_t group = MemoGroup(key);
    first = start;
    other = static_cast<uint32_t>(otherFirst);
    if (memo != nullptr) {
        // The memo now says what a lookup of the tile would.
        Remember(*memo, static_cast<uint32_t>(runs.side0), static_cast<uint32_t>(runs.side1),
                 group);
    }
}

[[gnu::always_inline]] inline int32_t
BucketCalcFieldAgency::FindOrAllocateTile(const TileKey& key, uint32_t n, uint8_t side,
                                          uint32_t& own, uint32_t& other) {
    GridRegion* region = m_Grid.Find(GridKey(key));
    if (region == nullptr) {
        // A tile of a region the grid does not have yet has no runs.
        return AllocateTile(key, n, side, own, other);
    }
    TileRuns& cell = region->cells[Grid::CellIndex(key.tile)];
    const TileRuns runs = cell;
    const int32_t ownFirst = side == 0 ? runs.side0 : runs.side1;
    const int32_t otherFirst = side == 0 ? runs.side1 : runs.side0;
    if (ownFirst != 0) {
        own = static_cast<uint32_t>(ownFirst);
        other = static_cast<uint32_t>(otherFirst);
        return routererr::Ok;
    }
    const uint32_t start = m_nNextFree;
    if (uint64_t{start} + n > m_nFirstBucketEnd) {
        return AllocateInCell(cell, key, n, side, own, other);
    }
    // Mostly the run fits in bucket 0, which is in use from Init on: HandOut without the
    // division, and without what a run made anew or a memo needs.
    (side == 0 ? cell.side0 : cell.side1) = static_cast<int32_t>(start);
    if (otherFirst == 0) {
        ++m_nTiles;
    }
    m_nNextFree = start + n;
    m_nFirstBucketHandedOut = start + n - 1;
    ClearRun(m_pFirstBucket, m_Words.count > 0 ? m_ppTotals[0].get() : nullptr, start, n,
             m_nFirstBucketEnd);
    CountRun(key, side);
    own = start;
    other = static_cast<uint32_t>(otherFirst);
    return routererr::Ok;
}

} // namespace rtg
