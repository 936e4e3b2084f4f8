#include "routing/engine/search/MatrixExpansionMemo.h"

#include <algorithm>

namespace rtg {

void MatrixExpansionMemo::BeginRow(const Fingerprint& fingerprint) {
    if (!m_bStarted || !(fingerprint == m_Fingerprint)) {
        m_Keys.clear();
        m_NodeEntries.clear();
        m_Grid.Clear();
        m_Relaxations.clear();
        m_Chains.clear();
        m_Fingerprint = fingerprint;
        m_bStarted = true;
    }
    std::fill(m_RowRuns.begin(), m_RowRuns.end(), 0U);
}

void MatrixExpansionMemo::Forget() {
    m_Keys = {};
    m_NodeEntries = {};
    m_Grid.Release();
    m_Relaxations = {};
    m_Chains = {};
    m_RowRuns = {};
    m_bStarted = false;
}

uint32_t MatrixExpansionMemo::TileOf(const TileKey& key) {
    uint32_t& cell =
        m_Grid.FindOrMake(Grid::RegionKey(key.country, key.tile)).cells[Grid::CellIndex(key.tile)];
    if (cell != 0) {
        return cell - 1;
    }
    const auto tile = static_cast<uint32_t>(m_Keys.size());
    m_Keys.push_back(key);
    try {
        m_NodeEntries.emplace_back();
    } catch (...) {
        m_Keys.pop_back();
        throw;
    }
    cell = tile + 1;
    return tile;
}

void MatrixExpansionMemo::SetNodeEntry(uint32_t tile, uint16_t node, uint32_t entry) {
    std::vector<uint32_t>& nodes = m_NodeEntries[tile];
    if (node >= nodes.size()) {
        nodes.resize(size_t{node} + 1, kUnknown);
    }
    nodes[node] = entry;
}

uint32_t MatrixExpansionMemo::EndNode() {
    if (m_Relaxations.size() == m_nNodeFirst) {
        Relaxation none;
        none.flags = Relaxation::kNone;
        m_Relaxations.push_back(none);
    }
    m_Relaxations.back().flags |= Relaxation::kLast;
    return static_cast<uint32_t>(m_nNodeFirst) + 1;
}

void MatrixExpansionMemo::SetRowRun(uint32_t tile, uint32_t first) {
    if (tile >= m_RowRuns.size()) {
        m_RowRuns.resize(std::max<size_t>(size_t{tile} + 1, m_Keys.size()), 0U);
    }
    m_RowRuns[tile] = first;
}

size_t MatrixExpansionMemo::MemoryBytes() const {
    size_t bytes = m_Relaxations.capacity() * sizeof(Relaxation) +
                   m_Chains.capacity() * sizeof(ChainStep) +
                   m_RowRuns.capacity() * sizeof(uint32_t) + m_Keys.capacity() * sizeof(TileKey) +
                   m_Grid.Bytes() + m_NodeEntries.capacity() * sizeof(std::vector<uint32_t>);
    for (const std::vector<uint32_t>& nodes : m_NodeEntries) {
        bytes += nodes.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

} // namespace rtg
