/*
 * Hands out contiguous runs of calc fields, with optional totals beside them, from equally sized
 * buckets, and keeps each run's first index in a grid cell per tile and side. Indexes run on
 * across the buckets from 1, and 0 stands for no run. Init makes bucket 0 and Reset empties the
 * store between searches. For a tile with turn chains, a caller counts the fields, allocates that
 * many and then has BuildChains write into them. The grid and the memos describe the same runs, so
 * whatever forgets or replaces runs must also start a new memo epoch.
 */
#include "routing/engine/search/BucketCalcFieldAgency.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <new>
#include <tuple>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr uint8_t kNodeBannedTurns = 0x10;
constexpr uint8_t kNodeConnections = 0x20;

template <typename T> std::unique_ptr<T[]> NewBucket(uint32_t size) {
    // The contents are left unset because ClearRun writes each field of a run before it is handed
    // out.
    return std::make_unique_for_overwrite<T[]>(size);
}

} // namespace

bool HasTurnChain(uint8_t nodeFlags) noexcept {
    // The second bit overrules the first: 0x10 gives a chain, while 0x20 and 0x30 give none.
    return (nodeFlags & kNodeBannedTurns) != 0 && (nodeFlags & kNodeConnections) == 0;
}

uint8_t RecordChainSource::NodeFlags(uint16_t node) const {
    uint8_t flags = 0;
    return m_Record.Node(node, flags) == 0 ? flags : 0;
}

uint8_t RecordChainSource::LinkReferenceCount(uint16_t node) const {
    NodeLinkList list;
    return m_Record.LinkList(node, list) == 0 ? list.count : 0;
}

ChainLinkReference RecordChainSource::LinkReference(uint16_t node, uint8_t k) const {
    NodeLinkList list;
    // The check on k keeps Reference within the list; a refused lookup gives link 0 with offset 0.
    if (m_Record.LinkList(node, list) != 0 || k >= list.count) {
        return {};
    }
    // The top two bits hold the tile offset code: a reference of 0x8005 has code 2.
    const uint16_t reference = list.Reference(k);
    return {static_cast<uint16_t>(reference & CalcField::kLinkIndexMask),
            static_cast<uint8_t>(reference >> 14)};
}

namespace {

// The chain counts and chains of either source: the record's through its calls, or a decoded
// block's read inline.
template <typename Source> uint32_t CountWithChains(const Source& tile, uint16_t nodeCount) {
    uint32_t count = nodeCount;
    for (uint16_t j = 0; j < nodeCount; ++j) {
        if (!HasTurnChain(tile.NodeFlags(j))) {
            continue;
        }
        // The first reference lives in the node's own field, so only the others need room. Ten
        // nodes, two of them restricted with 3 and 1 references, need 10 + 2 + 0 = 12 fields.
        // WriteChains has to apply the same conditions, or it would write past the run.
        if (const uint8_t references = tile.LinkReferenceCount(j); references > 1) {
            count += references - 1U;
        }
    }
    return count;
}

template <typename Source>
void WriteChains(const Source& tile, CalcField* base, uint16_t nodeCount, uint8_t side) {
    // Chain fields follow the node fields and are taken in node order. With 10 nodes, of which
    // only node 4 is restricted and has three references, node 4 gets step 10 - 4 = 6, field 10
    // gets step 1 and field 11 step 0.
    uint32_t next = nodeCount;
    for (uint16_t j = 0; j < nodeCount; ++j) {
        if (!HasTurnChain(tile.NodeFlags(j))) {
            continue;
        }
        const uint8_t count = tile.LinkReferenceCount(j);
        if (count == 0) {
            continue;
        }
        CalcField& own = base[j];
        const ChainLinkReference r0 = tile.LinkReference(j, 0);
        own.SetLinkReference(r0.linkIndex, r0.tileOffset);
        if (count == 1) {
            // A step of 0 ends the chain at the node's own field.
            own.SetChainStep(0);
            continue;
        }
        own.SetChainStep(static_cast<uint16_t>(next - j));
        for (uint8_t k = 1; k < count; ++k) {
            CalcField& chain = base[next];
            const ChainLinkReference r = tile.LinkReference(j, k);
            // The bits under 0x3000 stay as they were; the rest becomes the step to the next chain
            // field, which lies directly behind, or 0 at the last.
            chain.SetChainWord(
                static_cast<uint16_t>((chain.ChainWord() & 0x3000) | (k + 1 < count ? 1 : 0)));
            // Only the reached bit survives from the old word. The offset code goes to bits 12 and
            // 13, so code 3 adds 0x3000.
            chain.SetLinkWord(static_cast<uint16_t>((chain.LinkWord() & CalcField::kReachedBit) |
                                                    (r.linkIndex & CalcField::kLinkIndexMask) |
                                                    ((r.tileOffset & 3) << 12) |
                                                    (side != 0 ? CalcField::kSideBit : 0)));
            ++next;
        }
    }
}

} // namespace

uint32_t CalcFieldCountWithChains(const ChainSource& tile, uint16_t nodeCount) {
    return CountWithChains(tile, nodeCount);
}

uint32_t CalcFieldCountWithChains(const KeptChainSource& tile) {
    return CountWithChains(tile, tile.NodeCount());
}

int32_t TileOffset(uint32_t a, uint32_t b, uint8_t& code) {
    // Columns and rows are compared as 32-bit values, so adding 1 to 65535 does not wrap to 0.
    const uint32_t columnA = a >> 16;
    const uint32_t rowA = a & 0xFFFF;
    const uint32_t columnB = b >> 16;
    const uint32_t rowB = b & 0xFFFF;
    // The order of the arguments matters: a = 0x00050007 and b = 0x00040006 give code 2, while the
    // same pair swapped is an error. On an error, code is left unwritten.
    if (a == b) {
        code = 0;
    } else if (columnA == columnB + 1 && rowA == rowB) {
        code = 1;
    } else if (columnA == columnB + 1 && rowA == rowB + 1) {
        code = 2;
    } else if (columnA == columnB && rowA == rowB + 1) {
        code = 3;
    } else {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    return routererr::Ok;
}

BucketCalcFieldAgency::BucketCalcFieldAgency(bool storeTravelTime, bool storeRouteDistance,
                                             bool storeDestinationIndex)
    : m_bTravelTime(storeTravelTime), m_bRouteDistance(storeRouteDistance),
      m_bDestinationIndex(storeDestinationIndex) {
    ForgetMemos();
}

int32_t BucketCalcFieldAgency::Fail(const char* message) {
    LogText(kChannel, loglevel::Error, message);
    return routererr::OutOfMemory;
}

int32_t BucketCalcFieldAgency::Init(int32_t tileTableHint, uint16_t bucketSlots,
                                    uint32_t bucketSize) {
    // The old buckets and counters go first, so a return on failure further down leaves no index
    // valid.
    m_ppFields.clear();
    NoteFirstBucket();
    m_ppTotals.clear();
    m_nBucketCount = 0;
    m_nBucketSlots = 0;
    SetNextFree(1);
    ForgetMemos();
    const uint16_t slots = std::max<uint16_t>(bucketSlots, 1);
    try {
        m_ppFields.resize(slots);
    } catch (const std::bad_alloc&) {
        return Fail("Not enough memory to create dynamic array m_ppFields.");
    }
    try {
        m_ppTotals.resize(slots);
    } catch (const std::bad_alloc&) {
        return Fail(TotalsFailure(Failed::Array));
    }
    // A size of 0 is raised to 1 because IndexDivisor divides by it.
    m_nBucketSize = std::max<uint32_t>(bucketSize, 1);
    m_Divisor = IndexDivisor(m_nBucketSize);
    try {
        // Index 0 means no run and is never handed out, so a bucket size of 100 leaves 99 usable
        // fields in this bucket.
        m_ppFields[0] = std::make_unique<CalcField[]>(m_nBucketSize);
    } catch (const std::bad_alloc&) {
        return Fail("Not enough memory to create dynamic array m_ppFields.");
    }
    // Field reads bucket 0 through a cached pointer and end, which have to be renewed whenever
    // that bucket changes.
    NoteFirstBucket();
    m_nBucketCount = 1;
    m_nBucketSlots = slots;
    int32_t result = routererr::Ok;
    m_Words = WordsOf(m_bTravelTime, m_bRouteDistance, m_bDestinationIndex);
    try {
        m_ppTotals[0] = NewTotals();
    } catch (const std::bad_alloc&) {
        // The error is returned, yet the store stays usable for fields alone, with all three
        // totals switched off.
        result = Fail(TotalsFailure(Failed::Array));
        // No accessor hands out a missing array.
        m_bTravelTime = false;
        m_bRouteDistance = false;
        m_bDestinationIndex = false;
        m_Words = {};
    }
    // Twice the grid regions the hint's tiles fill, as a power of two.
    const size_t regions = static_cast<size_t>(std::max(tileTableHint, 1)) / Grid::kCells;
    // With 256 tiles to a region, a hint of 10000 fills 39 regions, and twice that, 78, rounds up
    // to 128 slots; a hint of 1000 stays at the minimum of 64.
    m_Grid.SetFirstSlots(std::bit_ceil(std::max(kMinGridSlots, 2 * regions)));
    ForgetTiles();
    return result;
}

int32_t BucketCalcFieldAgency::Reset(bool travelTime, bool routeDistance, bool destinationIndex) {
    // The first added buckets stay for the next search, whose runs overwrite every field
    // they hand out; the others and the totals the next search does not keep in the same
    // groups of words are freed.
    const TotalWords words = WordsOf(travelTime, routeDistance, destinationIndex);
    // Only the number of words per field decides a totals block's size, so going from travel time
    // alone to route distance alone reuses the blocks; ClearRun overwrites their old values.
    const bool regroup = words.count != m_Words.count;
    // With 1000 fields of 12 bytes and three totals each, a bucket weighs 1000 * (12 + 12) = 24000
    // bytes.
    const size_t perBucket = size_t{m_nBucketSize} * (sizeof(CalcField) + size_t{4} * words.count);
    size_t kept = 0;
    for (uint16_t b = 1; b < m_nBucketSlots; ++b) {
        if (m_ppFields[b] && kept + perBucket <= kKeptBucketBytes) {
            kept += perBucket;
        } else {
            m_ppFields[b].reset();
        }
        if (!m_ppFields[b] || regroup) {
            m_ppTotals[b].reset();
        }
    }
    // Set before any totals are made, because NewTotals sizes the block from m_Words and
    // TotalsFailure picks its message from the flags.
    m_bTravelTime = travelTime;
    m_bRouteDistance = routeDistance;
    m_bDestinationIndex = destinationIndex;
    m_Words = words;
    int32_t result = routererr::Ok;
    if (m_nBucketSlots > 0) {
        if (regroup) {
            m_ppTotals[0].reset();
        }
        try {
            if (!m_ppTotals[0]) {
                m_ppTotals[0] = NewTotals();
            }
        } catch (const std::bad_alloc&) {
            result = Fail(TotalsFailure(Failed::Array));
        }
        // Kept buckets stay in their slots but are not counted; AddBuckets takes them up again
        // from slot 1.
        m_nBucketCount = 1;
    }
    // Totals whose bucket could not be made stay off, so no accessor hands out a missing array.
    if (m_nBucketSlots == 0 || (words.count > 0 && !m_ppTotals[0])) {
        m_bTravelTime = false;
        m_bRouteDistance = false;
        m_bDestinationIndex = false;
        m_Words = {};
        for (uint16_t b = 0; b < m_nBucketSlots; ++b) {
            m_ppTotals[b].reset();
        }
    }
    // Runs, memos and grid cells are forgotten together: a memo or cell that survived would name
    // fields that the next search gives to another tile.
    SetNextFree(1);
    ForgetMemos();
    ForgetTiles();
    return result;
}

int32_t BucketCalcFieldAgency::AddBuckets(uint16_t k) {
    // Added in 32 bits so that the sum cannot wrap: 65530 buckets and 10 more give 65540, which is
    // refused before anything changes.
    const uint32_t need = static_cast<uint32_t>(m_nBucketCount) + k;
    if (need > UINT16_MAX) {
        return Fail("Not enough memory to create dynamic array ppTmpFields.");
    }
    if (m_nBucketSlots < need) {
        // The slots at least double, up to the 16-bit limit: 4 slots with 5 needed become 8, and
        // 40000 with 40001 needed become 65535.
        const auto slots = static_cast<uint16_t>(
            std::min<uint32_t>(UINT16_MAX, std::max<uint32_t>(2U * m_nBucketSlots, need)));
        try {
            m_ppFields.resize(slots);
        } catch (const std::bad_alloc&) {
            return Fail("Not enough memory to create dynamic array ppTmpFields.");
        }
        try {
            m_ppTotals.resize(slots);
        } catch (const std::bad_alloc&) {
            return Fail(TotalsFailure(Failed::Slots));
        }
        // Raised only after both arrays have grown, so a failure in the second leaves the old,
        // smaller count in force for both.
        m_nBucketSlots = slots;
    }
    for (uint16_t added = 0; added < k; ++added) {
        // A bucket kept from an earlier search is taken as it is: runs overwrite what they
        // hand out.
        const uint16_t b = m_nBucketCount;
        try {
            // Totals come before the fields, and the bucket is counted last. If the fields then
            // fail, these totals wait in their slot and the next attempt finds them.
            if (m_Words.count > 0 && !m_ppTotals[b]) {
                m_ppTotals[b] = NewTotals();
            }
        } catch (const std::bad_alloc&) {
            return Fail(TotalsFailure(Failed::Bucket));
        }
        try {
            if (!m_ppFields[b]) {
                m_ppFields[b] = NewBucket<CalcField>(m_nBucketSize);
                if (b == 0) {
                    NoteFirstBucket();
                }
            }
        } catch (const std::bad_alloc&) {
            return Fail("Not enough memory to create dynamic array m_ppFields[m_nBucketCount].");
        }
        // A run must lie in one bucket, so the rest of the previous one is skipped. With buckets
        // of 100 and next free index 95, a run of 10 starts at 100 and fields 95 to 99 stay
        // unused.
        SetNextFree(static_cast<uint32_t>(m_nBucketCount) * m_nBucketSize);
        ++m_nBucketCount;
    }
    return routererr::Ok;
}

const BucketCalcFieldAgency::TileRuns* BucketCalcFieldAgency::CellOf(const TileKey& key) {
    // A null result means that the grid lacks the region; a cell that is found may still hold 0
    // for both sides.
    const GridRegion* region = m_Grid.Find(GridKey(key));
    return region != nullptr ? &region->cells[Grid::CellIndex(key.tile)] : nullptr;
}

BucketCalcFieldAgency::TileRuns* BucketCalcFieldAgency::MakeCell(const TileKey& key) {
    try {
        return &m_Grid.FindOrMake(GridKey(key)).cells[Grid::CellIndex(key.tile)];
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void BucketCalcFieldAgency::ForgetTiles() {
    // The regions in use are emptied for the next search; those beyond the first few are freed.
    m_Grid.Clear();
    m_nTiles = 0;
}

void BucketCalcFieldAgency::ForgetMemos() {
    // The counter is shared by all stores of the process, so a memo filled by one store does not
    // match another's current epoch.
    static std::atomic<uint64_t> epochs{0};
    // A memo keeps the epoch's low 32 bits, and 0 there is the memo that never holds.
    do {
        m_nEpoch = ++epochs;
    } while (static_cast<uint32_t>(m_nEpoch) == 0);
    // With no memo of the new epoch filled yet, CountRun has nothing to count until Remember sets
    // this again.
    m_bMemosOut = false;
}

void BucketCalcFieldAgency::FindTile(const TileKey& key, uint8_t side, uint32_t& own,
                                     uint32_t& other) {
    const TileRuns* cell = CellOf(key);
    // Cells keep indexes as signed values; the cast gives back the unsigned index, also past 2^31
    // - 1.
    const auto a = static_cast<uint32_t>(cell != nullptr ? cell->side0 : 0);
    const auto b = static_cast<uint32_t>(cell != nullptr ? cell->side1 : 0);
    own = side == 0 ? a : b;
    other = side == 0 ? b : a;
}

void BucketCalcFieldAgency::FindTileAndRemember(const TileKey& key, uint8_t side, uint32_t& own,
                                                uint32_t& other, TileRunMemo& memo) {
    FindTile(key, side, own, other);
    // Remember takes side 0 before side 1, so own and other are put back in that order when the
    // search side is 1.
    Remember(memo, side == 0 ? own : other, side == 0 ? other : own, MemoGroup(key));
}

int32_t BucketCalcFieldAgency::AllocateTile(const TileKey& key, uint32_t n, uint8_t side,
                                            uint32_t& first, uint32_t& other, TileRunMemo* memo) {
    // Noted before MakeRoom, which may add a bucket and move the next free index; the path without
    // a cell puts both back.
    const uint32_t oldNextFree = m_nNextFree;
    const uint16_t oldBuckets = m_nBucketCount;
    if (const int32_t code = MakeRoom(n); code != routererr::Ok) {
        return code;
    }
    // A tile has runs exactly when its cell has a run on one side (runs start at 1).
    TileRuns* cell = MakeCell(key);
    if (cell == nullptr) {
        // Nothing of this run is handed out; the bucket added for it is given back.
        for (uint16_t b = oldBuckets; b < m_nBucketCount; ++b) {
            m_ppFields[b].reset();
            m_ppTotals[b].reset();
        }
        m_nBucketCount = oldBuckets;
        // Assigned directly, since NoteFirstBucket on the next line works out the handed-out part
        // of bucket 0 from it.
        m_nNextFree = oldNextFree;
        NoteFirstBucket(); // and what of it is handed out
        ForgetMemos();
        return Fail("Not enough memory to create the tile grid.");
    }
    // Room and cell are both secured by now, and HandOut has no failure of its own.
    HandOut(*cell, key, n, side, first, other, memo);
    return routererr::Ok;
}

int32_t BucketCalcFieldAgency::AllocateInCell(TileRuns& cell, const TileKey& key, uint32_t n,
                                              uint8_t side, uint32_t& own, uint32_t& other) {
    // The cell stays as it is when there is no room.
    if (const int32_t code = MakeRoom(n); code != routererr::Ok) {
        return code;
    }
    HandOut(cell, key, n, side, own, other, nullptr);
    return routererr::Ok;
}

void BucketCalcFieldAgency::BuildChains(const ChainSource& tile, uint32_t first, uint16_t nodeCount,
                                        uint8_t side) {
    // The run is contiguous, so the pointer to its first field reaches the chain fields as well.
    // An index that is not valid writes nothing and reports nothing.
    if (CalcField* base = Field(first); base != nullptr) {
        WriteChains(tile, base, nodeCount, side);
    }
}

void BucketCalcFieldAgency::BuildChains(const KeptChainSource& tile, uint32_t first, uint8_t side) {
    if (CalcField* base = Field(first); base != nullptr) {
        WriteChains(tile, base, tile.NodeCount(), side);
    }
}

uint32_t* BucketCalcFieldAgency::TravelTime(uint32_t index) noexcept {
    return TotalsOf(index).time;
}

uint32_t* BucketCalcFieldAgency::RouteDistance(uint32_t index) noexcept {
    return TotalsOf(index).distance;
}

int32_t* BucketCalcFieldAgency::DestinationIndex(uint32_t index) noexcept {
    return TotalsOf(index).destination;
}

std::unique_ptr<uint32_t[]> BucketCalcFieldAgency::NewTotals() const {
    // Null here means that no totals are kept; running out of memory shows as bad_alloc instead.
    if (m_Words.count == 0) {
        return nullptr;
    }
    return std::make_unique_for_overwrite<uint32_t[]>(size_t{m_nBucketSize} * m_Words.count);
}

const char* BucketCalcFieldAgency::TotalsFailure(Failed what) const noexcept {
    static constexpr const char* kMessages[3][3] = {
        {"Not enough memory to create dynamic array m_ppTravelTime.",
         "Not enough memory to create dynamic array m_ppTravelTime[m_nBucketCount].",
         "Not enough memory to create dynamic array ppTmpTravelTime."},
        {"Not enough memory to create dynamic array m_ppRouteDistance.",
         "Not enough memory to create dynamic array m_ppRouteDistance[m_nBucketCount].",
         "Not enough memory to create dynamic array ppTmpRouteDistance."},
        {"Not enough memory to create dynamic array m_ppDestinationIndex.",
         "Not enough memory to create dynamic array m_ppDestinationIndex[m_nBucketCount].",
         "Not enough memory to create dynamic array ppTmpDestinationIndex."},
    };
    // The first kept kind picks the row and the kind of failure the column: with route distance
    // and destination index kept, Failed::Bucket reads kMessages[1][1]. The final 0 serves a store
    // without totals, whose slot array can still fail to grow.
    const int kind = m_bTravelTime ? 0 : m_bRouteDistance ? 1 : m_bDestinationIndex ? 2 : 0;
    return kMessages[kind][static_cast<int>(what)];
}

} // namespace rtg
