/*
 * Keeps node expansions and chains from one matrix row to the next while the fingerprint stays the
 * same. TileOf numbers the tiles, and that number indexes both m_Tiles and m_NodeEntries, which
 * must stay equally long.
 */
#include "routing/engine/search/MatrixExpansionMemo.h"

#include <algorithm>

namespace rtg {

void MatrixExpansionMemo::BeginRow(const Fingerprint& fingerprint) {
    if (!m_bStarted || !(fingerprint == m_Fingerprint)) {
        m_Tiles.clear();
        m_NodeEntries.clear();
        m_Grid.Clear();
        m_Relaxations.clear();
        m_Chains.clear();
        m_Fingerprint = fingerprint;
        m_bStarted = true;
    }
    // Runs belong to a single row, so they are reset even when the recorded expansions are kept.
    for (MemoTile& tile : m_Tiles) {
        tile.rowRun = 0;
    }
}

void MatrixExpansionMemo::Forget() {
    m_Tiles = {};
    m_NodeEntries = {};
    m_Grid.Release();
    m_Relaxations = {};
    m_Chains = {};
    // Makes the next BeginRow start afresh, whatever its fingerprint.
    m_bStarted = false;
}

uint32_t MatrixExpansionMemo::TileOf(const TileKey& key) {
    uint32_t& cell =
        m_Grid.FindOrMake(Grid::RegionKey(key.country, key.tile)).cells[Grid::CellIndex(key.tile)];
    // Cells hold the tile number plus one, as 0 means not numbered yet: tile 0 is stored as 1.
    if (cell != 0) {
        return cell - 1;
    }
    const auto tile = static_cast<uint32_t>(m_Tiles.size());
    m_Tiles.push_back({key});
    try {
        m_NodeEntries.emplace_back();
    } catch (...) {
        m_Tiles.pop_back();
        throw;
    }
    // Set last, so that a failed allocation leaves the cell at 0 and a later call tries again.
    cell = tile + 1;
    return tile;
}

void MatrixExpansionMemo::SetNodeEntry(uint32_t tile, uint16_t node, uint32_t entry) {
    std::vector<uint32_t>& nodes = m_NodeEntries[tile];
    if (node >= nodes.size()) {
        // Nodes skipped over become kUnknown: node 9 in an empty table makes ten entries.
        nodes.resize(size_t{node} + 1, kUnknown);
    }
    nodes[node] = entry;
}

uint32_t MatrixExpansionMemo::EndNode() {
    // A node without relaxations gets a placeholder, so a replay always finds an entry to stop at.
    if (m_Relaxations.size() == m_nNodeFirst) {
        Relaxation none;
        none.flags = Relaxation::kNone;
        m_Relaxations.push_back(none);
    }
    m_Relaxations.back().flags |= Relaxation::kLast;
    return static_cast<uint32_t>(m_nNodeFirst) + 1;
}

size_t MatrixExpansionMemo::MemoryBytes() const {
    size_t bytes = m_Relaxations.capacity() * sizeof(Relaxation) +
                   m_Chains.capacity() * sizeof(ChainStep) + m_Tiles.capacity() * sizeof(MemoTile) +
                   m_Grid.Bytes() + m_NodeEntries.capacity() * sizeof(std::vector<uint32_t>);
    for (const std::vector<uint32_t>& nodes : m_NodeEntries) {
        bytes += nodes.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

} // namespace rtg
