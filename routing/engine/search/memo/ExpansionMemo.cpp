#include "routing/engine/search/memo/ExpansionMemo.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>

namespace rtg {

void ExpansionMemo::BeginRow(const Fingerprint& fingerprint) {
    if (!m_bStarted || !(fingerprint == m_Fingerprint)) {
        m_Tiles.clear();
        m_RowRuns.clear();
        m_RowRunTiles.clear();
        m_NodeEntries.clear();
        m_Grid.Clear();
        m_Relaxations.clear();
        m_Chains.clear();
        m_Fingerprint = fingerprint;
        m_bStarted = true;
        m_nOrderedTiles = 0;
        m_nOrderedRelaxations = 0;
        m_nNodesRecorded = 0;
    }
    // The last row's runs, before the tiles may be numbered anew.
    if (m_RowRunTiles.size() < m_RowRuns.size() / 4) {
        for (const uint32_t tile : m_RowRunTiles) {
            m_RowRuns[tile] = 0;
        }
    } else {
        std::fill(m_RowRuns.begin(), m_RowRuns.end(), 0U);
    }
    m_RowRunTiles.clear();
    const size_t tiles = m_Tiles.size() - m_nOrderedTiles;
    const size_t relaxations =
        m_Relaxations.size() - std::min(m_Relaxations.size(), m_nOrderedRelaxations);
    if (m_nRowsAhead >= kFewestRowsToOrder &&
        ((tiles >= kFewestNewTiles && tiles >= m_nOrderedTiles / 8) ||
         (relaxations >= kFewestNewRelaxations && relaxations >= m_nOrderedRelaxations / 8))) {
        CARTAVION_CHECK(m_Replays.None());
        if (std::vector<uint32_t> renumbered; NumberInMapOrder(renumbered)) {
            PlaceInMapOrder(renumbered);
        }
    }
}

void ExpansionMemo::Forget() {
    m_Tiles = {};
    m_RowRuns = {};
    m_RowRunTiles = {};
    m_NodeEntries = {};
    m_Grid.Release();
    m_Relaxations = {};
    m_Chains = {};
    m_bStarted = false;
    m_nOrderedTiles = 0;
    m_nOrderedRelaxations = 0;
    m_nNodesRecorded = 0;
}

namespace {

// The bits of a 16-bit value spread to the even bits of a 32-bit one.
uint32_t Spread(uint32_t v) {
    v = (v | v << 8) & 0x00FF00FFU;
    v = (v | v << 4) & 0x0F0F0F0FU;
    v = (v | v << 2) & 0x33333333U;
    v = (v | v << 1) & 0x55555555U;
    return v;
}

// A tile's place in map order: its country, then the Z order of its column and row.
uint64_t MapOrder(const TileKey& key) {
    return uint64_t{key.country} << 32 | Spread(key.tile >> 16) << 1 | Spread(key.tile & 0xFFFF);
}

} // namespace

bool ExpansionMemo::NumberInMapOrder(std::vector<uint32_t>& renumbered) {
    const size_t count = m_Tiles.size();
    std::vector<std::pair<uint64_t, uint32_t>> order;
    GrowingTable<MemoTile> tiles;
    try {
        order.resize(count);
        renumbered.resize(count);
        tiles.resize(count);
    } catch (const std::bad_alloc&) {
        return false; // the numbers stay as they are, only less well placed
    }
    for (size_t tile = 0; tile < count; ++tile) {
        order[tile] = {MapOrder(m_Tiles[tile].key), static_cast<uint32_t>(tile)};
    }
    std::sort(order.begin(), order.end());
    for (size_t now = 0; now < count; ++now) {
        const uint32_t old = order[now].second;
        renumbered[old] = static_cast<uint32_t>(now);
        tiles[now] = m_Tiles[old]; // with its node entries
    }
    for (ChainStep& step : m_Chains) {
        if ((step.flags & ChainStep::kEndsBefore) == 0) {
            step.tile = renumbered[step.tile];
        }
    }
    for (size_t now = 0; now < count; ++now) {
        const TileKey& key = tiles[now].key;
        // The region is there: the tile was numbered through it.
        m_Grid.Find(Grid::RegionKey(key.country, key.tile))->cells[Grid::CellIndex(key.tile)] =
            static_cast<uint32_t>(now) + 1;
    }
    m_Tiles.swap(tiles);
    m_nOrderedTiles = count;
    return true;
}

uint32_t ExpansionMemo::FindTile(const TileKey& key) const {
    const TileNumbers* numbers = m_Grid.Find(Grid::RegionKey(key.country, key.tile));
    const uint32_t cell = numbers != nullptr ? numbers->cells[Grid::CellIndex(key.tile)] : 0;
    return cell != 0 ? cell - 1 : kNoTile;
}

uint32_t ExpansionMemo::TileOf(const TileKey& key) {
    bool made = false;
    return TileOf(key, made);
}

uint32_t ExpansionMemo::NumberTile(const TileKey& key, uint32_t& cell) {
    const auto tile = static_cast<uint32_t>(m_Tiles.size());
    if (tile >= kMostTiles) {
        throw std::bad_alloc(); // no number left: as without room
    }
    GrowTable(m_Tiles, m_Tiles.size() + 1);
    m_Tiles.push_back({key});
    try {
        GrowTable(m_RowRuns, m_RowRuns.size() + 1);
        m_RowRuns.push_back(0);
    } catch (...) {
        m_Tiles.pop_back();
        throw;
    }
    try {
        if (m_RowRunTiles.capacity() < m_RowRuns.size()) {
            m_RowRunTiles.reserve(m_RowRuns.capacity());
        }
    } catch (...) {
        m_Tiles.pop_back();
        m_RowRuns.pop_back();
        throw;
    }
    cell = tile + 1;
    return tile;
}

void ExpansionMemo::SetNodeEntry(uint32_t tile, uint16_t node, uint32_t entry) {
    MemoTile& t = m_Tiles[tile];
    if (node >= t.nodes) {
        const size_t end = m_NodeEntries.size();
        if (t.nodes != 0 && t.firstNode + t.nodes == end) {
            // The tile's entries end the table: they grow in place.
            GrowTable(m_NodeEntries, end + (node + 1 - t.nodes));
            m_NodeEntries.resize(end + (node + 1 - t.nodes), kUnknown);
        } else {
            // Moved to the table's end with room for as many nodes again.
            const size_t nodes = std::max<size_t>(size_t{node} + 1, 2 * size_t{t.nodes});
            GrowTable(m_NodeEntries, end + nodes);
            m_NodeEntries.resize(end + nodes, kUnknown);
            std::copy_n(m_NodeEntries.begin() + t.firstNode, t.nodes,
                        m_NodeEntries.begin() + static_cast<std::ptrdiff_t>(end));
            t.firstNode = static_cast<uint32_t>(end);
            t.nodes = static_cast<uint32_t>(nodes);
        }
        if (t.firstNode + t.nodes != m_NodeEntries.size()) {
            t.nodes = static_cast<uint32_t>(m_NodeEntries.size() - t.firstNode);
        }
    }
    m_NodeEntries[t.firstNode + node] = entry;
}

uint32_t ExpansionMemo::EndNode() {
    if (!m_bNodeFits) {
        DropNode();
        return kNotRecorded;
    }
    if (m_Relaxations.size() == m_nNodeFirst) {
        Relaxation none;
        none.flags = Relaxation::kNone;
        if (m_Relaxations.size() == m_Relaxations.capacity()) {
            Grow(m_Relaxations);
        }
        m_Relaxations.push_back(KeptRelaxation::Of(none));
    }
    m_Relaxations.back().flags |= Relaxation::kLast;
    ++m_nNodesRecorded;
    return static_cast<uint32_t>(m_nNodeFirst) + 1;
}

size_t ExpansionMemo::MemoryBytes() const {
    size_t bytes = m_Relaxations.capacity() * sizeof(KeptRelaxation) +
                   m_Chains.capacity() * sizeof(ChainStep) + m_Tiles.capacity() * sizeof(MemoTile) +
                   (m_RowRuns.capacity() + m_RowRunTiles.capacity()) * sizeof(uint32_t) +
                   m_Grid.Bytes() + m_NodeEntries.capacity() * sizeof(uint32_t);
    return bytes;
}

size_t ExpansionMemo::TableGrowth() const {
    const auto growth = [this](const auto& table) {
        return (NextRoom(table.capacity()) - table.capacity()) * sizeof(table[0]);
    };
    // The runs' tiles take as much room as the runs. The grid takes a region, and its list of
    // regions and its table (made at its first size, then doubled at half full: less than four
    // slots a region of 16 bytes each) may double.
    const size_t regions = m_Grid.RegionCount() + 1;
    return growth(m_Tiles) + 2 * growth(m_RowRuns) + growth(m_NodeEntries) + sizeof(TileNumbers) +
           regions * sizeof(void*) + std::max(kGridFirstSlots, 4 * regions) * 2 * sizeof(uint64_t);
}

void ExpansionMemo::PlaceInMapOrder(const std::vector<uint32_t>& renumbered) {
    const auto renumber = [&renumbered](KeptRelaxation& r) {
        if ((r.flags & Relaxation::kNone) == 0) {
            r.tile = renumbered[r.tile];
        }
    };
    const size_t count = m_Relaxations.size();
    std::vector<KeptRelaxation, LargePageAllocator<KeptRelaxation>> placed;
    // The new entry of the expansion that began at each relaxation (0: not placed).
    std::vector<uint32_t> moved;
    bool room = (2 * count) * sizeof(KeptRelaxation) + m_Chains.size() * sizeof(ChainStep) <=
                kMostRecordedBytes;
    try {
        if (room) {
            placed.reserve(count);
            moved.assign(count, kUnknown);
        }
    } catch (const std::bad_alloc&) {
        room = false;
    }
    if (!room) {
        std::for_each(m_Relaxations.begin(), m_Relaxations.end(), renumber);
        return;
    }
    // The tiles are in map order now.
    for (const MemoTile& tile : m_Tiles) {
        for (uint32_t n = 0; n < tile.nodes; ++n) {
            uint32_t& entry = m_NodeEntries[tile.firstNode + n];
            if (entry == kUnknown || entry == kNotRecorded) {
                continue;
            }
            uint32_t& to = moved[entry - 1];
            if (to == kUnknown) {
                to = static_cast<uint32_t>(placed.size()) + 1;
                for (size_t r = entry - 1;; ++r) {
                    placed.push_back(m_Relaxations[r]); // within the room reserved
                    renumber(placed.back());
                    if ((m_Relaxations[r].flags & Relaxation::kLast) != 0) {
                        break;
                    }
                }
            }
            entry = to;
        }
    }
    // A target names the expansion a node entry gave, a relaxation's or a chain step's alike
    // (one no node names any more is looked up again); a passing relaxation keeps its chain.
    for (KeptRelaxation& r : placed) {
        if ((r.flags & Relaxation::kPasses) == 0 && r.target != kUnknown &&
            r.target != kNotRecorded) {
            r.target = moved[r.target - 1];
        }
    }
    for (ChainStep& step : m_Chains) {
        if (step.target != kUnknown && step.target != kNotRecorded) {
            step.target = moved[step.target - 1];
        }
    }
    m_Relaxations.swap(placed);
    m_nOrderedRelaxations = m_Relaxations.size();
}

} // namespace rtg
