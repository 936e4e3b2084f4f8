#include "routing/engine/search/MatrixExpansionMemo.h"

#include <algorithm>

namespace rtg {

void MatrixExpansionMemo::BeginRow(const Fingerprint& fingerprint) {
    if (!m_bStarted || !(fingerprint == m_Fingerprint)) {
        m_Tiles.clear();
        m_TileNumbers.clear();
        m_Nodes.clear();
        m_Relaxations.clear();
        m_Fingerprint = fingerprint;
        m_bStarted = true;
    }
    std::fill(m_RowBlocks.begin(), m_RowBlocks.end(), 0U);
}

uint32_t MatrixExpansionMemo::TileOf(const TileKey& key) {
    const auto [found, inserted] =
        m_TileNumbers.try_emplace(Key(key), static_cast<uint32_t>(m_Tiles.size()));
    if (inserted) {
        m_Tiles.push_back(Tile{key, {}});
    }
    return found->second;
}

void MatrixExpansionMemo::SetNodeEntry(uint32_t tile, uint16_t node, uint32_t entry) {
    std::vector<uint32_t>& nodes = m_Tiles[tile].nodes;
    if (node >= nodes.size()) {
        nodes.resize(size_t{node} + 1, kUnknown);
    }
    nodes[node] = entry;
}

uint32_t MatrixExpansionMemo::EndNode() {
    m_Nodes.push_back(
        NodeExpansion{m_nNodeFirst, static_cast<uint32_t>(m_Relaxations.size()) - m_nNodeFirst});
    return static_cast<uint32_t>(m_Nodes.size());
}

void MatrixExpansionMemo::SetRowBlock(uint32_t tile, uint32_t first) {
    if (tile >= m_RowBlocks.size()) {
        m_RowBlocks.resize(std::max<size_t>(size_t{tile} + 1, m_Tiles.size()), 0U);
    }
    m_RowBlocks[tile] = first;
}

size_t MatrixExpansionMemo::MemoryBytes() const {
    size_t bytes = m_Relaxations.capacity() * sizeof(Relaxation) +
                   m_Nodes.capacity() * sizeof(NodeExpansion) +
                   m_RowBlocks.capacity() * sizeof(uint32_t) + m_Tiles.capacity() * sizeof(Tile);
    for (const Tile& tile : m_Tiles) {
        bytes += tile.nodes.capacity() * sizeof(uint32_t);
    }
    // The tile numbers' table: a node per tile and the bucket array.
    bytes += m_TileNumbers.size() * (sizeof(uint64_t) + sizeof(uint32_t) + 2 * sizeof(void*)) +
             m_TileNumbers.bucket_count() * sizeof(void*);
    return bytes;
}

} // namespace rtg
