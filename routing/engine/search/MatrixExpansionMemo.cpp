#include "routing/engine/search/MatrixExpansionMemo.h"

#include <algorithm>

namespace rtg {

namespace {

uint32_t Home(uint64_t key, size_t size) {
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) &
           static_cast<uint32_t>(size - 1);
}

} // namespace

void MatrixExpansionMemo::BeginRow(const Fingerprint& fingerprint) {
    if (!m_bStarted || !(fingerprint == m_Fingerprint)) {
        m_Keys.clear();
        m_NodeEntries.clear();
        m_Table.clear();
        m_Relaxations.clear();
        m_Chains.clear();
        m_Fingerprint = fingerprint;
        m_bStarted = true;
    }
    std::fill(m_RowBlocks.begin(), m_RowBlocks.end(), 0U);
}

void MatrixExpansionMemo::Forget() {
    m_Keys = {};
    m_NodeEntries = {};
    m_Table = {};
    m_Relaxations = {};
    m_Chains = {};
    m_RowBlocks = {};
    m_bStarted = false;
}

uint32_t MatrixExpansionMemo::TileOf(const TileKey& key) {
    const uint64_t wanted = Key(key);
    if (2 * (m_Keys.size() + 1) > m_Table.size()) {
        std::vector<Slot> grown(std::max<size_t>(1024, 2 * m_Table.size()));
        for (const Slot& slot : m_Table) {
            if (slot.tile == UINT32_MAX) {
                continue;
            }
            uint32_t i = Home(slot.key, grown.size());
            while (grown[i].tile != UINT32_MAX) {
                i = (i + 1) & static_cast<uint32_t>(grown.size() - 1);
            }
            grown[i] = slot;
        }
        m_Table.swap(grown);
    }
    uint32_t i = Home(wanted, m_Table.size());
    while (m_Table[i].tile != UINT32_MAX) {
        if (m_Table[i].key == wanted) {
            return m_Table[i].tile;
        }
        i = (i + 1) & static_cast<uint32_t>(m_Table.size() - 1);
    }
    const auto tile = static_cast<uint32_t>(m_Keys.size());
    m_Keys.push_back(key);
    try {
        m_NodeEntries.emplace_back();
    } catch (...) {
        m_Keys.pop_back();
        throw;
    }
    m_Table[i] = Slot{wanted, tile};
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

void MatrixExpansionMemo::SetRowBlock(uint32_t tile, uint32_t first) {
    if (tile >= m_RowBlocks.size()) {
        m_RowBlocks.resize(std::max<size_t>(size_t{tile} + 1, m_Keys.size()), 0U);
    }
    m_RowBlocks[tile] = first;
}

size_t MatrixExpansionMemo::MemoryBytes() const {
    size_t bytes = m_Relaxations.capacity() * sizeof(Relaxation) +
                   m_Chains.capacity() * sizeof(ChainStep) +
                   m_RowBlocks.capacity() * sizeof(uint32_t) + m_Keys.capacity() * sizeof(TileKey) +
                   m_Table.capacity() * sizeof(Slot) +
                   m_NodeEntries.capacity() * sizeof(std::vector<uint32_t>);
    for (const std::vector<uint32_t>& nodes : m_NodeEntries) {
        bytes += nodes.capacity() * sizeof(uint32_t);
    }
    return bytes;
}

} // namespace rtg
