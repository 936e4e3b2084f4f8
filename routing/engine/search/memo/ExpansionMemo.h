#pragma once
// ExpansionMemo: what the node expansions of a search found, for the searches after it with
// the same fingerprint: the later rows of one matrix calculation, and per side the leg record's
// later legs (LegExpansionMemo). Every row of a matrix runs with the same parameters, map data
// and direction, so the links a node's expansion takes, with their static prices, times,
// lengths and the labels they lead into, hold for every row: a later row replays them in place
// of walking the tiles again and applies only what depends on how the node was entered (the
// u-turn test and its cost). Nodes whose expansion depends on more than that (turn-restricted
// nodes, connection nodes) are marked and expanded fully in every row. The chain walk from a
// reached node that passes the search on is fixed by the link that reached it as well, and is
// recorded with that relaxation as a list of steps.
//
// Tiles are numbered in the order the memo meets them; a relaxation names its target by that
// number and the node's index, and each row finds the tile's label run once through the
// row's table. Once many tiles or expansions were met since, a row's start numbers the tiles
// anew in map order (Z order of their columns and rows, country by country) and moves the
// expansions into the order of their nodes' tiles, so that the records of neighbouring tiles
// and nodes, which a row's front reaches one after the other, lie together. A node's
// expansion is named by its first relaxation plus 1; its relaxations follow one another up to the
// one marked last. The memo holds only while the fingerprint given to BeginRow stays the same: a
// different one empties it. The matrix calculation makes one for a call and drops it after it;
// the leg record keeps one per side while its binding holds. One thread.

#include "kernel/network/SearchMemoryBudget.h"
#include "platform/base/Check.h"
#include "routing/base/BlockHashTable.h"
#include "routing/base/GrowingTable.h"
#include "routing/base/LargePageAllocator.h"
#include "routing/base/TileGrid.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace rtg {

class ExpansionMemo {
public:
    // One link the expansion of a node takes, as the recording search writes it.
    struct Relaxation {
        static constexpr uint8_t kListed = 0x01;     // the far node lists the link
        static constexpr uint8_t kRestricted = 0x02; // the far node has turn chains
        static constexpr uint8_t kPasses = 0x04;     // the far node passes the chain walk on
        static constexpr uint8_t kCounts = 0x08;     // the link counts towards the totals
        static constexpr uint8_t kAgainst = 0x10;    // driven against its stored direction
        static constexpr uint8_t kLast = 0x20;       // the node's last relaxation
        static constexpr uint8_t kNone = 0x40;       // the mark of a node without relaxations
        // kPasses is not known yet: the replay looks the first time the relaxation improves.
        static constexpr uint8_t kPassesUnknown = 0x80;

        int32_t cost = 0;       // the link's static cost
        int32_t timeMs = 0;     // its static travel time
        uint32_t tile = 0;      // the far node's tile number in the memo
        uint32_t target = 0;    // NodeEntry of the far node as last seen (kUnknown: look)
        uint32_t chain = 0;     // with kPasses: the chain walk on (ChainEntry)
        uint16_t node = 0;      // the far node's index in its tile
        uint16_t reference = 0; // the link's reference in the expanded node's list
        uint16_t link = 0;      // the link's index as the far node's field keeps it
        uint16_t length = 0;    // metres
        uint16_t country = 0;   // the far node's country index
        uint8_t offset = 0;     // the link's tile offset seen from the far node
        uint8_t flags = 0;
    };
    // A relaxation as the memo keeps it: the same fields, narrower. A node with a relaxation
    // whose travel time, country, link or offset does not fit is not recorded (expanded fully
    // in every row). Tile numbers stay below kMostTiles. Of target and chain only the one the
    // relaxation uses is kept: the chain with kPasses, else the target (both 0 while unknown).
    struct KeptRelaxation {
        static constexpr uint32_t kMostTimeMs = (uint32_t{1} << 24) - 1; // about 4.6 hours
        static constexpr uint16_t kMostCountry = UINT8_MAX;
        static constexpr uint16_t kMostLink = (1U << 14) - 1;
        static constexpr uint8_t kMostOffset = 3;

        int32_t cost;
        uint32_t timeMs : 24;
        uint32_t country : 8;
        uint32_t tile : 24;
        uint32_t flags : 8;
        union {
            uint32_t target;
            uint32_t chain;
        };
        uint16_t node;
        uint16_t reference;
        uint16_t link : 14;
        uint16_t offset : 2;
        uint16_t length;

        // Whether the relaxation's fields fit.
        static bool Fits(const Relaxation& r) {
            return r.timeMs >= 0 && static_cast<uint32_t>(r.timeMs) <= kMostTimeMs &&
                   r.country <= kMostCountry && r.link <= kMostLink && r.offset <= kMostOffset &&
                   r.tile < kMostTiles;
        }
        // The relaxation as kept; it fits. Made whole in registers: a record written field by
        // field into the memo would read each word of memory just reached before writing it.
        static KeptRelaxation Of(const Relaxation& r) {
            KeptRelaxation k{};
            k.cost = r.cost;
            k.timeMs = static_cast<uint32_t>(r.timeMs) & kMostTimeMs;
            k.country = r.country & kMostCountry;
            k.tile = r.tile & (kMostTiles - 1);
            k.flags = r.flags;
            k.target = (r.flags & Relaxation::kPasses) != 0 ? r.chain : r.target;
            k.node = r.node;
            k.reference = r.reference;
            k.link = r.link & kMostLink;
            k.offset = r.offset & kMostOffset;
            k.length = r.length;
            return k;
        }
    };
    static_assert(sizeof(KeptRelaxation) == 24, "eight relaxations to three cache lines");
    // The memo numbers fewer tiles than this.
    static constexpr uint32_t kMostTiles = uint32_t{1} << 24;
    // The cost of a leg record's relaxation not priced yet: the u-turn that the entry of a
    // node's first expansion may not take, written with its reference alone (and the node's
    // own tile) for the first replay whose entry takes it to price; and of one priced so and
    // found not drivable, which every replay passes over.
    static constexpr int32_t kUnpricedCost = INT32_MIN;
    static constexpr int32_t kUndrivableCost = INT32_MIN + 1;
    // One step of a chain walk from the node a relaxation reached: the link on to the next
    // node, the walk's end before it or on it.
    struct ChainStep {
        static constexpr uint8_t kCounts = 0x01;       // the link counts towards the totals
        static constexpr uint8_t kAgainst = 0x02;      // driven against its stored direction
        static constexpr uint8_t kRestricted = 0x04;   // the next node has turn chains
        static constexpr uint8_t kUTurn = 0x08;        // the step leaves a turn-restricted node
        static constexpr uint8_t kPasses = 0x10;       // the walk goes on from the next node
        static constexpr uint8_t kEndsBefore = 0x20;   // no way on: the walk ends, nothing read
        static constexpr uint8_t kEndsUnlisted = 0x40; // the next node does not list the link

        int32_t cost = 0; // the link's cost with the turn's
        int32_t timeMs = 0;
        uint32_t tile = 0;   // the next node's tile in the memo
        uint32_t target = 0; // NodeEntry of the next node as last seen
        uint16_t node = 0;
        uint16_t link = 0; // the next node's reference of the link
        uint16_t length = 0;
        uint8_t offset = 0;
        uint8_t flags = 0;
    };
    // What a relaxation's chain holds: not walked yet, walked fully in every row (too long),
    // or the first step's index plus 1; the steps follow one another up to one that ends.
    static constexpr uint32_t kChainUnknown = 0;
    static constexpr uint32_t kChainNotRecorded = UINT32_MAX;
    // The longest walk recorded.
    static constexpr size_t kLongestChain = 4096;

    // What NodeEntry holds for a node: not met yet, expanded fully in every row, or else its
    // expansion (the first relaxation's index plus 1).
    static constexpr uint32_t kUnknown = 0;
    static constexpr uint32_t kNotRecorded = UINT32_MAX;

    // A heap element's word for a node: its expansion when known, else its tile (plus 1, with
    // the top bit set); 0 for nothing known.
    static constexpr uint32_t kTileBit = 0x80000000U;
    static uint32_t ExpansionWord(uint32_t entry) { return entry; }
    static uint32_t TileWord(uint32_t tile) { return (tile + 1) | kTileBit; }

    // The conditions the recorded expansions were made under.
    struct Fingerprint {
        uint64_t settings = 0; // the router's settings serial
        const void* map = nullptr;
        uint8_t side = 0;
        bool operator==(const Fingerprint&) const = default;
    };

    // Starts a row: empties the memo when the fingerprint differs from the recorded one's and
    // forgets the label runs of the last row. The tiles may get new numbers and the expansions
    // new places then (map order): tile numbers and expansion entries kept from before a row
    // name other tiles and expansions or none in it, while every relaxation, chain step and node
    // entry the memo holds follows its tile and expansion.
    void BeginRow(const Fingerprint& fingerprint);
    // The tiles or relaxations recorded since the last ordering past which a row's start orders
    // them anew: at least this many, and an eighth of those ordered then.
    static constexpr size_t kFewestNewTiles = 64;
    static constexpr size_t kFewestNewRelaxations = 1024;
    // The rows of the calculation still to run, the next one included (unknown: many). The
    // ordering takes about as long as a row or two and the rows after it gain from it: it is
    // done only while at least kFewestRowsToOrder rows are ahead.
    void SetRowsAhead(uint32_t rows) { m_nRowsAhead = rows; }
    static constexpr uint32_t kFewestRowsToOrder = 8;

    // Empties the memo and frees what it holds; the next BeginRow starts recording again.
    void Forget();

    // The memo's number of the tile, given one when it has none (may throw std::bad_alloc,
    // leaving the memo as it was); made tells whether it was given one now. Inline where the
    // tile has its number, for the recording expansion, which asks once a relaxation; the form
    // without made is out of line, so that a replay's code around it stays small.
    uint32_t TileOf(const TileKey& key, bool& made) {
        uint32_t& cell = m_Grid.FindOrMake(Grid::RegionKey(key.country, key.tile))
                             .cells[Grid::CellIndex(key.tile)];
        made = cell == 0;
        return cell != 0 ? cell - 1 : NumberTile(key, cell);
    }
    uint32_t TileOf(const TileKey& key);
    // The memo's number of the tile, kNoTile when it has none.
    static constexpr uint32_t kNoTile = UINT32_MAX;
    uint32_t FindTile(const TileKey& key) const;
    const TileKey& KeyOf(uint32_t tile) const { return m_Tiles[tile].key; }
    uint32_t NodeEntry(uint32_t tile, uint16_t node) const {
        const MemoTile& t = m_Tiles[tile];
        return node < t.nodes ? m_NodeEntries[t.firstNode + node] : kUnknown;
    }
    // May throw std::bad_alloc, leaving the memo as it was.
    void SetNodeEntry(uint32_t tile, uint16_t node, uint32_t entry);
    // The tiles the memo has numbered.
    uint32_t TileCount() const { return static_cast<uint32_t>(m_Tiles.size()); }

    // The bytes of relaxations and chain steps past which nothing more is recorded: the nodes
    // met after that are expanded fully in every row (a region of some ten million nodes).
    static constexpr size_t kMostRecordedBytes = searchmemory::kMatrixMemo;
    // A lower bound in place of kMostRecordedBytes, for a memo kept beside others.
    void SetMostRecordedBytes(size_t bytes) { m_nMostRecordedBytes = bytes; }
    // The bytes of the relaxations and chain steps recorded.
    size_t RecordedBytes() const {
        return m_Relaxations.size() * sizeof(KeptRelaxation) + m_Chains.size() * sizeof(ChainStep);
    }
    // The tiles a node and the chain walks from its far nodes may still number once the memo
    // is full (TileOf numbers none past kMostTiles).
    static constexpr uint32_t kTilesAfterFull = 1U << 16;
    // Whether the memo takes no more expansions or chains.
    bool Full() const {
        return RecordedBytes() >= m_nMostRecordedBytes ||
               m_Relaxations.size() + 256 >= kTileBit - 1 ||
               m_Tiles.size() + kTilesAfterFull >= kMostTiles;
    }
    // Recording: the relaxations appended between BeginNode and EndNode are the node's.
    void BeginNode() {
        m_nNodeFirst = m_Relaxations.size();
        m_bNodeFits = true;
    }
    // Takes no relaxation while a replay runs (the replay holds pointers into them).
    void Add(const Relaxation& relaxation) {
        CARTAVION_CHECK(m_Replays.None());
        if (!KeptRelaxation::Fits(relaxation)) {
            m_bNodeFits = false;
            return;
        }
        const KeptRelaxation kept = KeptRelaxation::Of(relaxation);
        if (m_Relaxations.size() == m_Relaxations.capacity()) {
            Grow(m_Relaxations);
        }
        m_Relaxations.push_back(kept);
    }
    // The entry for NodeEntry of the node just recorded: kNotRecorded, with its relaxations
    // dropped, when one of them did not fit.
    uint32_t EndNode();
    // The node expansions recorded since the memo was last emptied.
    uint64_t NodesRecorded() const { return m_nNodesRecorded; }
    // Drops the relaxations appended since BeginNode (a node whose record did not end).
    void DropNode() {
        m_Relaxations.erase(m_Relaxations.begin() + static_cast<std::ptrdiff_t>(m_nNodeFirst),
                            m_Relaxations.end());
    }

    // The first relaxation of an expansion; the ones after it up to the last are the node's.
    KeptRelaxation* Expansion(uint32_t entry) { return &m_Relaxations[entry - 1]; }
    // Open while a replay walks the relaxations of an expansion: Add is not called then
    // (checked where checks are compiled; elsewhere nothing).
    class Replay {
    public:
        explicit Replay(ExpansionMemo& memo) : m_Memo(memo) { m_Memo.m_Replays.Open(); }
        ~Replay() { m_Memo.m_Replays.Close(); }
        Replay(const Replay&) = delete;
        Replay& operator=(const Replay&) = delete;

    private:
        ExpansionMemo& m_Memo;
    };
    // Recording a chain: the steps appended after BeginChain; Chain names them.
    uint32_t BeginChain() { return static_cast<uint32_t>(m_Chains.size()) + 1; }
    void AddStep(const ChainStep& step) {
        if (m_Chains.size() == m_Chains.capacity()) {
            Grow(m_Chains);
        }
        m_Chains.push_back(step);
    }
    // Drops the steps of an unfinished chain.
    void DropChain(uint32_t chain) { m_Chains.resize(chain - 1); }
    ChainStep* Chain(uint32_t chain) { return &m_Chains[chain - 1]; }
    // Asks for an expansion's first relaxations to be brought into the caches.
    void Prefetch(uint32_t entry) const {
        if (entry - 1 >= m_Relaxations.size()) {
            return; // a name from before the memo was forgotten
        }
        const auto* at = reinterpret_cast<const char*>(&m_Relaxations[entry - 1]);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
    }

    // The same into the outer caches only, for an expansion replayed later.
    void PrefetchFar(uint32_t entry) const {
        // Compared in bytes: the count of relaxations would take a division.
        if (size_t{entry - 1} * sizeof(KeptRelaxation) >=
            m_Relaxations.size() * sizeof(KeptRelaxation)) {
            return;
        }
        const auto* at = reinterpret_cast<const char*>(&m_Relaxations[entry - 1]);
        __builtin_prefetch(at, 0, 1);
        __builtin_prefetch(at + 64, 0, 1);
    }

    // Asks for the first steps of the chain walks an expansion's relaxations have recorded
    // (its relaxations are read).
    void PrefetchChains(uint32_t entry) const {
        if (entry - 1 >= m_Relaxations.size()) {
            return;
        }
        for (const KeptRelaxation* r = &m_Relaxations[entry - 1];
             (r->flags & Relaxation::kNone) == 0; ++r) {
            if ((r->flags & Relaxation::kPasses) != 0 && r->chain != kChainUnknown &&
                r->chain != kChainNotRecorded) {
                __builtin_prefetch(&m_Chains[r->chain - 1]);
            }
            if ((r->flags & Relaxation::kLast) != 0) {
                break;
            }
        }
    }

    // The row's first field index of the tile's label run on the row's side (0: not known
    // yet in this row).
    uint32_t RowRun(uint32_t tile) const { return m_RowRuns[tile]; }
    void SetRowRun(uint32_t tile, uint32_t first) {
        uint32_t& run = m_RowRuns[tile];
        if (run == 0 && first != 0) {
            m_RowRunTiles.push_back(tile); // within the room TileOf reserved
        }
        run = first;
    }
    // The fields of the tile's label run when a fresh run needs nothing but its size (the
    // tile has no turn chains to write into it): a row allocates it without reading the
    // tile. 0: not known.
    uint32_t FreshRunSize(uint32_t tile) const { return m_Tiles[tile].freshRunSize; }
    void SetFreshRunSize(uint32_t tile, uint32_t size) { m_Tiles[tile].freshRunSize = size; }

    // The bytes the memo holds.
    size_t MemoryBytes() const;
    // The bytes the next growth of each of its tables adds.
    size_t TableGrowth() const;
    // The entries from which a table grows by an eighth of its room rather than doubling.
    static constexpr size_t kLargeTable = 4096;

private:
    // Room for more records in a full vector: twice as many while far from the recorded bytes'
    // bound, about the bound near it and an eighth more past it, so that the room a memo holds
    // near its bound is about what it recorded (a doubling would leave up to half of it unused).
    template <typename Records> void Grow(Records& records) {
        using Record = typename Records::value_type;
        const size_t size = records.size();
        const size_t most = m_nMostRecordedBytes / sizeof(Record);
        const size_t twice = std::max<size_t>(2 * size, 16);
        records.reserve(twice <= most ? twice : std::max(most, size + size / 8 + 16));
    }
    // The room of a table (tiles, row runs, node entries) that must hold at least `size`:
    // twice as much, but in a memo with a lower bound than kMostRecordedBytes (one kept beside
    // others) an eighth more once large (from kLargeTable entries), so that one growth adds
    // little to it (TableGrowth).
    template <typename Table> void GrowTable(Table& table, size_t size) const {
        if (size > table.capacity()) {
            table.reserve(std::max(size, NextRoom(table.capacity())));
        }
    }
    size_t NextRoom(size_t capacity) const {
        return capacity < kLargeTable || m_nMostRecordedBytes >= kMostRecordedBytes
                   ? std::max<size_t>(2 * capacity, 16)
                   : capacity + capacity / 8;
    }

    // The memo's tile numbers, each plus 1 (0: a tile it has not met).
    struct TileNumbers {
        std::array<uint32_t, size_t{1} << 8> cells{};
    };
    using Grid = TileGrid<TileNumbers, 4>;
    static_assert(sizeof(TileNumbers) == Grid::kCells * sizeof(uint32_t), "a cell per tile");
    // The open replays, counted where checks are compiled.
    struct ReplayCount {
        uint32_t open = 0;
        void Open() { ++open; }
        void Close() { --open; }
        bool None() const { return open == 0; }
    };
    struct NoCount {
        void Open() {}
        void Close() {}
        bool None() const { return true; }
    };

    // What the memo knows of a tile.
    struct MemoTile {
        TileKey key;
        uint32_t freshRunSize = 0;
        // The tile's node entries: m_NodeEntries from firstNode on, for its nodes below nodes.
        uint32_t firstNode = 0;
        uint32_t nodes = 0;
    };

    // Gives a tile the memo has not met the next number and writes it, plus 1, to its cell.
    [[gnu::noinline]] uint32_t NumberTile(const TileKey& key, uint32_t& cell);
    // Numbers the tiles in map order and moves every tile number the memo holds but the
    // relaxations' with them, giving each old number's new one; false, with nothing changed,
    // without memory for that.
    bool NumberInMapOrder(std::vector<uint32_t>& renumbered);
    // Places the expansions in the order of their nodes' tiles and, within a tile, of the
    // nodes, with their tiles' new numbers, and moves every entry the memo holds with them.
    // Expansions that no node names are dropped. They stay where they are, given the new
    // numbers there, when a copy of them would not fit in the memo's bytes.
    void PlaceInMapOrder(const std::vector<uint32_t>& renumbered);

    Fingerprint m_Fingerprint;
    bool m_bStarted = false;
    // The tables grow through realloc (GrowingTable): a memo kept beside others grows them by
    // an eighth at a time, which a vector would pay for by copying each entry about eight times.
    GrowingTable<MemoTile> m_Tiles;
    // The row's label run of each tile, apart from the rest, so that the runs a row's front
    // reads per relaxation lie dense.
    GrowingTable<uint32_t> m_RowRuns;
    // The tiles whose run the row set: a row's start clears only theirs, so that a row costs
    // what it reaches, however many tiles the memo holds.
    GrowingTable<uint32_t> m_RowRunTiles;
    // The tiles numbered and the relaxations placed in map order the last time (the others
    // follow in the order met).
    size_t m_nOrderedTiles = 0;
    size_t m_nOrderedRelaxations = 0;
    uint32_t m_nRowsAhead = UINT32_MAX;
    // Every tile's node entries in one table (see MemoTile); a tile whose nodes outgrow their
    // place moves them to the table's end.
    GrowingTable<uint32_t> m_NodeEntries;
    size_t m_nMostRecordedBytes = kMostRecordedBytes;
    static constexpr size_t kGridFirstSlots = 64;
    Grid m_Grid{kGridFirstSlots, SIZE_MAX};
    // The records are read at random, row after row: on large pages where the kernel gives them.
    std::vector<KeptRelaxation, LargePageAllocator<KeptRelaxation>> m_Relaxations;
    std::vector<ChainStep, LargePageAllocator<ChainStep>> m_Chains;
    size_t m_nNodeFirst = 0;
    bool m_bNodeFits = true;
    uint64_t m_nNodesRecorded = 0;
    [[no_unique_address]] std::conditional_t<platform::base::kChecks, ReplayCount, NoCount>
        m_Replays;
};

} // namespace rtg
