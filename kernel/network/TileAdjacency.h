#pragma once
// TileAdjacency: what the route searches read of a routing tile's nodes and links, decoded
// once from the tile's network record into flat arrays: per node its byte, its count of link
// references and where they begin, the reference array itself (the record's words), per link
// its decoded record and its length with the long-length block resolved; and beside them a
// copy of the record itself. A search that reaches a node reads a few entries of these arrays
// instead of following the record's tables and their checks again for every node it meets,
// and a search that reaches a tile met before reads it from here instead of the file.
//
// Only a record that reads without a finding is decoded: a record in which any node's list or
// teleporter run, or any link's record or length, does not read gets no block, so a damaged
// tile keeps being read (and refused) from its record, node by node, as before.
//
// TileAdjacencyStore: the decoded tiles of one routing map data set, kept from the first search
// that meets a tile until the set is closed or opened again (RtgMapData owns it and clears it
// then). Any thread may find and offer tiles at once: a tile's block is decoded outside the
// lock, published once under it (the first one offered wins) and never changed afterwards, so
// a block found is read without a lock until Clear; finding a tile takes no lock either.
// Clear runs only while no search reads the set. The store holds at most kMaxBytes of blocks
// and kMaxGridBlocks blocks of its tile grid; tiles offered past that stay without a block.

#include "kernel/network/NetworkTileRecord.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class TileAdjacency {
public:
    struct Node {
        uint8_t flags = 0;
        uint8_t count = 0;
        uint16_t first = 0; // the first reference's index in the reference array
    };
    struct Link {
        NetLink record;
        uint16_t length = 0; // metres; 0 for a long link without a long-length entry
    };

    // The tile the block was decoded for.
    uint16_t CountryIndex() const { return m_nCountry; }
    uint32_t Tile() const { return m_nTile; }
    uint16_t NodeCount() const { return m_nNodes; }
    uint16_t LinkCount() const { return m_nLinks; }
    // Indexes below the counts.
    const Node& NodeAt(uint16_t node) const { return m_pNodes[node]; }
    const Link& LinkAt(uint16_t link) const { return m_pLinks[link]; }
    // The tile's network record as it was decoded, beside the arrays: the searches' tile
    // cursors read it from here for what the arrays do not hold, without the file.
    const uint8_t* RecordBegin() const { return m_pRecord; }
    const uint8_t* RecordEnd() const { return m_pRecord + m_nRecordSize; }
    // The node's link references as the record lists them, the same words in the same bytes.
    NodeLinkList LinkList(uint16_t node) const {
        const Node& n = m_pNodes[node];
        return NodeLinkList{n.count, n.first,
                            n.count > 0 ? m_pReferences + 2 * size_t{n.first} : nullptr};
    }

private:
    friend class TileAdjacencyStore;
    // Point into the store's storage.
    const Node* m_pNodes = nullptr;
    const Link* m_pLinks = nullptr;
    const uint8_t* m_pReferences = nullptr;
    const uint8_t* m_pRecord = nullptr;
    size_t m_nRecordSize = 0;
    uint32_t m_nTile = 0;
    uint16_t m_nCountry = 0;
    uint16_t m_nNodes = 0;
    uint16_t m_nLinks = 0;
};

class TileAdjacencyStore {
public:
    static constexpr size_t kMaxBytes = size_t{256} << 20;
    static constexpr size_t kMaxGridBlocks = 4096;

    TileAdjacencyStore();
    ~TileAdjacencyStore();
    TileAdjacencyStore(const TileAdjacencyStore&) = delete;
    TileAdjacencyStore& operator=(const TileAdjacencyStore&) = delete;

    // The tile's block, or null when the store has none (yet).
    const TileAdjacency* Find(uint16_t countryIndex, uint32_t tile) const;
    // The tile's block, decoded from its attached record the first time the tile is offered;
    // null for a record that does not read without a finding and once the store is full.
    // Owned by the store until Clear.
    const TileAdjacency* Offer(uint16_t countryIndex, uint32_t tile,
                               const NetworkTileRecord& record);
    // Forgets every block; no block handed out may be read afterwards.
    void Clear();
    // The tiles decoded and the memory the store takes for them (blocks and grid).
    size_t Tiles() const;
    size_t Bytes() const;

private:
    // Tiles are found through a grid of blocks of 32 x 32 tiles of one country, each a cell
    // per tile, the blocks found through an open-addressing table of fixed size; a search steps
    // from tile to neighbouring tile, so the blocks of its frontier stay in the caches.
    static constexpr uint32_t kBlockBits = 5;
    static constexpr uint32_t kBlockSide = 1U << kBlockBits;
    static constexpr uint32_t kSlots = 2 * kMaxGridBlocks;
    // A cell: null until the tile is offered; kRefused for a tile without block.
    using Cell = std::atomic<const TileAdjacency*>;
    struct Block {
        std::array<Cell, size_t{kBlockSide} * kBlockSide> cells{};
    };
    struct Slot {
        std::atomic<uint64_t> key{0}; // block key + 1; 0: empty
        std::atomic<Block*> block{nullptr};
    };
    static uint64_t BlockKey(uint16_t countryIndex, uint32_t tile) {
        return (uint64_t{countryIndex} << 32 | uint64_t{(tile >> 16) >> kBlockBits} << 16 |
                ((tile & 0xFFFF) >> kBlockBits)) +
               1;
    }
    static uint32_t CellIndex(uint32_t tile) {
        return ((tile >> 16) & (kBlockSide - 1)) << kBlockBits | (tile & (kBlockSide - 1));
    }
    static uint32_t Home(uint64_t key) {
        return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (kSlots - 1);
    }
    const Cell* FindCell(uint64_t key, uint32_t tile) const;
    // Under m_Lock: the tile's cell, its block made when missing; null when the grid is full.
    Cell* MakeCell(uint64_t key, uint32_t tile);
    // Under m_Lock: storage for a block's arrays, 8-byte aligned.
    uint8_t* Allocate(size_t bytes);

    std::unique_ptr<Slot[]> m_Slots;
    std::mutex m_Lock;
    // Guarded by m_Lock.
    std::vector<std::unique_ptr<Block>> m_Blocks;
    std::vector<std::unique_ptr<uint64_t[]>> m_Chunks;
    uint8_t* m_pFree = nullptr;
    size_t m_nFree = 0;
    std::atomic<size_t> m_nTiles{0};
    std::atomic<size_t> m_nBytes{0};
};
